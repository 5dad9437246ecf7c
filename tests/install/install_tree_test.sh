#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a package would, and checks
# what a desktop and a user find there:
#   - exactly the expected files, the icons at their sizes;
#   - the desktop entry and AppStream data pass desktop-file-validate and
#     appstreamcli validate --no-net, and name each other, the installed
#     program and icon, and the project's version;
#   - the manual pages read without warnings;
#   - `kvx --version` from PATH prints the version, and KundVX64 from PATH
#     starts offscreen until its main window shows.
# Every file the programs touch stays in the temporary folder.
#
# Usage: install_tree_test.sh CMAKE BUILD_DIR DESKTOP_ID VERSION
set -euo pipefail
cmake=$1 build=$2 id=$3 version=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr
fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# The tree, file by file.
sizes=(16 32 48 64 128 256)
expected=(
  bin/KundVX64
  bin/kvx
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/KundVX64.1.gz
  share/man/man1/kvx.1.gz
  share/doc/kundvx64/copyright
  share/doc/kundvx64/changelog.gz
)
for n in "${sizes[@]}"; do expected+=("share/icons/hicolor/${n}x$n/apps/$id.png"); done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort); then
  fail "the installed files differ from the expected ones (< expected, > installed)"
fi
for p in bin/KundVX64 bin/kvx; do [ -x "$prefix/$p" ] || fail "$p is not executable"; done

# Each PNG is square at the size its folder names (width and height from the
# IHDR chunk, big-endian, at bytes 16 and 20).
for n in "${sizes[@]}"; do
  png="$prefix/share/icons/hicolor/${n}x$n/apps/$id.png"
  [ -f "$png" ] || continue
  read -r -a b < <(od -An -tu1 -j16 -N8 "$png")
  w=$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
  h=$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))
  [ "$w" = "$n" ] && [ "$h" = "$n" ] || fail "${n}x$n icon is ${w}x$h"
done
svg="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
grep -q '<svg' "$svg" && grep -q 'viewBox="0 0 256 256"' "$svg" || fail "the SVG icon has no 256 x 256 view box"

# The desktop entry and the AppStream data: the validators say nothing, and
# the files agree with each other and with the tree.
entry="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
# Debian 12's desktop-file-validate (0.26) predates version 1.5 of the
# desktop entry format, which brought SingleMainWindow: it calls exactly those
# two lines errors, and only they are let through.
out=$(desktop-file-validate "$entry" 2>&1 |
  grep -v -e 'error: value "1.5" for key "Version" in group "Desktop Entry" is not a known version$' \
    -e 'error: file contains key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"$' ||
  true)
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$exec_program" ] || fail "the desktop entry starts \"$exec_program\", which is not installed"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry's icon is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream data does not launch $id.desktop"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1)
[ "$newest" = "<release version=\"$version\"" ] || fail "the newest AppStream release is not $version: $newest"
first=$(gzip -dc "$prefix/share/doc/kundvx64/changelog.gz" | head -1)
[[ $first == "kundvx64 ($version) "* ]] || fail "the changelog does not begin with $version: $first"

# The manual pages, read as man reads them.
for page in KundVX64 kvx; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null) && [ -z "$out" ] || fail "man $page: $out"
done

# The installed programs, found on PATH, with a home of their own.
home=$tmp/home
mkdir -p "$home/config" "$home/data" "$home/cache"
mkdir -m 700 "$home/runtime"
run() {
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    PATH="$prefix/bin:/usr/bin:/bin" QT_QPA_PLATFORM=offscreen "$@"
}
[ "$(run sh -c 'command -v kvx')" = "$prefix/bin/kvx" ] || fail "kvx on PATH is not the installed one"
out=$(run kvx --version) || fail "kvx --version failed"
[ "$out" = "kvx (KundVX64) $version" ] || fail "kvx --version printed \"$out\""
status=0
out=$(run env KUNDVX_EXIT_WHEN_SHOWN=1 KUNDVX_STARTUP_TIMES=1 timeout 60 KundVX64 2>"$tmp/stderr") ||
  status=$?
if [ "$status" != 0 ] || [ "$out" != shown ]; then
  fail "KundVX64 did not show its window (status $status, printed \"$out\"): $(cat "$tmp/stderr")"
fi
grep -q "main window shown" "$tmp/stderr" || fail "KundVX64 reported no start-up steps"
[ -d "$home/Documents/KundVX64/data" ] || fail "KundVX64 made no data folder in its home"

if [ "$fails" -gt 0 ]; then
  echo "install_tree: $fails failure(s)"
  exit 1
fi
echo "install_tree: $((${#expected[@]})) files installed and checked; the programs run from $prefix"
