#include "core/registers/overdue_pick.h"

#include <string>

#include "core/data/register_ops.h"
#include "core/registers/customer_invoice_pick.h"
#include "core/registers/overdue_printout.h"

namespace kv::registers {

allStrng OverduePickLine(const invoicing::OverdueInvoice& entry) {
  std::string s;
  AppendCut(s, entry.fnr + " ", 17);
  AppendCut(s, entry.due, 28);
  AppendCut(s, " ", 29);
  AppendCut(s, entry.customer, 59);
  if (entry.reminders > 0) s += "  " + ReminderCountText(entry.reminders);
  return allStrng(s);
}

TOverduePick::TOverduePick(data::DataSession& session, const invoicing::OverdueList& list,
                           QWidget* owner, std::string_view caption)
    : TEPick(owner, caption, 0, true, false), s_(session), list_(list) {
  Execute();
}

allStrng TOverduePick::FormPickStr() {
  return next_ > 0 ? OverduePickLine(list_.overdue[next_ - 1]) : allStrng();
}

void TOverduePick::FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc,
                              bool& Exst, bool& FileEnd) {
  if (FixtRtn == data::ClearRtn) {
    next_ = 0;
    Exst = FileEnd = false;
    return;
  }
  if (FixtRtn != data::NextRtn) {
    data::FaktSelect(s_, FixtRtn, sStri.view().substr(0, 30), Rc, Exst, FileEnd);
    return;
  }
  // The lines come from the list, which read every invoice already; the
  // picked ones are read again when they are printed.
  FileEnd = next_ >= list_.overdue.size();
  Exst = !FileEnd;
  if (FileEnd) return;
  Rc = -list_.overdue[next_++].rec;
}

}  // namespace kv::registers
