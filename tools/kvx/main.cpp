// kvx: the command-line companion of the customer and invoice register, for
// scripting and support.
//
//   kvx check [--repair] PATH...
//
// checks each fileblock named (a name as the engine opens it, "D" or "D;I",
// or a directory: then every fileblock in it, found by its data file). Without
// --repair the files are opened for reading only and a journal that holds
// images is reported as needing repair; with --repair they are opened the
// normal way, so that such a journal is replayed first. One line per problem
// and a summary line; exit status 0 when everything is sound, 1 when problems
// were found, 2 when a file could not be opened.
//
//   kvx export customers DIR --company N [--out FILE]
//   kvx export invoices DIR --company N --year Y [--out FILE]
//   kvx import customers FILE DIR --company N
//   kvx export sie DIR --company N --year Y OUTFILE
//
// are the data commands of data_commands.h.
//
//   kvx --version
//
// prints the package's version.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/common/version.h"
#include "core/engine/engine.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "kvx/data_commands.h"

namespace {

namespace engine = kv::engine;
namespace platform = kv::platform;

void PrintHelp() {
  std::puts(
      "kvx - kommandoradsverktyg för kund- och fakturaregistret KundVX64\n"
      "\n"
      "Användning:\n"
      "  kvx check [--repair] SÖKVÄG...\n"
      "                           kontrollera filblock (namn som \"Kund01\" eller en mapp:\n"
      "                           då alla filblock i den); --repair spelar först upp\n"
      "                           en journal som behöver det\n"
      "  kvx export customers DATAMAPP --company N [--out FIL]\n"
      "                           skriv företagets kunder som CSV (UTF-8), i namnordning\n"
      "  kvx export invoices DATAMAPP --company N --year ÅR [--out FIL]\n"
      "                           skriv företagets fakturor för året (1-10) som CSV\n"
      "  kvx export sie DATAMAPP --company N --year ÅR UTFIL\n"
      "                           skriv företagets fakturor för året som SIE-fil (typ 4)\n"
      "                           till bokföringen; kontona tas ur KundVX64.ini\n"
      "  kvx import customers FIL DATAMAPP --company N\n"
      "                           lägg till kunderna i en CSV-fil med exportens kolumner\n"
      "                           (FIL - läser standard in); varje rad läggs till hel\n"
      "                           eller avvisas, och rapporten visar vilka\n"
      "  kvx --version            visa versionen\n"
      "  kvx --help               visa denna hjälp\n"
      "\n"
      "Slutstatus för check: 0 allt i ordning, 1 problem hittades, 2 en fil kunde inte öppnas.\n"
      "Slutstatus för export och import: 0 klart, 1 rader avvisades, 2 fel (felaktiga\n"
      "argument, filer som programmet har öppna eller som inte kan öppnas, läsas eller stängas).\n"
      "Slutstatus för export sie: 0 filen skriven, 1 avvisad (meddelande på standard fel,\n"
      "ingen fil skriven).");
}

bool EndsWithDat(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::toupper(uint8_t(c)));
  return ext == ".DAT";
}

// The fileblock names a path stands for (in the program's 8-bit code page).
std::vector<std::string> FileBlocksOf(const std::string& path) {
  platform::Env* env = platform::CurrentEnv();
  if (!env->DirectoryExists(path)) return {path};
  std::vector<std::string> names;
  if (env->ListDirectory(path, &names) != 0) return {};
  std::vector<std::string> blocks;
  for (const std::string& n : names) {
    if (EndsWithDat(n)) blocks.push_back(path + "/" + n.substr(0, n.size() - 4));
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

struct Totals {
  int checked = 0;
  int problems = 0;
  int unopened = 0;
};

void CheckOne(const std::string& name, bool repair, Totals* totals) {
  std::string shown = platform::Cp1252ToUtf8(name);
  engine::OpenOptions options;
  options.read_only = !repair;
  engine::FileBlock* fb = nullptr;
  engine::OpenFileBlock(fb, name, options);
  if (!engine::IsamSucceeded()) {
    std::printf("%s: kan inte öppnas (fel %d)\n", shown.c_str(), engine::IsamError());
    ++totals->unopened;
    return;
  }
  ++totals->checked;
  std::vector<std::string> problems = engine::CheckFileBlock(*fb);
  if (fb->needs_repair && problems.empty()) {
    problems.push_back("journalen behöver spelas upp (kör kvx check --repair)");
  }
  for (const std::string& p : problems) std::printf("%s: %s\n", shown.c_str(), p.c_str());
  totals->problems += int(problems.size());
  engine::CloseFileBlock(fb);
}

int Check(int argc, char** argv) {
  bool repair = false;
  std::vector<std::string> paths;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repair") == 0) {
      repair = true;
    } else {
      paths.push_back(platform::Utf8ToCp1252(argv[i]));
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "kvx check: ange minst en sökväg (se kvx --help)\n");
    return 2;
  }
  if (engine::InitIsam(0, 200) == 0) {
    std::fprintf(stderr, "kvx: lagringsmotorn kan inte startas (fel %d)\n", engine::IsamError());
    return 2;
  }
  Totals totals;
  for (const std::string& path : paths) {
    std::vector<std::string> blocks = FileBlocksOf(path);
    if (blocks.empty()) {
      std::printf("%s: inga filblock hittades\n", platform::Cp1252ToUtf8(path).c_str());
      ++totals.unopened;
    }
    for (const std::string& b : blocks) CheckOne(b, repair, &totals);
  }
  engine::ExitIsam();
  std::printf("%d filblock kontrollerade, %d problem, %d kunde inte öppnas\n", totals.checked,
              totals.problems, totals.unopened);
  if (totals.unopened) return 2;
  return totals.problems ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp();
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("kvx (KundVX64) %s\n", kv::common::kPackageVersion);
    return 0;
  }
  if (std::strcmp(argv[1], "check") == 0) return Check(argc, argv);
  if (std::strcmp(argv[1], "export") == 0 || std::strcmp(argv[1], "import") == 0) {
    kv::kvx::StderrInteraction interaction;
    kv::common::SetUserInteraction(&interaction);
    std::vector<std::string> args(argv + 2, argv + argc);
    int status = std::strcmp(argv[1], "export") == 0
                     ? kv::kvx::RunExport(args, std::cout, std::cerr)
                     : kv::kvx::RunImport(args, std::cout, std::cerr);
    kv::common::SetUserInteraction(nullptr);
    return status;
  }
  std::fprintf(stderr, "kvx: okänt kommando \"%s\" (se kvx --help)\n", argv[1]);
  return 2;
}
