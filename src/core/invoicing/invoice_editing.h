// What the invoice dialog does with the working records, without a window:
// opening an invoice (its due date, the customer list, its customer), the
// texts of the item grid and what an edited cell stores, leaving the date
// and amount fields, the paid box, OK (the number check, the customer
// look-up that offers to add a missing customer, the storing of the fields)
// and Cancel. The window shows the texts this editor hands out and passes
// back what the user typed; every text is Windows-1252.
//
// An amount too large for a six-byte real is never half stored: an edit or a
// recalculation that overflows leaves the invoice record as it was before
// and is answered with `Edit::kTooLarge`. A text that is not a number is
// never stored as one: the amount keeps the value it had, and the window is
// told so that it can say what is wrong. Numbers are read as
// common/number_text.h reads every number field.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/records.h"
#include "core/invoicing/invoice_arithmetic.h"

namespace kv::invoicing {

constexpr int kItemLines = 13;   // grid rows 1..13 are item lines 1..13
constexpr int kGridColumns = 5;  // row number, text, quantity, price, total
constexpr int kColText = 1;
constexpr int kColQuantity = 2;
constexpr int kColPrice = 3;
constexpr int kColTotal = 4;
// The stored invoice number (and its key) and the stored customer name.
constexpr int kInvoiceNumberLength = 16;
constexpr int kCustomerNameLength = 30;

// The shown name of a customer without one.
constexpr const char* kEmptyNameShown = "__";
// Shown when an amount cannot be stored: "Beloppet är för stort för att kunna lagras".
extern const char* const kAmountTooLargeText;

// "fakturanumret finns redan registrerad. "NR" Måste vara unik."
std::string DuplicateInvoiceText(std::string_view number);
// "Kunden "NAME" saknas." CR LF "Addera till registret"
std::string MissingCustomerQuestion(std::string_view name);

// "FIELD: "TEXT" är inget belopp. Skriv kronor med decimalkomma, t.ex. 3 450,00
// eller -12,50." (the example's thousands kept together by a no-break space)
std::string NotAnAmountText(std::string_view field, std::string_view text);
// "Antal: "TEXT" är inget antal. Skriv ett heltal, t.ex. 12 eller -1."
std::string NotAQuantityText(std::string_view text);
// A decimal quantity: the invoice file holds whole quantities only.
extern const char* const kQuantityNotWholeText;
// A quantity beyond what a line holds (-32767..32767).
extern const char* const kQuantityTooLargeText;
// ""TEXT" är inget datum: skriv åååå-mm-dd, åren 1900-2099"
std::string NotADateText(std::string_view text);

// A quantity as typed: a whole number of -32767..32767 (read as every number
// field is read, so "1 200" and "12,00" are quantities). Otherwise nothing,
// and `refusal` (when given) says why.
std::optional<int16_t> ReadQuantity(std::string_view text, std::string* refusal = nullptr);

// One entry of the customer list: the name shown (read conversion applied,
// "__" for an empty name), the key text as stored and the record number.
struct CustomerChoice {
  std::string shown;
  std::string key;
  int32_t rec = 0;
};

class InvoiceEditor {
 public:
  enum class Edit { kStored, kRecalculated, kTooLarge, kNotANumber };
  enum class Ok { kAccepted, kDuplicateNumber, kTooLarge, kNoCustomer, kBadField };
  // The field a refusal is about.
  enum class Field { kNone, kDatum, kFdatum, kFrakt, kForsakr, kFaktavg, kKund };

  // Takes the copy that Cancel puts back. `adding`: a new invoice.
  InvoiceEditor(data::DataSession& s, bool adding);

  // The dialog's creation: a new invoice's due date from the company's
  // payment days, the customer list walked in key order, the invoice's
  // customer loaded, the fields shown from the stored amounts (nothing is
  // recalculated).
  void Open();

  bool adding() const { return adding_; }
  // The texts of the dialog's fields; the window keeps them in step with
  // what is typed before calling the operations below.
  InvoiceFields& fields() { return fields_; }
  // The session the editor works on.
  data::DataSession& session() { return s_; }
  const std::vector<CustomerChoice>& customers() const { return customers_; }
  // The name the customer box shows on opening (empty without a customer).
  const std::string& customer_shown() const { return customer_shown_; }

  // The text of grid cell (row, col): the header row, the row number, the
  // line's text, quantity, unit price and total. The cell editor starts with
  // the same text (empty for row 0 and column 0).
  std::string CellText(int row, int col) const;
  std::string EditText(int row, int col) const;
  // A cell's text when its editor is left or Enter is pressed, never
  // keystroke by keystroke: column 1 stores the line text, 2 the quantity
  // and 3 the unit price (both recalculate the line and the sums), 4 the
  // total, to the öre (no recalculation); on a new invoice whose lines come to
  // below zero the default freight is cleared (a credit invoice takes none,
  // ClearDefaultFreightOfCredit). A quantity, price or total that
  // cannot be read stores nothing and answers kNotANumber, with `refusal()`
  // naming the field and what it takes.
  Edit SetCell(int row, int col, std::string_view text);
  // The refusal SetCell would give `text` in (row, col), without storing
  // anything; empty when the text can be stored.
  std::string CellRefusal(int row, int col, std::string_view text) const;
  // True once after SetCell cleared a new credit invoice's default freight,
  // so that the freight field shows it.
  bool TakeFreightCleared() { return std::exchange(freight_cleared_, false); }

  // Leaving the invoice date: the due date follows from the company's
  // current payment days. False, and nothing changed, when the date is not
  // a real date of 1900..2099 (`refusal()` says so).
  bool DateLeft();
  // Leaving freight, insurance or fee (`field`): kNotANumber, with
  // `refusal()`, when its text cannot be read; otherwise the sums are
  // recalculated when the invoice's amounts were changed (an invoice opened
  // from the file is shown as stored until then), the other two fields read
  // as far as they can be.
  Edit AmountLeft(Field field);
  // After the invoice date was left: once per dialog, the information that
  // the date lies outside the financial year in which most of the year's
  // other invoices lie (the year the SIE export declares, sie_export.h);
  // "" otherwise (Windows-1252).
  std::string YearWarning();
  // True when anything was changed since the dialog opened: a cell, a field
  // (as the window last handed them over), the paid box or the customer
  // name typed in `customer_name`.
  bool Changed(std::string_view customer_name) const;
  // The paid box: booked at once for an invoice on disk.
  void PaidClicked(bool paid);

  // OK: refuses a date that is not a real date, an amount field that is not
  // a number, an empty customer name (kBadField, with `refused_field()`), a
  // number that is taken and
  // amounts that cannot be stored, then looks the customer up by
  // `customer_name` (asking to add a missing one); on acceptance the fields
  // are stored into the working records.
  Ok Accept(std::string_view customer_name);
  // Cancel: the working invoice as it was, and a booked paid state undone.
  void Cancel();

  // The text the window shows for the last refusal of Accept.
  const std::string& refusal() const { return refusal_; }
  Field refused_field() const { return refused_field_; }

 private:
  // Looks the customer up; adds a missing one when the user agrees.
  bool LookUpCustomer(std::string_view name);
  void LoadCustomers();
  bool NumberTaken(std::string_view number);
  // The first of the date and amount fields that cannot be stored, with its
  // refusal; kNone when all can.
  Field BadField();
  // The same for the amount fields alone.
  Field BadAmountField();
  // The refusal of amount field `field`'s text; empty when it reads.
  std::string AmountRefusal(Field field) const;

  data::DataSession& s_;
  bool adding_;
  data::FakturaRec tmpFaktura_;
  InvoiceFields fields_;
  // As the dialog opened: the record and its fields, to tell a change.
  data::FakturaRec opened_;
  InvoiceFields opened_fields_;
  // The amounts were touched: the sums are recalculated from then on.
  bool amounts_changed_;
  bool freight_cleared_ = false;
  std::vector<CustomerChoice> customers_;
  std::string customer_shown_;
  std::string refusal_;
  Field refused_field_ = Field::kNone;
  bool year_warned_ = false;
  // The financial year of the file's other invoices (-1: not yet read) and
  // the month it begins in.
  int file_year_ = -1;
  int first_month_ = 1;
};

// What an invoice has received from the bank's files (the payments
// register, core/payments, which sets the source at the program's start:
// invoicing is below payments).
struct InvoicePayment {
  std::string date;  // yyyy-mm-dd
  int64_t ore = 0;
};
using InvoicePaymentsSource = std::function<std::vector<InvoicePayment>(
    data::DataSession& s, int year, std::string_view fnr)>;
void SetInvoicePaymentsSource(InvoicePaymentsSource source);
// The payments of invoice `fnr` of year `year`; none without a source.
std::vector<InvoicePayment> PaymentsOfInvoice(data::DataSession& s, int year, std::string_view fnr);
// The dialog's line under the sums (Windows-1252): "Inbetalt 500,00 kr
// (2027-01-04), återstår 750,00 kr", each payment in turn, the rest never
// below 0; "" when there are none.
std::string PaymentsLine(const std::vector<InvoicePayment>& payments, double total);

}  // namespace kv::invoicing
