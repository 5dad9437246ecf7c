#!/bin/sh
# The usage README.md quotes between its "<!-- kvx --help -->" markers (an
# indented block) is the text `kvx --help` prints, line for line.
# Usage: kvx_usage_in_readme.sh KVX README
set -eu
kvx=$1
readme=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$kvx" --help >"$tmp/help"
# The lines between the markers, without their first four blanks and without
# the blank lines that open and close the block.
sed -n '/^<!-- kvx --help -->$/,/^<!-- end of kvx --help -->$/p' "$readme" |
  sed '1d;$d' | sed 's/^    //' |
  awk 'NF { for (; blank > 0; blank--) print ""; print; started = 1; next }
       started { blank++ }' >"$tmp/quoted"
if [ ! -s "$tmp/quoted" ]; then
  echo "README.md: no block between <!-- kvx --help --> and <!-- end of kvx --help -->" >&2
  exit 1
fi
if ! diff -u "$tmp/help" "$tmp/quoted"; then
  echo "README.md quotes a kvx usage that differs from kvx --help (above: - kvx, + README)" >&2
  exit 1
fi
