// kvx: the command-line companion of the customer and invoice register, for
// scripting and support. Its usage is the text `kvx --help` prints, below;
// README.md quotes it, and a test keeps the two the same. Each command family
// has its own module:
//
//   kvx backup ...         maintenance_commands.h
//   kvx check ...          check_commands.h
//   kvx credit ...         credit_commands.h
//   kvx export ...         export_commands.h (customers, invoices, overdue, sie,
//                          payments), peppol_command.h (peppol)
//   kvx import ...         import_commands.h (customers, invoices),
//                          payment_commands.h (payments)
//   kvx pdf ...            pdf_commands.h
//   kvx restore ...        maintenance_commands.h
//   kvx --version          the package's version
//
// The data commands share the opening of a company's files, company_opening.h.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/common/version.h"
#include "kvx/check_commands.h"
#include "kvx/company_opening.h"
#include "kvx/credit_commands.h"
#include "kvx/export_commands.h"
#include "kvx/import_commands.h"
#include "kvx/maintenance_commands.h"
#include "kvx/pdf_commands.h"

namespace {

// Writes the whole usage text to standard output in one call. Both the bare `kvx` and `--help`
// come here, and the exit status is left to main, so the text is the same in either case. The
// limits and exit codes in it are plain words that nothing ties to the code: a changed range,
// option or status in a command module has to be changed here by hand too, for instance the status
// 2 that an already read payment file gives in RunImportPayments.
void PrintHelp() {
  // The adjacent literals are joined into one string, so each line but the last must carry its own
  // \n; puts adds the final one. Since puts takes no format, a percent sign may be written in the
  // text as it is. Continuation lines are indented by spaces inside the literals, so new text has
  // to be aligned by hand.
  std::puts(
      "kvx - kommandoradsverktyg för kund- och fakturaregistret KundVX64\n"
      "\n"
      "Användning:\n"
      "  kvx backup DATAMAPP --company N --out MAPP\n"
      "                           säkerhetskopiera företaget till MAPP som programmet gör\n"
      "                           (informationsfilen, kund- och fakturafilen för valt år,\n"
      "                           giro- och etikettregistren, KundVX64.ini)\n"
      "  kvx check [--repair] SÖKVÄG...\n"
      "                           kontrollera filblock (namn som \"Kund01\" eller en mapp:\n"
      "                           då alla filblock i den) och att indexen stämmer med\n"
      "                           posterna; --repair slutför först en avbruten\n"
      "                           återställning och återställer ett avbrutet indexbygge,\n"
      "                           spelar upp en journal som behöver det och bygger om\n"
      "                           kund- och fakturafiler vars index inte stämmer eller\n"
      "                           är skadat, avkortat, tomt eller saknas\n"
      "  kvx credit DATAMAPP --company N --year ÅR --number NR [--line K]...\n"
      "                           gör en kreditfaktura av fakturan NR: hela, eller raderna\n"
      "                           K (1-13), med beloppen negativa och första raden\n"
      "                           \"Kreditering av faktura NR\"; en helt krediterad faktura\n"
      "                           och dess kreditfaktura markeras betalda\n"
      "  kvx export customers DATAMAPP --company N [--out FIL]\n"
      "                           skriv företagets kunder som CSV (UTF-8), i namnordning\n"
      "  kvx export invoices DATAMAPP --company N --year ÅR [--out FIL]\n"
      "                           skriv företagets fakturor för året (1-10) som CSV\n"
      "  kvx export overdue DATAMAPP --company N --year ÅR [--out FIL]\n"
      "                           skriv årets förfallna fakturor med dröjsmålsränta till\n"
      "                           i dag som CSV, i förfallodagsordning\n"
      "  kvx export payments DATAMAPP --company N [--out FIL]\n"
      "                           skriv företagets betalningsregister som CSV (UTF-8),\n"
      "                           en rad per betalning och faktura, i inläsningsordning\n"
      "  kvx export sie DATAMAPP --company N --year ÅR UTFIL\n"
      "                           skriv företagets fakturor för året som SIE-fil (typ 4)\n"
      "                           till bokföringen; kontona tas ur KundVX64.ini\n"
      "  kvx export peppol DATAMAPP --company N --year ÅR [--number NR]... --out MAPP\n"
      "                           skriv fakturorna (alla, eller de numrerade) som e-fakturor\n"
      "                           (Peppol BIS Billing 3.0) i MAPP, en fil per faktura;\n"
      "                           en faktura som saknar något avvisas med vad som ska\n"
      "                           fyllas i var\n"
      "  kvx import customers FIL DATAMAPP --company N [--partial]\n"
      "                           lägg till kunderna i en CSV-fil med exportens kolumner\n"
      "                           (FIL - läser standard in); avvisas någon rad läggs\n"
      "                           ingen till, utom med --partial: då läggs de godkända\n"
      "                           till. Rapporten visar varje rad\n"
      "  kvx import invoices FIL DATAMAPP --company N --year ÅR [--partial]\n"
      "                           lägg till fakturorna i en CSV-fil med exportens kolumner\n"
      "                           som fakturadialogen gör (numrering, belopp, bokföring);\n"
      "                           kunden anges med Company, KundNr eller kundrec. Utelämnade\n"
      "                           summor räknas ut, angivna som skiljer sig avvisar raden.\n"
      "                           Avvisas någon rad läggs ingen till, utom med --partial\n"
      "  kvx import payments FIL DATAMAPP --company N [--dry-run]\n"
      "                           läs in en betalningsfil från banken (BgMax eller\n"
      "                           camt.054) och markera fakturorna den betalar som\n"
      "                           betalda (efter OCR-referensen); --dry-run visar bara\n"
      "                           vad som skulle göras. Rapporten visar varje betalning\n"
      "  kvx pdf invoices DATAMAPP --company N --year ÅR [--number NR]... --out MAPP\n"
      "          [--settings FIL] skriv fakturorna (alla, eller de numrerade) som PDF-filer\n"
      "                           i MAPP, en per faktura, som programmet skriver dem\n"
      "  kvx pdf customers DATAMAPP --company N --out FIL [--settings FIL]\n"
      "                           skriv kundlistan som PDF-fil; utskriftsinställningen\n"
      "                           tas ur inställningsfilen (--settings, annars din egen)\n"
      "  kvx pdf overdue DATAMAPP --company N --year ÅR --out FIL [--settings FIL]\n"
      "                           skriv listan över förfallna fakturor som PDF-fil\n"
      "  kvx restore BACKUPMAPP DATAMAPP --company N\n"
      "                           återställ företaget från en säkerhetskopia; kopian\n"
      "                           kontrolleras först, och de ersatta filerna sparas i\n"
      "                           mappen \"ersatta <datum tid>\" i datamappen\n"
      "  kvx --version            visa versionen\n"
      "  kvx --help               visa denna hjälp\n"
      "\n"
      "Slutstatus för check: 0 allt i ordning, 1 problem hittades, 2 en fil kunde inte öppnas.\n"
      "Slutstatus för export och import: 0 klart, 1 rader avvisades, 2 fel (felaktiga\n"
      "argument, filer som programmet har öppna eller som inte kan öppnas, läsas eller stängas).\n"
      "Slutstatus för import payments: 0 alla betalningar matchade, 1 några ej matchade\n"
      "(de matchade är bokade), 2 filen avvisad, redan inläst eller kunde inte läsas (inget\n"
      "ändrat).\n"
      "Slutstatus för export sie: 0 filen skriven, 1 avvisad (meddelande på standard fel,\n"
      "ingen fil skriven).\n"
      "Slutstatus för export peppol: 0 alla skrivna, 1 några avvisades (var och en på\n"
      "standard fel, de andra skrivna), 2 fel.\n"
      "Slutstatus för credit: 0 kreditfakturan gjord (numret på standard ut), 2 avvisad\n"
      "(meddelande på standard fel, inget ändrat).\n"
      "Slutstatus för backup och restore: 0 klart, 2 fel (meddelande på standard fel).\n"
      "Slutstatus för pdf: 0 filerna skrivna (sökvägarna på standard ut), 1 avvisad\n"
      "(meddelande på standard fel, ingen PDF-fil kvar).");
}

}  // namespace

// Picks the command from argv[1] and hands the rest of the line to its module, whose return value
// becomes the exit status. Help and version are answered first, because they need neither a
// company nor the interaction object. What follows runs with that object installed: first check,
// then the table of the other families, and last the message for an unknown name. For `kvx export
// sie DIR --company 2 --year 3 UT`, argv[1] is "export" and the module gets "sie" as its first
// argument, so subcommands are told apart there and not here.
int main(int argc, char** argv) {
  // The argc test has to stand first: with no argument argv[1] is a null pointer, which strcmp
  // must not be given. The later comparisons rely on this return and read argv[1] without a test
  // of their own.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp();
    // A call without a command is a usage error and ends with 2, so a script that lost its
    // arguments doesn't pass as successful; help that was asked for ends with 0. The text is on
    // standard output in both cases.
    return argc < 2 ? 2 : 0;
  }
  // Only argv[1] is looked at, so `kvx check --version` is not caught here; the option goes to
  // check among its arguments.
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("kvx (KundVX64) %s\n", kv::common::kPackageVersion);
    return 0;
  }
  // The core code reaches the user through one process-wide interaction pointer. This object lives
  // on main's stack and only its address is registered, so it must outlive the command that runs;
  // the branches below set the pointer back to null before they return the status. A command may
  // put its own object on top for a while, as RunBackup does with KeptBoxes, which puts this one
  // back when it is destroyed.
  kv::kvx::StderrInteraction interaction;
  kv::common::SetUserInteraction(&interaction);
  // RunCheck takes the arguments alone, without the two streams, so it doesn't fit the Command
  // type and can't be a row of the table below.
  if (std::strcmp(argv[1], "check") == 0) {
    // The arguments start after the command name. With `kvx check --repair DIR` argc is 4 and the
    // vector holds "--repair" and "DIR"; with `kvx check` alone both pointers are argv + 2 and the
    // vector is empty, which leaves the complaint to the command.
    int status = kv::kvx::RunCheck(std::vector<std::string>(argv + 2, argv + argc));
    kv::common::SetUserInteraction(nullptr);
    return status;
  }
  // The command families that write to standard output and error.
  using Command = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);
  // A new family with the same signature needs one row here, besides its include and its help
  // text. The names are distinct, so the order of the rows doesn't matter.
  const struct {
    const char* name;
    Command run;
  } commands[] = {{"export", kv::kvx::RunExport},   {"import", kv::kvx::RunImport},
                  {"credit", kv::kvx::RunCredit},   {"backup", kv::kvx::RunBackup},
                  {"restore", kv::kvx::RunRestore}, {"pdf", kv::kvx::RunPdf}};
  for (const auto& command : commands) {
    // The match is exact and in lower case: "Export" or "exp" passes every row and ends as an
    // unknown command.
    if (std::strcmp(argv[1], command.name) != 0) continue;
    // The status is kept in a variable so that the interaction can be taken down after the command
    // has finished but before main returns.
    int status = command.run(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    kv::common::SetUserInteraction(nullptr);
    return status;
  }
  // Reached when no name matched. Status 2 is the same as for a missing command, and the message
  // goes to standard error, so redirected output stays empty.
  std::fprintf(stderr, "kvx: okänt kommando \"%s\" (se kvx --help)\n", argv[1]);
  return 2;
}
