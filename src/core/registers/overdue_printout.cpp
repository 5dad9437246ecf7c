#include "core/registers/overdue_printout.h"

#include <algorithm>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/ocr_reference.h"
#include "core/data/program_ini.h"
#include "core/data/register_ops.h"
#include "core/payments/payment_register.h"
#include "core/printing/invoice_printout.h"
#include "core/settings/settings_store.h"

namespace kv::registers {

namespace {

using common::Cut;
using common::RightInt;
using invoicing::OreText;
using printing::PrintEngine;

void At(PrintEngine& e, int32_t column, std::string_view text) {
  e.gotocol(column);
  e.prwrite(text);
}

// `text` ending at character column `column`, whatever the widths of its
// characters, so that amounts line up in a proportional font.
void EndingAt(PrintEngine& e, int32_t column, std::string_view text) {
  e.prwriteendx(e.colx(column), text);
}

// ---------------------------------------------------------------------------
// The list.

// Columns of the list, in the small font.
constexpr int32_t kColFnr = 1, kColCustomer = 18, kColDate = 41, kColDue = 53, kEndDays = 71,
                  kEndAmount = 85, kEndInterest = 97, kColReminders = 99;
// Where the numbers' columns begin: the days a blank after the due date, the
// amounts a column after the number before them.
constexpr int32_t kColDays = kColDue + 12, kColAmount = kEndDays + 1, kColInterest = kEndAmount + 1;

void ListHeader(PrintEngine& e) {
  At(e, kColFnr, "fakturanr");
  At(e, kColCustomer, "kund");
  At(e, kColDate, "fakt.datum");
  At(e, kColDue, "f\xF6rfallodag");
  EndingAt(e, kEndDays, "dagar");
  EndingAt(e, kEndAmount, "att betala");
  EndingAt(e, kEndInterest, "r\xE4nta");
  e.prwriteln("");
  e.printrule();
}

// Makes room for `lines` lines; on a new page the column header first.
void ListRoom(PrintEngine& e, double lines) {
  const uint16_t page = e.report_page();
  e.ensurespace(kOverdueListTitle, lines);
  if (e.report_page() != page) {
    e.ensurespace(kOverdueListTitle, 2);
    ListHeader(e);
  }
}

void ListLine(PrintEngine& e, const invoicing::OverdueInvoice& o) {
  ListRoom(e, 1);
  At(e, kColFnr, Cut(o.fnr, 16));
  At(e, kColCustomer, Cut(o.customer, 22));
  At(e, kColDate, Cut(o.tDatum, 10));
  if (o.damaged) {
    At(e, kColDue, invoicing::kInvalidDateText);
  } else {
    At(e, kColDue, o.due);
    e.prwritefitcols(kColDays, kEndDays, RightInt(o.days, 1));
  }
  e.prwritefitcols(kColAmount, kEndAmount, OreText(o.amount));
  if (!o.damaged) e.prwritefitcols(kColInterest, kEndInterest, OreText(o.interest));
  if (o.reminders > 0) At(e, kColReminders, ReminderCountText(o.reminders));
  e.prwriteln("");
}

// ---------------------------------------------------------------------------
// The reminder.

// A label at `column` and a value after it ending where column `end`
// begins, a blank clear of the label at least.
void LabelAndValue(PrintEngine& e, int32_t column, std::string_view label, std::string_view value,
                   int32_t end) {
  At(e, column, label);
  e.prwritefit(e.colx(column) + e.textwidth(label) + e.textwidth(" "), e.colx(end), value);
}

// The rows of the reminder's breakdown: a label at column 3 and a value
// ending at column `end`.
void Row(PrintEngine& e, std::string_view label, std::string_view value, int32_t end) {
  e.ensurespace(kReminderTitle, 1);
  LabelAndValue(e, 3, label, value, end);
  e.prwriteln("");
}

void Line(PrintEngine& e, std::string_view text = {}, int32_t column = 3) {
  e.ensurespace(kReminderTitle, 1);
  if (!text.empty()) At(e, column, text);
  e.prwriteln("");
}

void Frame(PrintEngine& e, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  e.pushpos();
  e.prmoveto(x1, y1);
  e.prlineto(x2, y1, 1);
  e.prlineto(x2, y2, 1);
  e.prlineto(x1, y2, 1);
  e.prlineto(x1, y1, 1);
  e.poppos();
}

}  // namespace

std::string ReminderCountText(int reminders) {
  return reminders > 0 ? "p\xE5minnelse " + RightInt(reminders, 1) : std::string();
}

bool PrintOverdueList(PrintEngine& e, const framework::SkrivarProfil& profile,
                      const std::string& company, const invoicing::OverdueList& list, void* owner) {
  if (!e.printerinit(kOverdueListTitle, profile, owner)) return false;
  e.showstatus1(kOverdueListTitle);
  e.printtitle("F\xF6rfallna fakturor \"" + company + "\" " + common::NowText(common::kNowDate));
  e.printrule();
  e.pushfont('S');
  e.ensurespace(kOverdueListTitle, 2);
  ListHeader(e);
  const auto n = static_cast<int32_t>(list.overdue.size());
  int32_t i = 0;
  for (const invoicing::OverdueInvoice& o : list.overdue) {
    if (e.praborted()) break;
    e.showprogress(++i, n);
    ListLine(e, o);
  }
  ListRoom(e, 3);
  e.printrule();
  At(e, kColFnr, "Summa, " + RightInt(n, 1) + " f\xF6rfallna fakturor");
  e.prwritefitcols(kColAmount, kEndAmount, OreText(list.total_amount));
  e.prwritefitcols(kColInterest, kEndInterest, OreText(list.total_interest));
  e.prwriteln("");
  e.prwriteln("");
  if (!list.damaged.empty()) {
    ListRoom(e, 2);
    At(e, kColFnr, "Fakturor med ogiltigt datum (inte medr\xE4knade):");
    e.prwriteln("");
    for (const invoicing::OverdueInvoice& o : list.damaged) {
      if (e.praborted()) break;
      ListLine(e, o);
    }
  }
  e.popfont();
  e.printpictures();
  e.printerexit(0);
  return true;
}

void PrintReminderForm(PrintEngine& e, const data::InfoRec& info, const data::FakturaRec& faktura,
                       const data::KundRec& kund, const invoicing::OverdueInvoice& entry,
                       const ReminderAmounts& amounts, int number, const std::string& pay_by,
                       const data::PaymentOptions& payment) {
  e.pushfont('N');
  const data::TAdress own = info.adress();
  const data::TAdress address = kund.adress();
  const int32_t W = e.columnwidth();
  const int32_t x0 = e.penx();
  const int32_t y0 = e.peny();
  // The right edge of the amounts, in character columns: two characters
  // inside the page column's right edge (character columns start at the
  // left margin, the page column at its left edge).
  const int32_t ave = std::max<int32_t>(e.metrics().ave_char_width, 1);
  const int32_t end = std::max<int32_t>((W - e.left_margin()) / ave - 2, 40);

  // The company (as on the invoice) and the reminder's number.
  e.ensurespace(kReminderTitle, 1);
  e.gotocol(38);
  e.pushfont('S');
  e.prwrite(number > 1 ? "P\xE5minnelse " + RightInt(number, 1) : std::string("P\xE5minnelse"));
  e.popfont();
  e.prwriteln("");
  Line(e, info.Company());
  e.ensurespace(kReminderTitle, 1);
  At(e, 3, own.line(1));
  At(e, 38, "Faktura: " + Cut(faktura.fnr(), 16));
  e.prwriteln("");
  for (int line = 2; line <= 4; ++line) Line(e, own.line(line));
  const int32_t y1 = e.peny();
  e.smallgap();

  // The customer, as on the invoice.
  e.ensurespace(kReminderTitle, 1);
  At(e, 38, "Datum: " + common::NowText(common::kNowDate));
  At(e, 61, "Kund: " + kund.KundNr());
  e.prwriteln("");
  for (const std::string& text :
       {kund.Company(), kund.referens(), address.line(1), address.line(2), address.line(3)})
    Line(e, text, 38);
  const int32_t y2 = e.peny();
  e.smallgap();
  Frame(e, x0, y0, W, y1);
  Frame(e, x0, y1, W, y2);

  // The request.
  Line(e);
  Line(e, "Vi har \xE4nnu inte f\xE5tt betalt f\xF6r fakturan nedan, som f\xF6rf\xF6ll till");
  Line(e, "betalning den " + entry.due + ". Vi ber er v\xE4nligen betala det totala beloppet");
  Line(e, "inom tio dagar, senast " + pay_by + ".");
  Line(e, "Har ni redan betalat ber vi er bortse fr\xE5n denna p\xE5minnelse.");
  Line(e);

  // The breakdown: the invoice, the days overdue and the amounts.
  e.printrule();
  Row(e, "Fakturanummer", faktura.fnr(), end);
  Row(e, "Fakturadatum", entry.tDatum, end);
  Row(e, "F\xF6rfallodag", entry.due, end);
  Row(e, "Dagar efter f\xF6rfallodagen", RightInt(entry.days, 1), end);
  Row(e, "Fakturans belopp", OreText(amounts.amount), end);
  Row(e,
      "Dr\xF6jsm\xE5lsr\xE4nta " + RightInt(info.frnta(), 1) + " % till " +
          common::NowText(common::kNowDate),
      OreText(amounts.interest), end);
  if (amounts.fee > 0) Row(e, "P\xE5minnelseavgift", OreText(amounts.fee), end);
  // The amounts' right edge, in the rows' font.
  const int32_t right = e.colx(end);
  e.printrule();
  e.pushfont('B');
  e.ensurespace(kReminderTitle, 1);
  At(e, 2, "ATT BETALA");
  e.prwritefit(e.colx(2) + e.textwidth("ATT BETALA "), right, OreText(amounts.total()));
  e.prwriteln("");
  e.popfont();
  Line(e);

  // The payment block.
  e.ensurespace(kReminderTitle, 1);
  if (!info.EgetBG().empty()) At(e, 3, "Bankgiro: " + info.EgetBG());
  if (!info.EgetPG().empty()) At(e, 32, "Postgiro: " + info.EgetPG());
  if (!info.swish().empty()) At(e, 58, "Swish: " + info.swish());
  e.prwriteln("");
  const std::string ocr = data::OcrReference(faktura.fnr(), payment.ocr);
  Line(e, ocr.empty() ? "Ange fakturanummer " + faktura.fnr() + " vid betalning." : "OCR: " + ocr);
  Line(e);
  Line(e, "Med v\xE4nlig h\xE4lsning");
  Line(e, info.Company());

  // The QR code carries the reminder's total and date to pay by.
  data::FakturaRec to_pay = faktura;
  to_pay.set_totals(double(amounts.total()) / 100.0);
  to_pay.set_fDatum(pay_by);
  Line(e);
  printing::PrintPaymentQr(e, info, to_pay, payment);
  e.popfont();
}

int32_t PrintOverdueList(data::DataSession& s, PrintEngine& e,
                         const framework::SkrivarProfil& profile, void* owner) {
  if (!s.state().faktOpen) return 0;
  const data::ProgramIni ini = data::ProgramIni::Load(s.PathOf(data::kProgramIniName));
  const invoicing::OverdueList list =
      invoicing::CollectOverdue(s, ini, payments::PartPaymentsOfOpenYear(s));
  if (!PrintOverdueList(e, profile, s.info().Company(), list, owner)) return 0;
  return static_cast<int32_t>(list.overdue.size());
}

int32_t PrintReminders(data::DataSession& s, PrintEngine& e,
                       const framework::SkrivarProfil& profile, const std::vector<int32_t>& picked,
                       void* owner) {
  if (!s.state().faktOpen) return 0;
  const std::string ini_path = s.PathOf(data::kProgramIniName);
  data::ProgramIni ini = data::ProgramIni::Load(ini_path);
  const int company = s.state().curCompany;
  const int year = s.info().bokfval();
  const data::PaymentOptions payment = data::ReadPaymentOptions(ini, company, s.info());
  const int64_t fee = invoicing::ReminderFeeOre(ini, company);
  const std::string today = common::NowText(common::kNowDate);
  const std::string pay_by = common::AddDays(today, invoicing::kReminderDays).substr(0, 10);
  const invoicing::PartPayments paid = payments::PartPaymentsOfOpenYear(s);
  const auto n = static_cast<int32_t>(picked.size());
  int32_t i = 0, printed = 0;
  for (int32_t rec : picked) {
    if (rec <= 0) continue;
    int32_t rc = rec;
    bool exists = false, file_end = false;
    // Reads the invoice and its customer into the working records.
    data::FaktSelect(s, data::RcRtn, "", rc, exists, file_end);
    if (!exists) continue;
    const auto part = paid.find(s.faktura().fnr());
    const auto entry = invoicing::OverdueEntry(s.info(), s.faktura(), today,
                                               part == paid.end() ? 0 : part->second);
    if (!entry || entry->damaged) continue;
    if (!e.printerinit(kReminderTitle, profile, owner)) break;
    const int count = invoicing::ReminderCount(ini, company, year, entry->fnr);
    e.showstatus1(kReminderTitle);
    e.showprogress(++i, n);
    e.showstatus2(common::Quoted(s.kund().Company()));
    e.printtitle(kReminderTitle);
    e.printrule();
    PrintReminderForm(e, s.info(), s.faktura(), s.kund(), *entry,
                      {entry->amount, entry->interest, fee}, count + 1, pay_by, payment);
    const bool aborted = e.praborted();
    e.printpictures();
    e.printerexit(0);
    if (aborted) break;
    invoicing::SetReminderCount(ini, company, year, entry->fnr, count + 1);
    ++printed;
  }
  if (printed > 0 && ini.Save() != 0)
    common::MsgBoxPlain(common::kCodeMessageLine, kReminderCountNotSavedText);
  return printed;
}

int32_t PrintOverdueList(data::DataSession& s, void* owner) {
  if (!framework::Settings().started()) return 0;
  return PrintOverdueList(s, printing::Printer(), framework::Settings().utskrift().profil(), owner);
}

int32_t PrintReminders(data::DataSession& s, const std::vector<int32_t>& picked, void* owner) {
  if (!framework::Settings().started()) return 0;
  return PrintReminders(s, printing::Printer(), framework::Settings().utskrift().profil(), picked,
                        owner);
}

}  // namespace kv::registers
