#include "core/printing/invoice_printout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/common/date_text.h"
#include "core/data/program_ini.h"
#include "core/data/register_ops.h"
#include "core/printing/payment_qr.h"
#include "core/settings/settings_store.h"

namespace kv::printing {

namespace {

using common::FormatAmount;
using common::Quoted;
using common::RightInt;

constexpr size_t kMaxNumberText = 25;

// The form's drawing on the engine: lines of text at character columns and
// engine x positions, and the frame lines.
class FormWriter {
 public:
  explicit FormWriter(PrintEngine& e) : e_(e) {}

  // Makes room for the next line (or lines).
  void Room(double lines = 1) { e_.ensurespace(kInvoiceJobTitle, lines); }
  void NewLine() { e_.prwriteln(""); }
  // An empty line.
  void EmptyLine() {
    Room();
    NewLine();
  }
  void AtCol(int32_t column, std::string_view text) {
    e_.gotocol(column);
    e_.prwrite(text);
  }
  void AtX(int32_t x, std::string_view text) {
    e_.gotox(x);
    e_.prwrite(text);
  }
  // A number in its field [left, right], right-aligned, its sign next to its
  // digits, in a smaller font when it is too wide for the field.
  void InField(int32_t left, int32_t right, std::string_view text) {
    e_.prwritefit(left, right, text);
  }
  void InFont(char letter, std::string_view text) {
    e_.pushfont(letter);
    e_.prwrite(text);
    e_.popfont();
  }
  int32_t Width(std::string_view text) { return e_.textwidth(text); }
  int32_t WiderOf(std::string_view sample, std::string_view label) {
    return std::max(Width(sample), Width(label));
  }

  // Frame lines of pen width 1; the pen position is kept around them.
  void HLine(int32_t x1, int32_t x2, int32_t y) { Line(x1, y, x2, y); }
  void VLine(int32_t x, int32_t y1, int32_t y2) { Line(x, y1, x, y2); }

  PrintEngine& e() { return e_; }

 private:
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    e_.pushpos();
    e_.prmoveto(x1, y1);
    e_.prlineto(x2, y2, 1);
    e_.poppos();
  }

  PrintEngine& e_;
};

// One job: the title, a rule, the form and its QR code. True when the user
// cancelled it.
bool PrintInvoiceJob(PrintEngine& e, const data::InfoRec& info, data::FakturaRec& faktura,
                     const data::KundRec& kund, int copy, const data::PaymentOptions& payment,
                     std::string_view credited) {
  e.printtitle(InvoiceTitle(faktura));
  e.printrule();
  PrintInvoiceForm(e, info, faktura, kund, copy, payment, credited);
  PrintPaymentQr(e, info, faktura, payment);
  const bool aborted = e.praborted();
  e.printpictures();
  return aborted;
}

// The number of the invoice that the working invoice credits, from the
// company's own store; empty for any other invoice.
std::string CreditedByWorkingInvoice(data::DataSession& s) {
  data::CreditLink link;
  if (!IsCreditInvoice(s.faktura()) ||
      !data::GetCreditLink(s.own_store(), s.info().bokfval(), s.faktura().fnr(), link)) {
    return {};
  }
  return link.credited;
}

// The company's payment options, from the data directory's KundVX64.ini.
data::PaymentOptions CompanyPaymentOptions(data::DataSession& s) {
  return data::LoadPaymentOptions(s.PathOf(data::kProgramIniName), s.state().curCompany, s.info());
}

}  // namespace

std::string PrintPaymentQr(PrintEngine& e, const data::InfoRec& info,
                           const data::FakturaRec& faktura, const data::PaymentOptions& payment) {
  const std::string text = PaymentQrText(info, faktura, payment);
  const QrMatrix m = EncodeQr(text);
  if (m.size == 0 || e.canvas() == nullptr) return {};
  const int32_t dpi = e.canvas()->DotsPerInch() > 0 ? e.canvas()->DotsPerInch() : 300;
  // Whole dots per module, so that every module of the symbol is as wide as
  // every other.
  const auto module = int32_t(std::ceil(kQrMinMillimetres / 25.4 * dpi / m.size));
  const int32_t side = (m.size + 2 * kQrQuietModules) * module;

  e.pushfont('N');
  const double line = std::max<int32_t>(1, e.lineheight());
  const double lines = std::ceil(side / line);
  e.ensurespace(kInvoiceJobTitle, lines);
  e.gotocol(1);
  const int32_t left = e.printx() + kQrQuietModules * module;
  const int32_t top = e.printy() + kQrQuietModules * module;
  for (int y = 0; y < m.size; ++y)
    for (int x = 0; x < m.size; ++x)
      if (m.at(x, y)) {
        const int32_t l = left + x * module, t = top + y * module;
        e.prfillrect({l, t, l + module, t + module});
      }
  // The caption beside the symbol's top; then the print position moves below
  // the code, so that nothing printed after it, the closing pictures
  // included, lands on it.
  const double to_symbol = kQrQuietModules * module / line;
  e.gotocolline(1, -to_symbol);
  e.gotox(left + (m.size + kQrQuietModules) * module);
  e.pushfont('S');
  e.prwrite(payment.qr == data::QrMode::kSwish ? kSwishQrCaption : kBankQrCaption);
  e.popfont();
  e.gotocolline(1, -(lines - to_symbol));
  e.popfont();
  return text;
}

void PrintInvoiceForm(PrintEngine& e, const data::InfoRec& info, data::FakturaRec& faktura,
                      const data::KundRec& kund, int copy, const data::PaymentOptions& payment,
                      std::string_view credited) {
  FormWriter w(e);
  const bool paid = faktura.betald();
  // A credit invoice asks for no payment: no terms, due date, OCR reference
  // or interest, and the amount to credit is shown as a positive amount.
  const bool credit = IsCreditInvoice(faktura);
  const data::TAdress own = info.adress();
  const data::TAdress address = kund.adress();

  e.pushfont('N');
  const int32_t hx = w.Width("X") / 2;
  const int32_t x0 = e.penx();
  const int32_t y0 = e.peny();
  const int32_t W = e.columnwidth();

  // Header row and the company.
  w.Room();
  e.gotocol(38);
  const int32_t x1 = e.penx() - hx;
  w.InFont('S', "Nummer");
  e.gotocol(66);
  const int32_t x2 = e.penx() - hx;
  w.InFont('S', copy == 1 ? std::string("Original") : "Kopia " + RightInt(copy - 1, 1));
  w.NewLine();

  w.Room();
  w.AtCol(3, info.Company());
  w.NewLine();

  w.Room();
  w.AtCol(3, own.line(1));
  std::string number = "Faktura: " + faktura.fnr();
  if (number.size() > kMaxNumberText) number.resize(kMaxNumberText);
  w.AtCol(38, (paid ? "Kvitto/" : "") + number);
  w.NewLine();

  for (int line = 2; line <= 4; ++line) {
    w.Room();
    w.AtCol(3, own.line(line));
    w.NewLine();
  }

  const int32_t y1 = e.peny();
  e.smallgap();
  w.HLine(x0, W, y0);
  w.HLine(x0, W, y1);
  w.VLine(x1, y0, y1);
  w.VLine(x2, y0, y1);

  // The customer's box.
  w.Room();
  w.AtCol(38, "Datum: " + faktura.tDatum());
  w.AtCol(58, "Kund: " + kund.KundNr());
  w.NewLine();
  for (const std::string& text :
       {kund.Company(), kund.referens(), address.line(1), address.line(2), address.line(3)}) {
    w.Room();
    w.AtCol(38, text);
    w.NewLine();
  }
  const int32_t y2 = e.peny();
  e.smallgap();
  w.VLine(x1, y1, y2);
  w.HLine(x1, W, y2);

  // Terms and due date.
  w.EmptyLine();
  w.Room();
  if (!kund.referens().empty()) w.AtCol(3, "er referens: " + kund.referens());
  w.NewLine();

  w.Room();
  if (!paid && !credit && info.betvillkor() != 0)
    w.AtCol(3, RightInt(info.betvillkor(), 2) + " dagar netto");
  w.NewLine();

  const std::string due = common::AddDays(faktura.tDatum(), info.betvillkor()).substr(0, 10);
  faktura.set_fDatum(due);
  w.Room();
  if (credit) {
    if (!credited.empty()) w.AtCol(3, data::CreditedInvoiceText(credited));
  } else if (!paid) {
    w.AtCol(3, "F\xF6rfallodag: " + due);
  }
  if (paid) {
    e.gotocol(38);
    w.InFont('B', "BETALD");
  }
  w.NewLine();

  w.EmptyLine();
  const int32_t y3 = e.peny();
  e.smallgap();
  w.HLine(x0, W, y2);
  w.HLine(x0, W, y3);

  // The company's tax and payment details.
  w.Room(2);
  if (info.fskatt()) w.AtCol(3, "Innehar F-skattesedel");
  w.NewLine();

  w.Room();
  w.AtCol(3, info.momsreg());
  w.AtCol(32, "Postg: " + info.EgetPG());
  w.AtCol(58, "Bankg: " + info.EgetBG());
  w.NewLine();

  w.Room();
  w.AtCol(3, "Paypl: " + info.paypal());
  w.AtCol(58, "Swish: " + info.swish());
  w.NewLine();

  const std::string ocr =
      paid || credit ? std::string() : data::OcrReference(faktura.fnr(), payment.ocr);
  if (!ocr.empty()) {
    w.Room();
    w.AtCol(3, "OCR: " + ocr);
    w.NewLine();
  }

  const int32_t y4 = e.peny();
  e.smallgap();
  w.HLine(x0, W, y4);

  w.EmptyLine();
  int32_t y5 = e.peny();
  e.smallgap();
  w.HLine(x0, W, y5);
  w.HLine(x0, W, y5 + 2);
  y5 += 2;

  // The item list ("Specifikation"): three amount columns from the right edge leftwards.
  w.Room();
  w.AtCol(3, "Specifikation");
  const int32_t xb = W - w.WiderOf("00000.00", "belopp");
  w.AtX(xb, "belopp");
  const int32_t sb = xb - hx;
  const int32_t xp = sb - w.WiderOf("00000.00", "pris");
  w.AtX(xp, "pris");
  const int32_t sp = xp - hx;
  const int32_t xa = sp - w.WiderOf("00000", "antal");
  w.AtX(xa, "antal");
  const int32_t sa = xa - hx;
  w.NewLine();
  const int32_t y6 = e.peny();
  e.smallgap();
  w.HLine(x0, W, y6);

  for (int k = 1; k < data::FakturaRec::kSlots; ++k) {
    const data::FakturaSumRec item = faktura.fsum(k);
    w.Room();
    w.AtCol(3, item.txt());
    // Each number keeps half an X from the separators of its column.
    if (item.nn() != 0) w.InField(sa + hx, sp - hx, RightInt(item.nn(), 0));
    if (item.aprice() != 0) w.InField(sp + hx, sb - hx, FormatAmount(item.aprice(), 0));
    if (item.totprice() != 0) w.InField(sb + hx, W - hx, FormatAmount(item.totprice(), 0));
    w.NewLine();
  }

  w.EmptyLine();
  const int32_t y7 = e.peny();
  e.smallgap();
  for (int32_t x : {sa, sp, sb}) w.VLine(x, y5, y7);
  w.HLine(x0, W, y7);

  w.Room();
  if (!paid && !credit && info.frnta() != 0)
    w.AtCol(3,
            "Efter f\xF6rfallodagen debiteras r\xE4nta med " + FormatAmount(info.frnta(), 5) + "%");
  w.NewLine();

  w.EmptyLine();
  const int32_t y8 = e.peny();
  e.smallgap();

  // The totals: fields from the left, each as wide as the wider of its
  // sample value and the label before it; the amount to pay right-aligned.
  w.Room();
  e.gotocol(3);
  const int32_t xs = e.penx();
  e.prwrite("summa");
  const int32_t xf = xs + w.WiderOf("0000000.00", " summa  ");
  w.AtX(xf, " frakt ");
  const int32_t xi = xf + w.WiderOf("000.00", " frakt  ");
  w.AtX(xi, " f\xF6rs\xE4kr ");
  const int32_t xv = xi + w.WiderOf("0000.00", " f\xF6rs\xE4kr  ");
  w.AtX(xv, " faktavg ");
  const int32_t xm = xv + w.WiderOf("0000.00", " faktavg  ");
  w.AtX(xm, " moms% ");
  const int32_t xk = xm + w.WiderOf("0000.00", " moms%  ");
  w.AtX(xk, " momskr ");
  const int32_t xo = xk + w.WiderOf("000000.00", " momskr  ");
  e.gotox(xo);
  const int32_t end_of_ore = e.penx() + w.Width(" \xF6re ") + 2 * hx;
  e.prwrite(" \xF6re ");
  const std::string_view to_pay = credit ? (paid ? kCreditedLabel : kToCreditLabel)
                                  : paid ? "  s u m m a "
                                         : " ATT BETALA ";
  const int32_t xt = W - w.WiderOf("0000000000.00", to_pay);
  w.AtX(xt, to_pay);
  w.NewLine();

  w.Room();
  // Each number ends half an X before the separator that closes its field
  // and starts no further left than the field's label.
  w.InField(xs, xf - 2 * hx, FormatAmount(faktura.totalx(), 0));
  w.InField(xf, xi - 2 * hx, FormatAmount(faktura.frakt(), 0));
  w.InField(xi, xv - 2 * hx, FormatAmount(faktura.insurance(), 0));
  w.InField(xv, xm - 2 * hx, FormatAmount(faktura.faktavg(), 0));
  w.InField(xm, xk - 2 * hx, FormatAmount(info.momsp(), 0));
  w.InField(xk, xo - 2 * hx, FormatAmount(faktura.momsk(), 0));
  w.InField(xo, end_of_ore - hx, FormatAmount(faktura.cents(), 0));
  w.InField(end_of_ore + hx, W - hx,
            FormatAmount(credit ? -faktura.totals() : faktura.totals(), 0));
  w.NewLine();

  const int32_t y9 = e.peny();
  e.smallgap();
  w.HLine(x0, W, y8);
  for (int32_t x : {xf - hx, xi - hx, xv - hx, xm - hx, xk - hx, xo - hx, end_of_ore})
    w.VLine(x, y8, y9);
  w.VLine(x0, y0, y9);
  w.HLine(x0, W, y9);
  w.VLine(W, y9, y0);

  e.popfont();
}

std::string Unpadded(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool IsCreditInvoice(const data::FakturaRec& faktura) {
  // Amounts to pay are whole öre; anything below half an öre is nothing.
  return faktura.totals() < -0.005;
}

std::string InvoiceTitle(const data::FakturaRec& faktura) {
  if (IsCreditInvoice(faktura)) return kCreditInvoiceTitle;
  return faktura.betald() ? "kvitto." : "faktura.";
}

std::string InvoiceDocumentName(const data::FakturaRec& faktura, const data::KundRec& kund) {
  std::string name = IsCreditInvoice(faktura) ? "Kreditfaktura"
                     : faktura.betald()       ? "Kvitto"
                                              : "Faktura";
  const std::string number = Unpadded(faktura.fnr());
  const std::string customer = faktura.kundrec() > 0 ? Unpadded(kund.Company()) : std::string();
  if (!number.empty()) name += " " + number;
  if (!customer.empty()) name += " " + customer;
  return name;
}

namespace {

// The picked invoices in `copies` copies each, or in the company's number of
// copies when `copies` is 0.
int32_t PrintInvoices(data::DataSession& s, PrintEngine& e, const framework::SkrivarProfil& profile,
                      const std::vector<int32_t>& picked, void* owner, int copies_wanted) {
  const int32_t n = static_cast<int32_t>(picked.size());
  int32_t i = 0;
  int32_t jobs = 0;
  bool aborted = false;
  data::ClearKundRec(s);
  if (!s.state().faktOpen) return 0;
  const data::PaymentOptions payment = CompanyPaymentOptions(s);
  for (int32_t rec : picked) {
    if (aborted) break;
    if (rec <= 0) continue;
    int32_t rc = rec;
    bool exists = false, file_end = false;
    // Reads the invoice and its customer (none when it names no customer in
    // use) into the working records.
    data::FaktSelect(s, data::RcRtn, "", rc, exists, file_end);
    if (!exists) continue;
    ++i;
    const int copies = copies_wanted > 0 ? copies_wanted : s.info().fcopies();
    int k = 0;
    do {
      ++k;
      // A job refused (no printer, or the engine busy with another job) is
      // skipped; only a job opened here is closed here.
      e.set_document_name(InvoiceDocumentName(s.faktura(), s.kund()));
      if (!e.printerinit(kInvoiceJobTitle, profile, owner)) continue;
      e.showstatus1("fakturor");
      e.showprogress(i, n);
      e.showstatus2("cpy:" + RightInt(k, 3) + " [" + RightInt(copies, 3) + "]");
      e.showstatus3(Quoted(s.kund().Company()));
      aborted = PrintInvoiceJob(e, s.info(), s.faktura(), s.kund(), k, payment,
                                CreditedByWorkingInvoice(s));
      e.printerexit(0);
      ++jobs;
    } while (k < copies && !aborted);
  }
  return jobs;
}

}  // namespace

int32_t PrintPickedInvoices(data::DataSession& s, PrintEngine& e,
                            const framework::SkrivarProfil& profile,
                            const std::vector<int32_t>& picked, void* owner) {
  return PrintInvoices(s, e, profile, picked, owner, 0);
}

int32_t PrintInvoiceOriginals(data::DataSession& s, PrintEngine& e,
                              const framework::SkrivarProfil& profile,
                              const std::vector<int32_t>& picked, void* owner) {
  return PrintInvoices(s, e, profile, picked, owner, 1);
}

int32_t PrintCustomerInvoices(data::DataSession& s, PrintEngine& e,
                              const framework::SkrivarProfil& profile,
                              const std::vector<int32_t>& customers, void* owner) {
  int32_t jobs = 0;
  bool aborted = false;
  data::ClearKundRec(s);
  if (!s.state().faktOpen) return 0;
  const data::PaymentOptions payment = CompanyPaymentOptions(s);
  for (int32_t customer : customers) {
    if (aborted) break;
    // Record number 0 stands for "no customer": it picks nobody's invoices.
    if (customer <= 0) continue;
    int32_t rc = 0;
    bool exists = false, file_end = false;
    data::FaktSelect(s, data::ClearRtn, "", rc, exists, file_end);
    data::FaktSelect(s, data::NextRtn, "", rc, exists, file_end);
    while (!file_end && !aborted) {
      // FaktSelect has read the invoice's customer into the working record.
      if (exists && s.faktura().kundrec() == customer) {
        e.set_document_name(InvoiceDocumentName(s.faktura(), s.kund()));
        if (e.printerinit(kInvoiceJobTitle, profile, owner)) {
          e.showstatus1("fakturor");
          e.showstatus2(Quoted(s.kund().Company()));
          aborted = PrintInvoiceJob(e, s.info(), s.faktura(), s.kund(), 1, payment,
                                    CreditedByWorkingInvoice(s));
          e.printerexit(0);
          ++jobs;
        }
      }
      if (!aborted) data::FaktSelect(s, data::NextRtn, "", rc, exists, file_end);
    }
  }
  return jobs;
}

int32_t PrintPickedInvoices(data::DataSession& s, const std::vector<int32_t>& picked, void* owner) {
  if (!framework::Settings().started()) return 0;
  return PrintPickedInvoices(s, Printer(), framework::Settings().utskrift().profil(), picked,
                             owner);
}

int32_t PrintCustomerInvoices(data::DataSession& s, const std::vector<int32_t>& customers,
                              void* owner) {
  if (!framework::Settings().started()) return 0;
  return PrintCustomerInvoices(s, Printer(), framework::Settings().utskrift().profil(), customers,
                               owner);
}

}  // namespace kv::printing
