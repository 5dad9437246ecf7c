// The pick list of the reminders: the overdue invoices of the open year
// (invoicing/overdue.h), by due date, every line preselected. Constructing
// one loads it and runs its window; the caller reads the choice through
// OkExec, Antal and GetPickData, as with the invoice pick list, each chosen
// invoice then in the session's working records with its customer.
//
// Line: fnr + " " (17), then + due date (28), then + " " (29), then + Company
// of the invoice's customer (59), then + "  påminnelse n" once reminders were
// printed for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/data/company_files.h"
#include "core/invoicing/overdue.h"
#include "core/registers/pick_list.h"

namespace kv::registers {

// The pick line of an overdue invoice.
allStrng OverduePickLine(const invoicing::OverdueInvoice& entry);

class TOverduePick : public TEPick {
 public:
  // Lists `list.overdue` and runs the window.
  TOverduePick(data::DataSession& session, const invoicing::OverdueList& list, QWidget* owner,
               std::string_view caption);
  allStrng FormPickStr() override;
  // ClearRtn and NextRtn walk the overdue invoices (each read into the
  // working records, its record number handed back negative: preselected);
  // every other verb is the invoice file's.
  void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                  bool& FileEnd) override;

 private:
  data::DataSession& s_;
  const invoicing::OverdueList& list_;
  size_t next_ = 0;
};

}  // namespace kv::registers
