#include "core/registers/customer_invoice_pick.h"

#include <string>

#include "core/data/register_ops.h"

namespace kv::registers {

void AppendCut(std::string& s, std::string_view add, size_t total) {
  s.append(add);
  if (s.size() > total) s.resize(total);
}

allStrng KundPickLine(const data::KundRec& kund) {
  std::string s;
  AppendCut(s, kund.KundNr() + " ", 9);
  AppendCut(s, kund.Company(), 39);
  return allStrng(s);
}

allStrng FakturaPickLine(const data::FakturaRec& faktura, const data::KundRec& kund) {
  std::string s;
  AppendCut(s, faktura.fnr() + " ", 17);
  AppendCut(s, faktura.tDatum(), 27);
  AppendCut(s, " ", 28);
  AppendCut(s, kund.Company(), 58);
  return allStrng(s);
}

TKundPick::TKundPick(data::DataSession& session, QWidget* owner, std::string_view caption,
                     int32_t param, bool multi, bool sorted)
    : TEPick(owner, caption, param, multi, sorted), s_(session) {
  Execute();
}

allStrng TKundPick::FormPickStr() {
  return KundPickLine(s_.kund());
}

void TKundPick::FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                           bool& FileEnd) {
  data::KundSelect(s_, FixtRtn, sStri.view().substr(0, 30), Rc, Exst, FileEnd);
}

TFakturaPick::TFakturaPick(data::DataSession& session, QWidget* owner, std::string_view caption,
                           int32_t param, bool multi, bool sorted)
    : TEPick(owner, caption, param, multi, sorted), s_(session) {
  Execute();
}

allStrng TFakturaPick::FormPickStr() {
  return FakturaPickLine(s_.faktura(), s_.kund());
}

void TFakturaPick::FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc,
                              bool& Exst, bool& FileEnd) {
  data::FaktSelect(s_, FixtRtn, sStri.view().substr(0, 30), Rc, Exst, FileEnd);
}

}  // namespace kv::registers
