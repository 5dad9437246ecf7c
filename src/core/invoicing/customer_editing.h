// What the customer dialog does with the working customer record, without a
// window: the texts its fields show, the check that a name is not taken, the
// storing of the typed fields at OK and the restoring of the saved copy at
// Cancel. Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/data/company_files.h"
#include "core/data/records.h"

namespace kv::invoicing {

// The texts of the customer dialog's fields.
struct CustomerFields {
  std::string nummer;    // KundNr
  std::string klubb;     // Company
  std::string kontakt;   // referens
  std::string adress1;   // address line 1, read-only
  std::string adress2;   // address line 2, read-only
  std::string adress3;   // address line 3 (postcode and town), read-only
  std::string postgiro;  // egetPg
  std::string bankgiro;  // egetBG
  std::string momsreg;   // momsreg
  std::string kredit;    // whole kronor, read-only
  std::string debet;     // whole kronor, read-only
  std::string betalda;   // number of paid invoices, read-only
  std::string obetalda;  // number of unpaid invoices, read-only
};

CustomerFields FieldsOfCustomer(const data::KundRec& rec);

// "kunden finns redan registrerad. "NAME" Måste vara unik."
std::string DuplicateCustomerText(std::string_view name);
// The names of the customers in use in the customer file `fb`, each as the
// program shows it (old OEM text read as the program reads it) and in
// capitals (UpCaseText, å, ä and ö too), leaving out record `except` (0:
// none). Read from the records, not the key, so that a name stored in other
// capitals is found. False, with the engine status failed, when a record
// could not be read.
bool CustomerNamesInCapitals(engine::FileBlock* fb, int32_t except, std::set<std::string>* names);
// The name of a customer as CustomerNamesInCapitals holds it.
std::string NameInCapitals(std::string_view name);
// "kunden saknar namn: skriv kundens namn"
extern const char* const kNoNameText;
// True for a name of nothing but blanks: no customer could be found by it.
bool NameIsEmpty(std::string_view name);

class CustomerEditor {
 public:
  // Takes the copy that Cancel puts back. `adding`: a new customer.
  CustomerEditor(data::DataSession& s, bool adding);

  bool adding() const { return adding_; }
  CustomerFields Fields() const { return FieldsOfCustomer(s_.kund()); }

  // OK: an empty name, and the name of another customer of the file in any
  // capitals (CustomerNamesInCapitals), are refused (the refusal text names
  // the name in capitals); otherwise the typed fields are written into the working
  // KundRec, each cut to its stored width.
  bool Accept(const CustomerFields& typed);
  // True when the typed fields or the address differ from the customer as
  // the dialog opened.
  bool Changed(const CustomerFields& typed) const;
  const std::string& refusal() const { return refusal_; }

  // The address dialog's result goes into the working record at once.
  void SetAddress(const data::TAdress& address);
  data::TAdress Address() const { return s_.kund().adress(); }

  // Cancel: the working KundRec as it was, the address included.
  void Cancel();

 private:
  data::DataSession& s_;
  bool adding_;
  data::KundRec tmpKund_;
  CustomerFields opened_;
  std::string refusal_;
};

}  // namespace kv::invoicing
