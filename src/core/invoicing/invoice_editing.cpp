#include "core/invoicing/invoice_editing.h"

#include <algorithm>
#include <cmath>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/number_text.h"
#include "core/common/user_interaction.h"
#include "core/data/engine_calls.h"
#include "core/data/program_ini.h"
#include "core/data/real6.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/invoicing/customer_editing.h"
#include "core/invoicing/sie_export.h"

namespace kv::invoicing {

namespace {

using common::Cut;

constexpr size_t kNameLength = kCustomerNameLength;
constexpr size_t kNumberLength = kInvoiceNumberLength;
constexpr size_t kDateLength = 10;
constexpr int16_t kMaxQuantity = 32767;

const char* const kHeaders[kGridColumns] = {"rad", "specifikation.....", "antal", "pris.....",
                                            "totalt..."};

}  // namespace

const char* const kAmountTooLargeText = "Beloppet \xe4r f\xf6r stort f\xf6r att kunna lagras";

std::string DuplicateInvoiceText(std::string_view number) {
  return "fakturanumret finns redan registrerad. \"" + std::string(number) +
         "\" M\xe5ste vara unik.";
}

std::string MissingCustomerQuestion(std::string_view name) {
  return "Kunden \"" + std::string(name) + "\" saknas.\r\nAddera till registret";
}

const char* const kQuantityNotWholeText =
    "Antal m\xe5ste vara ett heltal. Ange t.ex. 12 och s\xe4tt priset per enhet, eller skriv "
    "delen i texten.";
const char* const kQuantityTooLargeText =
    "Antal f\xe5r vara h\xf6gst 32 767 och minst -32 767. Dela upp det p\xe5 flera rader.";

std::string NotAnAmountText(std::string_view field, std::string_view text) {
  return std::string(field) + ": \"" + std::string(text) +
         "\" \xe4r inget belopp. Skriv kronor med decimalkomma, t.ex. 3\xa0"
         "450,00 eller -12,50.";
}

std::string NotAQuantityText(std::string_view text) {
  return "Antal: \"" + std::string(text) +
         "\" \xe4r inget antal. Skriv ett heltal, t.ex. 12 eller -1.";
}

std::string NotADateText(std::string_view text) {
  return "\"" + std::string(text) +
         "\" \xe4r inget datum: skriv \xe5\xe5\xe5\xe5-mm-dd, \xe5ren 1900-2099";
}

std::optional<int16_t> ReadQuantity(std::string_view text, std::string* refusal) {
  const common::TypedNumber n = common::ReadTypedNumber(text);
  std::string why;
  if (!n.ok) {
    why = NotAQuantityText(text);
  } else if (!n.whole) {
    why = kQuantityNotWholeText;
  } else if (std::fabs(n.value) > kMaxQuantity) {
    why = kQuantityTooLargeText;
  } else {
    return int16_t(n.value);
  }
  if (refusal) *refusal = why;
  return std::nullopt;
}

InvoiceEditor::InvoiceEditor(data::DataSession& s, bool adding)
    : s_(s), adding_(adding), tmpFaktura_(s.faktura()), amounts_changed_(adding) {}

void InvoiceEditor::Open() {
  data::FakturaRec& f = s_.faktura();
  if (adding_) f.set_fDatum(common::AddDays(f.tDatum(), s_.info().betvillkor()));
  fields_ = FieldsOfInvoice(f, s_.info());
  opened_ = f;
  opened_fields_ = fields_;
  LoadCustomers();
  int32_t k = f.kundrec();
  if (k > 0 && s_.state().kundOpen) {
    bool exists = false, file_end = false;
    data::KundSelect(s_, data::RcRtn, "", k, exists, file_end);
  }
  engine::IsamClearStatus();
}

void InvoiceEditor::LoadCustomers() {
  customers_.clear();
  customer_shown_.clear();
  engine::FileBlock* fb = s_.kund_file();
  if (!s_.state().kundOpen || !fb) return;
  const int32_t kundrec = s_.faktura().kundrec();
  data::ClearKey(fb, data::kKeyIndex);
  while (engine::IsamSucceeded()) {
    int32_t rec = 0;
    IsamKeyStr key;
    data::NextKey(fb, data::kKeyIndex, rec, key);
    if (!engine::IsamSucceeded()) break;
    CustomerChoice c;
    c.key = key.str();
    c.shown = c.key.empty() ? kEmptyNameShown : data::LegacyTextToAnsi(c.key);
    c.rec = rec;
    if (rec == kundrec && kundrec > 0) customer_shown_ = c.shown;
    customers_.push_back(std::move(c));
  }
  engine::IsamClearStatus();
}

std::string InvoiceEditor::CellText(int row, int col) const {
  if (col < 0 || col >= kGridColumns || row < 0 || row > kItemLines) return {};
  if (row == 0) return kHeaders[col];
  data::FakturaSumRec line = s_.faktura().fsum(row);
  switch (col) {
    case 0:
      return common::RightInt(row, 2);
    case kColText:
      return line.txt();
    case kColQuantity:
      return common::RightInt(line.nn(), 0);
    case kColPrice:
      return common::FormatAmount(line.aprice(), 0);
    default:
      return common::FormatAmount(line.totprice(), 0);
  }
}

std::string InvoiceEditor::EditText(int row, int col) const {
  if (row < 1 || col < 1) return {};
  return CellText(row, col);
}

std::string InvoiceEditor::CellRefusal(int row, int col, std::string_view text) const {
  if (row < 1 || row > kItemLines) return {};
  std::string refusal;
  if (col == kColQuantity) {
    ReadQuantity(text, &refusal);
  } else if (col == kColPrice || col == kColTotal) {
    if (!ReadAmountText(text))
      refusal = NotAnAmountText(col == kColPrice ? "Pris" : "Totalt", text);
  }
  return refusal;
}

InvoiceEditor::Edit InvoiceEditor::SetCell(int row, int col, std::string_view text) {
  if (row < 1 || row > kItemLines || col < kColText || col > kColTotal) return Edit::kStored;
  data::FakturaRec& f = s_.faktura();
  if (col != kColText) {
    refusal_ = CellRefusal(row, col, text);
    if (!refusal_.empty()) return Edit::kNotANumber;
  }
  const data::FakturaRec before = f;
  try {
    data::FakturaSumRec line = f.fsum(row);
    switch (col) {
      case kColText:
        line.set_txt(text);
        break;
      case kColQuantity:
        line.set_nn(*ReadQuantity(text));
        break;
      case kColPrice:
        line.set_aprice(*ReadAmountText(text));
        break;
      default:
        line.set_totprice(double(OreOf(*ReadAmountText(text))) / 100.0);
        break;
    }
    if (line == f.fsum(row)) return Edit::kStored;  // the cell left as it was
    f.set_fsum(row, line);
    if (col == kColText) return Edit::kStored;
    amounts_changed_ = true;
    if (col == kColTotal) return Edit::kStored;
    RecalcInvoice(f, s_.info(), row, fields_);
    if (adding_ && ClearDefaultFreightOfCredit(f, s_.info(), fields_)) freight_cleared_ = true;
    return Edit::kRecalculated;
  } catch (const data::FloatOverflowError&) {
    f = before;
    refusal_ = kAmountTooLargeText;
    return Edit::kTooLarge;
  }
}

bool InvoiceEditor::DateLeft() {
  if (!common::IsCalendarDate(fields_.fakturadatum)) {
    refusal_ = NotADateText(fields_.fakturadatum);
    refused_field_ = Field::kDatum;
    return false;
  }
  data::FakturaRec& f = s_.faktura();
  f.set_tDatum(Cut(fields_.fakturadatum, kDateLength));
  f.set_fDatum(common::AddDays(f.tDatum(), s_.info().betvillkor()));
  fields_.forfallodag = f.fDatum();
  return true;
}

std::string InvoiceEditor::YearWarning() {
  if (year_warned_) return {};
  if (file_year_ < 0) {
    // Once per dialog: the other invoices do not change while it is open.
    const data::ProgramIni ini = data::ProgramIni::Load(s_.PathOf(data::kProgramIniName));
    first_month_ = SieFirstMonth(ini, s_.state().curCompany);
    file_year_ = InvoicesFinancialYear(s_, first_month_, adding_ ? 0 : s_.state().curFaktura);
  }
  const int first_month = first_month_;
  const int file_year = file_year_;
  const int date_year = FinancialYearOf(fields_.fakturadatum, first_month);
  if (date_year == 0 || file_year == 0 || date_year == file_year) return {};
  year_warned_ = true;
  auto shown = [](const std::string& d) {
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
  };
  return "Obs! Fakturadatumet " + fields_.fakturadatum +
         " ligger utanf\xF6r r\xE4kenskaps\xE5ret " +
         shown(FinancialYearStart(file_year, first_month)) + " \x96 " +
         shown(FinancialYearEnd(file_year, first_month)) +
         " som \xE5rets \xF6vriga fakturor h\xF6r till.";
}

InvoiceEditor::Field InvoiceEditor::BadField() {
  refusal_.clear();
  refused_field_ = Field::kNone;
  const struct {
    const std::string& text;
    Field field;
  } dates[] = {{fields_.fakturadatum, Field::kDatum}, {fields_.forfallodag, Field::kFdatum}};
  for (const auto& d : dates) {
    if (!common::IsCalendarDate(d.text)) {
      refusal_ = NotADateText(d.text);
      return refused_field_ = d.field;
    }
  }
  return BadAmountField();
}

std::string InvoiceEditor::AmountRefusal(Field field) const {
  switch (field) {
    case Field::kFrakt:
      return ReadAmountText(fields_.frakt) ? "" : NotAnAmountText("Frakt", fields_.frakt);
    case Field::kForsakr:
      return ReadAmountText(fields_.forsakr) ? ""
                                             : NotAnAmountText("F\xf6rs\xe4kring", fields_.forsakr);
    case Field::kFaktavg:
      return ReadAmountText(fields_.faktavg) ? ""
                                             : NotAnAmountText("Fakturaavgift", fields_.faktavg);
    default:
      return {};
  }
}

InvoiceEditor::Field InvoiceEditor::BadAmountField() {
  refusal_.clear();
  refused_field_ = Field::kNone;
  for (Field field : {Field::kFrakt, Field::kForsakr, Field::kFaktavg}) {
    refusal_ = AmountRefusal(field);
    if (!refusal_.empty()) return refused_field_ = field;
  }
  return Field::kNone;
}

InvoiceEditor::Edit InvoiceEditor::AmountLeft(Field field) {
  refusal_ = AmountRefusal(field);
  refused_field_ = refusal_.empty() ? Field::kNone : field;
  if (!refusal_.empty()) return Edit::kNotANumber;
  if (fields_.frakt != opened_fields_.frakt || fields_.forsakr != opened_fields_.forsakr ||
      fields_.faktavg != opened_fields_.faktavg) {
    amounts_changed_ = true;
  }
  if (!amounts_changed_) return Edit::kStored;
  data::FakturaRec& f = s_.faktura();
  const data::FakturaRec before = f;
  try {
    RecalcInvoice(f, s_.info(), 0, fields_);
    return Edit::kRecalculated;
  } catch (const data::FloatOverflowError&) {
    f = before;
    refusal_ = kAmountTooLargeText;
    return Edit::kTooLarge;
  }
}

bool InvoiceEditor::Changed(std::string_view customer_name) const {
  const InvoiceFields& a = fields_;
  const InvoiceFields& b = opened_fields_;
  return !(s_.faktura() == opened_) || a.fakturanr != b.fakturanr ||
         a.fakturadatum != b.fakturadatum || a.forfallodag != b.forfallodag ||
         a.betald != b.betald || a.frakt != b.frakt || a.forsakr != b.forsakr ||
         a.faktavg != b.faktavg || customer_name != customer_shown_;
}

void InvoiceEditor::PaidClicked(bool paid) {
  data::SetInvoicePaid(s_, paid);
  fields_.betald = s_.faktura().betald();
}

bool InvoiceEditor::NumberTaken(std::string_view number) {
  engine::FileBlock* fb = s_.fakt_file();
  if (!s_.state().faktOpen || !fb) return false;
  // The number is stored in at most 16 characters; it is taken when it is
  // stored as typed or in capitals.
  const std::string as_stored = Cut(number, kNumberLength);
  bool taken = false;
  for (const std::string& key : {common::UpCaseText(as_stored), as_stored}) {
    int32_t rc = 0;
    data::FindKey(fb, data::kKeyIndex, rc, std::string_view(key));
    taken = taken || engine::IsamSucceeded();
  }
  engine::IsamClearStatus();
  return taken;
}

bool InvoiceEditor::LookUpCustomer(std::string_view typed) {
  const std::string name = Cut(typed, kNameLength);
  // A name picked from the list is looked up by its key as stored (an old
  // name in the DOS code page is shown converted).
  std::string key = name;
  for (const CustomerChoice& c : customers_) {
    if (c.shown == name) {
      key = c.key;
      break;
    }
  }
  int32_t rc = 0;
  bool exists = false, file_end = false;
  if (!name.empty()) data::KundSelect(s_, data::FindRtn, key, rc, exists, file_end);
  engine::IsamClearStatus();
  if (!name.empty() && exists) {
    s_.faktura().set_kundrec(rc);
    return true;
  }
  if (common::MsgBoxPlain(common::kCodeQuestion, MissingCustomerQuestion(name)) != common::IDYES) {
    return false;
  }
  const bool full = data::UsedRecs(s_.kund_file()) > data::kMaxKundInUse;
  data::ClearKundRec(s_);
  s_.kund().set_Company(name);
  int32_t added = 0;
  data::KundAdd(s_, data::RecordEdit::kNew, added);
  if (engine::IsamSucceeded()) {
    CustomerChoice c{name.empty() ? kEmptyNameShown : name, name, added};
    customers_.push_back(c);
    customer_shown_ = c.shown;
  } else if (full) {
    // The limit text is on the message line; the invoice goes without a
    // customer.
    added = 0;
  } else {
    common::MsgBox(common::kCodeMessageLine, common::MsgText(engine::IsamError()));
    engine::IsamClearStatus();
    return false;
  }
  engine::IsamClearStatus();
  s_.faktura().set_kundrec(added);
  return true;
}

InvoiceEditor::Ok InvoiceEditor::Accept(std::string_view customer_name) {
  if (BadField() != Field::kNone) return Ok::kBadField;
  if (NameIsEmpty(customer_name)) {
    refusal_ = kNoNameText;
    refused_field_ = Field::kKund;
    return Ok::kBadField;
  }
  const std::string number = common::UpCaseText(Cut(fields_.fakturanr, kNameLength));
  if (NumberTaken(fields_.fakturanr)) {
    refusal_ = DuplicateInvoiceText(number);
    return Ok::kDuplicateNumber;
  }
  // The amounts must be storable before a customer is added for them.
  try {
    data::FakturaRec trial = s_.faktura();
    data::InfoRec info = s_.info();
    InvoiceFields fields = fields_;
    StoreInvoice(trial, info, fields, amounts_changed_);
  } catch (const data::FloatOverflowError&) {
    refusal_ = kAmountTooLargeText;
    return Ok::kTooLarge;
  }
  if (!LookUpCustomer(customer_name)) return Ok::kNoCustomer;
  StoreInvoice(s_.faktura(), s_.info(), fields_, amounts_changed_);
  return Ok::kAccepted;
}

void InvoiceEditor::Cancel() {
  s_.faktura() = tmpFaktura_;
  data::UndoInvoicePaid(s_);
  engine::IsamClearStatus();
}

namespace {

InvoicePaymentsSource& PaymentsSource() {
  static InvoicePaymentsSource source;
  return source;
}

std::string KronorText(int64_t ore) {
  std::string t = common::FormatAmount(double(ore) / 100.0, 0);
  std::replace(t.begin(), t.end(), '.', ',');
  return t + " kr";
}

}  // namespace

void SetInvoicePaymentsSource(InvoicePaymentsSource source) {
  PaymentsSource() = std::move(source);
}

std::vector<InvoicePayment> PaymentsOfInvoice(data::DataSession& s, int year,
                                              std::string_view fnr) {
  if (!PaymentsSource()) return {};
  return PaymentsSource()(s, year, fnr);
}

std::string PaymentsLine(const std::vector<InvoicePayment>& payments, double total) {
  if (payments.empty()) return {};
  int64_t rest = std::llround(total * 100.0);
  std::string line = "Inbetalt ";
  for (size_t i = 0; i < payments.size(); ++i) {
    if (i > 0) line += ", ";
    line += KronorText(payments[i].ore) + " (" + payments[i].date + ")";
    rest -= payments[i].ore;
  }
  return line + ", \xE5terst\xE5r " + KronorText(std::max<int64_t>(rest, 0));
}

}  // namespace kv::invoicing
