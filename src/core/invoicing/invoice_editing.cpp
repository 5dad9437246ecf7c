#include "core/invoicing/invoice_editing.h"

#include <algorithm>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/engine_calls.h"
#include "core/data/real6.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"

namespace kv::invoicing {

namespace {

using common::Cut;

constexpr size_t kNameLength = 30;
constexpr size_t kNumberLength = 16;  // the stored invoice number and its key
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

bool FreightTextValid(std::string_view text) {
  std::string copy(text);
  std::replace(copy.begin(), copy.end(), ',', '.');
  // The reading rule of the amount fields, to the end of the text.
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < copy.size() && copy[i] >= '0' && copy[i] <= '9') ++i;
    return i > start;
  };
  while (i < copy.size() && copy[i] == ' ') ++i;
  if (i < copy.size() && (copy[i] == '+' || copy[i] == '-')) ++i;
  bool mantissa = digits();
  if (i < copy.size() && copy[i] == '.') {
    ++i;
    mantissa = digits() || mantissa;
  }
  // An exponent belongs to a number: "e5" alone reads as nothing.
  if (mantissa && i < copy.size() && (copy[i] == 'e' || copy[i] == 'E')) {
    size_t mark = i++;
    if (i < copy.size() && (copy[i] == '+' || copy[i] == '-')) ++i;
    if (!digits()) i = mark;
  }
  return i >= copy.size();
}

int16_t ReadQuantity(std::string_view text, bool* clamped) {
  int32_t v = 0;
  bool over = false;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > kMaxQuantity) {
      v = kMaxQuantity;
      over = true;
    }
  }
  if (clamped) *clamped = over;
  return int16_t(v);
}

InvoiceEditor::InvoiceEditor(data::DataSession& s, bool adding)
    : s_(s), adding_(adding), tmpFaktura_(s.faktura()) {}

void InvoiceEditor::Open() {
  data::FakturaRec& f = s_.faktura();
  if (adding_) f.set_fDatum(common::AddDays(f.tDatum(), s_.info().betvillkor()));
  fields_ = FieldsOfInvoice(f, s_.info());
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

InvoiceEditor::Edit InvoiceEditor::SetEditText(int row, int col, std::string_view text) {
  if (row < 1 || row > kItemLines || col < kColText || col > kColTotal) return Edit::kStored;
  data::FakturaRec& f = s_.faktura();
  const data::FakturaRec before = f;
  try {
    data::FakturaSumRec line = f.fsum(row);
    switch (col) {
      case kColText:
        line.set_txt(text);
        break;
      case kColQuantity:
        line.set_nn(ReadQuantity(text, &quantity_clamped_));
        break;
      case kColPrice:
        line.set_aprice(ReadAmount(text));
        break;
      default:
        line.set_totprice(ReadAmount(text));
        break;
    }
    f.set_fsum(row, line);
    if (col != kColQuantity && col != kColPrice) return Edit::kStored;
    RecalcInvoice(f, s_.info(), row, fields_);
    return Edit::kRecalculated;
  } catch (const data::FloatOverflowError&) {
    f = before;
    return Edit::kTooLarge;
  }
}

void InvoiceEditor::DateLeft() {
  data::FakturaRec& f = s_.faktura();
  f.set_tDatum(Cut(fields_.fakturadatum, kDateLength));
  f.set_fDatum(common::AddDays(f.tDatum(), s_.info().betvillkor()));
  fields_.forfallodag = f.fDatum();
}

InvoiceEditor::Edit InvoiceEditor::AmountLeft() {
  data::FakturaRec& f = s_.faktura();
  const data::FakturaRec before = f;
  try {
    RecalcInvoice(f, s_.info(), 0, fields_);
    return Edit::kRecalculated;
  } catch (const data::FloatOverflowError&) {
    f = before;
    return Edit::kTooLarge;
  }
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
  data::KundAdd(s_, true, added);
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
  refusal_.clear();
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
    StoreInvoice(trial, info, fields);
  } catch (const data::FloatOverflowError&) {
    refusal_ = kAmountTooLargeText;
    return Ok::kTooLarge;
  }
  if (!LookUpCustomer(customer_name)) return Ok::kNoCustomer;
  StoreInvoice(s_.faktura(), s_.info(), fields_);
  return Ok::kAccepted;
}

void InvoiceEditor::Cancel() {
  s_.faktura() = tmpFaktura_;
  data::UndoInvoicePaid(s_);
  engine::IsamClearStatus();
}

}  // namespace kv::invoicing
