#include "core/invoicing/customer_editing.h"

#include "core/common/date_text.h"
#include "core/data/engine_calls.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"

namespace kv::invoicing {

namespace {

constexpr size_t kNameLength = 30;

}  // namespace

CustomerFields FieldsOfCustomer(const data::KundRec& rec) {
  CustomerFields f;
  f.nummer = rec.KundNr();
  f.klubb = rec.Company();
  f.kontakt = rec.referens();
  data::TAdress a = rec.adress();
  f.adress1 = a.line(1);
  f.adress2 = a.line(2);
  f.adress3 = a.line(3);
  f.postgiro = rec.egetPg();
  f.bankgiro = rec.egetBG();
  f.momsreg = rec.momsreg();
  f.kredit = common::ZeroPadReal(rec.kredit(), 0);
  f.debet = common::ZeroPadReal(rec.debet(), 0);
  f.betalda = common::RightInt(rec.nfakturorb(), 0);
  f.obetalda = common::RightInt(rec.nfakturoro(), 0);
  return f;
}

std::string NameInCapitals(std::string_view name) {
  return common::UpCaseText(data::LegacyTextToAnsi(std::string(name.substr(0, kNameLength))));
}

bool CustomerNamesInCapitals(engine::FileBlock* fb, int32_t except, std::set<std::string>* names) {
  const int32_t n = data::FileLen(fb) - 1;
  for (int32_t r = 1; r <= n; ++r) {
    if (r == except) continue;
    data::KundRec k;
    data::GetRec(fb, r, k);
    if (!engine::IsamSucceeded()) return false;
    if (k.DataStatus() == 0) names->insert(NameInCapitals(k.Company()));
  }
  return true;
}

std::string DuplicateCustomerText(std::string_view name) {
  return "kunden finns redan registrerad. \"" + std::string(name) + "\" M\xe5ste vara unik.";
}

const char* const kNoNameText = "kunden saknar namn: skriv kundens namn";

bool NameIsEmpty(std::string_view name) {
  return name.find_first_not_of(' ') == std::string_view::npos;
}

CustomerEditor::CustomerEditor(data::DataSession& s, bool adding)
    : s_(s), adding_(adding), tmpKund_(s.kund()), opened_(FieldsOfCustomer(s.kund())) {}

bool CustomerEditor::Changed(const CustomerFields& typed) const {
  const CustomerFields& a = typed;
  const CustomerFields& b = opened_;
  return a.nummer != b.nummer || a.klubb != b.klubb || a.kontakt != b.kontakt ||
         a.postgiro != b.postgiro || a.bankgiro != b.bankgiro || a.momsreg != b.momsreg ||
         !(s_.kund().adress() == tmpKund_.adress());
}

bool CustomerEditor::Accept(const CustomerFields& typed) {
  refusal_.clear();
  if (NameIsEmpty(typed.klubb)) {
    refusal_ = kNoNameText;
    return false;
  }
  const std::string as_stored = typed.klubb.substr(0, kNameLength);
  const std::string upper = common::UpCaseText(as_stored);
  engine::FileBlock* fb = s_.kund_file();
  if (s_.state().kundOpen && fb) {
    // The name is the customer's key: a second customer of the same name
    // could never be told apart from the first when invoices look it up.
    // The customer being changed is left out: its own name is no clash.
    std::set<std::string> names;
    const bool read = CustomerNamesInCapitals(fb, adding_ ? 0 : s_.state().curKund, &names);
    engine::IsamClearStatus();
    if (!read) {
      refusal_ = "kundfilen kan inte l\xe4sas: kunden sparas inte";
      return false;
    }
    if (names.count(NameInCapitals(as_stored))) {
      refusal_ = DuplicateCustomerText(upper);
      return false;
    }
  }
  data::KundRec& k = s_.kund();
  k.set_Company(as_stored);
  k.set_egetPg(typed.postgiro);
  k.set_egetBG(typed.bankgiro);
  k.set_referens(typed.kontakt);
  k.set_momsreg(typed.momsreg);
  k.set_KundNr(typed.nummer);
  return true;
}

void CustomerEditor::SetAddress(const data::TAdress& address) {
  s_.kund().set_adress(address);
}

void CustomerEditor::Cancel() {
  s_.kund() = tmpKund_;
}

}  // namespace kv::invoicing
