// kvx: the command-line companion of the customer and invoice register, for
// scripting and support.
//
//   kvx check [--repair] PATH...
//
// checks each fileblock named (a name as the engine opens it, "D" or "D;I",
// or a directory: then every fileblock in it, found by its data file): its
// structure, and that its indexes and records agree (every entry points to a
// record in use; in the program's own files, whose keys are known from the
// records, every record in use has exactly its own key in each index).
// Without --repair the files are opened for reading only and a journal that holds
// images is reported as needing repair; with --repair they are opened the
// normal way, so that such a journal is replayed first. One line per problem
// and a summary line; exit status 0 when everything is sound, 1 when problems
// were found, 2 when a file could not be opened. Files of an interrupted
// index rebuild in a folder are reported as a problem; with --repair they are
// first restored as the program's start restores them, and a folder where
// that cannot be done is left untouched (exit 2). With --repair a customer or
// invoice file whose indexes disagree with its records is mended by the
// program's own index rebuild of its company (after the journal replay), and
// checked again.
//
//   kvx export customers DIR --company N [--out FILE]
//   kvx export invoices DIR --company N --year Y [--out FILE]
//   kvx export overdue DIR --company N --year Y [--out FILE]
//   kvx import customers FILE DIR --company N [--partial]
//   kvx export sie DIR --company N --year Y OUTFILE
//
// are the data commands of data_commands.h, and
//
//   kvx pdf invoices DIR --company N --year Y [--number NR]... --out FOLDER
//   kvx pdf customers DIR --company N --out FILE
//   kvx pdf overdue DIR --company N --year Y --out FILE
//
// (each with [--settings FILE]) the PDF commands of pdf_commands.h.
//
//   kvx --version
//
// prints the package's version.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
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
#include "kvx/pdf_commands.h"
#include "kvx/record_keys.h"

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
      "                           då alla filblock i den) och att indexen stämmer med\n"
      "                           posterna; --repair återställer först ett avbrutet\n"
      "                           indexbygge, spelar upp en journal som behöver det och\n"
      "                           bygger om kund- och fakturafiler vars index inte stämmer\n"
      "  kvx export customers DATAMAPP --company N [--out FIL]\n"
      "                           skriv företagets kunder som CSV (UTF-8), i namnordning\n"
      "  kvx export invoices DATAMAPP --company N --year ÅR [--out FIL]\n"
      "                           skriv företagets fakturor för året (1-10) som CSV\n"
      "  kvx export overdue DATAMAPP --company N --year ÅR [--out FIL]\n"
      "                           skriv årets förfallna fakturor med dröjsmålsränta till\n"
      "                           i dag som CSV, i förfallodagsordning\n"
      "  kvx export sie DATAMAPP --company N --year ÅR UTFIL\n"
      "                           skriv företagets fakturor för året som SIE-fil (typ 4)\n"
      "                           till bokföringen; kontona tas ur KundVX64.ini\n"
      "  kvx import customers FIL DATAMAPP --company N [--partial]\n"
      "                           lägg till kunderna i en CSV-fil med exportens kolumner\n"
      "                           (FIL - läser standard in); avvisas någon rad läggs\n"
      "                           ingen till, utom med --partial: då läggs de godkända\n"
      "                           till. Rapporten visar varje rad\n"
      "  kvx pdf invoices DATAMAPP --company N --year ÅR [--number NR]... --out MAPP\n"
      "          [--settings FIL] skriv fakturorna (alla, eller de numrerade) som PDF-filer\n"
      "                           i MAPP, en per faktura, som programmet skriver dem\n"
      "  kvx pdf customers DATAMAPP --company N --out FIL [--settings FIL]\n"
      "                           skriv kundlistan som PDF-fil; utskriftsinställningen\n"
      "                           tas ur inställningsfilen (--settings, annars din egen)\n"
      "  kvx pdf overdue DATAMAPP --company N --year ÅR --out FIL [--settings FIL]\n"
      "                           skriv listan över förfallna fakturor som PDF-fil\n"
      "  kvx --version            visa versionen\n"
      "  kvx --help               visa denna hjälp\n"
      "\n"
      "Slutstatus för check: 0 allt i ordning, 1 problem hittades, 2 en fil kunde inte öppnas.\n"
      "Slutstatus för export och import: 0 klart, 1 rader avvisades, 2 fel (felaktiga\n"
      "argument, filer som programmet har öppna eller som inte kan öppnas, läsas eller stängas).\n"
      "Slutstatus för export sie: 0 filen skriven, 1 avvisad (meddelande på standard fel,\n"
      "ingen fil skriven).\n"
      "Slutstatus för pdf: 0 filerna skrivna (sökvägarna på standard ut), 1 avvisad\n"
      "(meddelande på standard fel, ingen PDF-fil kvar).");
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

// The folder of a fileblock name ("." when it names none).
std::string DirectoryOf(const std::string& name) {
  size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

struct Totals {
  int checked = 0;
  int problems = 0;
  int unopened = 0;
};

// The name of a fileblock without its folder.
std::string BaseOf(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Checks one fileblock: its structure, and then that its indexes and records
// agree. True when they disagree and --repair is to mend that by the
// program's own index rebuild (the problems are then reported but not yet
// counted). `again`: the check after that rebuild.
bool CheckOne(const std::string& name, bool repair, bool again, Totals* totals) {
  std::string shown = platform::Cp1252ToUtf8(name);
  engine::OpenOptions options;
  options.read_only = !repair;
  engine::FileBlock* fb = nullptr;
  engine::OpenFileBlock(fb, name, options);
  if (!engine::IsamSucceeded()) {
    std::printf("%s: kan inte öppnas: %s\n", shown.c_str(), kv::kvx::EngineFailureText().c_str());
    ++totals->unopened;
    return false;
  }
  if (!again) ++totals->checked;
  std::vector<std::string> problems = engine::CheckFileBlock(*fb);
  if (fb->needs_repair && problems.empty()) {
    problems.push_back("journalen behöver spelas upp (kör kvx check --repair)");
  }
  std::vector<std::string> disagree;
  if (problems.empty()) {
    disagree = engine::CheckIndexesAgainstRecords(*fb, kv::kvx::RecordKeysOf(BaseOf(name)));
  }
  engine::CloseFileBlock(fb);
  const bool mend =
      repair && !again && !disagree.empty() && kv::kvx::RebuiltByTheProgram(BaseOf(name));
  for (const std::string& p : problems) std::printf("%s: %s\n", shown.c_str(), p.c_str());
  for (const std::string& p : disagree) {
    std::printf("%s: %s%s\n", shown.c_str(), p.c_str(), mend ? " (lagas av indexbygget)" : "");
  }
  totals->problems += int(problems.size()) + (mend ? 0 : int(disagree.size()));
  return mend;
}

// Mends a customer or invoice file whose indexes disagree with its records
// by the program's own index rebuild of its company, then checks it again.
void MendByRebuild(const std::string& name, Totals* totals) {
  std::string base = BaseOf(name);
  int company = std::atoi(base.substr(base.size() - 2).c_str());
  int year = base.size() == 8 ? std::atoi(base.substr(4, 2).c_str()) : 0;
  std::string dir = platform::Cp1252ToUtf8(DirectoryOf(name));
  std::string shown = platform::Cp1252ToUtf8(name);
  std::fflush(stdout);
  if (!kv::kvx::RebuildCompanyIndexes(dir, company, year, std::cout)) {
    std::cout.flush();
    std::printf("%s: programmets indexbygge kunde inte göras\n", shown.c_str());
    ++totals->problems;
    return;
  }
  std::cout.flush();
  std::printf("%s: indexen byggdes om av programmets indexbygge (företag %d%s)\n", shown.c_str(),
              company, year ? (", år " + std::to_string(year)).c_str() : "");
  if (engine::InitIsam(0, 200) == 0) {
    ++totals->unopened;
    return;
  }
  CheckOne(name, true, true, totals);
  engine::ExitIsam();
}

int Check(int argc, char** argv) {
  bool repair = false;
  std::vector<std::string> paths;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repair") == 0) {
      repair = true;
    } else if (platform::Cp1252ToUtf8(platform::Utf8ToCp1252(argv[i])) != argv[i]) {
      // Never a path with its characters replaced: it may name another folder.
      std::fprintf(stderr,
                   "kvx check: sökvägen \"%s\" har tecken som Windows-1252 saknar och "
                   "kontrolleras inte; gå till mappen och ange den som \".\"\n",
                   argv[i]);
      return 2;
    } else {
      paths.push_back(platform::Utf8ToCp1252(argv[i]));
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "kvx check: ange minst en sökväg (se kvx --help)\n");
    return 2;
  }
  Totals totals;
  // An interrupted index rebuild is reported, or with --repair restored as
  // the program's start restores it; a folder where it is left is not
  // repaired further.
  std::vector<std::string> left;
  for (const std::string& path : paths) {
    std::string dir = platform::CurrentEnv()->DirectoryExists(path) ? path : DirectoryOf(path);
    std::string shown = platform::Cp1252ToUtf8(dir);
    if (std::find(left.begin(), left.end(), dir) != left.end()) continue;
    kv::kvx::RebuildLeftovers found =
        kv::kvx::RestoreInterruptedRebuildIn(shown, repair, std::cout);
    if (found != kv::kvx::RebuildLeftovers::kLeft) continue;
    left.push_back(dir);
    if (repair) {
      std::printf("%s: avbrutet indexbygge kunde inte återställas; mappen lämnas orörd\n",
                  shown.c_str());
      ++totals.unopened;
    } else {
      std::printf(
          "%s: filer från ett avbrutet indexbygge finns kvar (filetmp.*): kör kvx check "
          "--repair eller starta programmet\n",
          shown.c_str());
      ++totals.problems;
    }
  }
  if (engine::InitIsam(0, 200) == 0) {
    std::fprintf(stderr, "kvx: lagringsmotorn kan inte startas (fel %d)\n", engine::IsamError());
    return 2;
  }
  std::vector<std::string> mend;
  for (const std::string& path : paths) {
    std::string dir = platform::CurrentEnv()->DirectoryExists(path) ? path : DirectoryOf(path);
    if (repair && std::find(left.begin(), left.end(), dir) != left.end()) continue;
    std::vector<std::string> blocks = FileBlocksOf(path);
    if (blocks.empty()) {
      std::printf("%s: inga filblock hittades\n", platform::Cp1252ToUtf8(path).c_str());
      ++totals.unopened;
    }
    for (const std::string& b : blocks) {
      if (CheckOne(b, repair, false, &totals)) mend.push_back(b);
    }
  }
  engine::ExitIsam();
  for (const std::string& b : mend) MendByRebuild(b, &totals);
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
  kv::kvx::StderrInteraction interaction;
  kv::common::SetUserInteraction(&interaction);
  if (std::strcmp(argv[1], "check") == 0) {
    int status = Check(argc, argv);
    kv::common::SetUserInteraction(nullptr);
    return status;
  }
  if (std::strcmp(argv[1], "export") == 0 || std::strcmp(argv[1], "import") == 0) {
    std::vector<std::string> args(argv + 2, argv + argc);
    int status = std::strcmp(argv[1], "export") == 0
                     ? kv::kvx::RunExport(args, std::cout, std::cerr)
                     : kv::kvx::RunImport(args, std::cout, std::cerr);
    kv::common::SetUserInteraction(nullptr);
    return status;
  }
  if (std::strcmp(argv[1], "pdf") == 0) {
    int status =
        kv::kvx::RunPdf(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    kv::common::SetUserInteraction(nullptr);
    return status;
  }
  std::fprintf(stderr, "kvx: okänt kommando \"%s\" (se kvx --help)\n", argv[1]);
  return 2;
}
