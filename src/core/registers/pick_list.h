// Pick lists: the choice of records that reports work on (address labels,
// the customer list, the invoices of chosen customers, chosen invoices). A
// pick list loads the lines of a register through the register verbs, lets
// the user choose among them in a window, and afterwards hands the chosen
// records to its caller one by one, in the register's key order.
//
// `TEPick` is the plain logic, without Qt; a concrete pick list supplies the
// line text (`FormPickStr`) and the iteration (`FixtSelect`). The window is
// reached through `PickWindow`: the program's is the pick window of
// pick_form.h, tests put their own in place.
//
// Use:
//   TKundPick pick(session, main_window, "V\xE4lj kund(er)", 0, true);
//   if (pick.OkExec())
//     for (int i = 0; i < pick.Antal(); ++i)
//       if (pick.GetPickData(i) >= 0) ... work on the record in the buffer ...
//
// Invariants:
//   P1. The items are in loading order (the register's key order); choosing
//       only removes items, it never reorders them.
//   P2. Only records in use (Exst) that pass `doTheFilter` become items.
//   P3. Line i of the window is item i; the choice is read back by line
//       position, so items with equal texts are kept or dropped each on its
//       own selection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/counted_string.h"
#include "core/common/strings.h"
#include "core/data/company_files.h"

// The owning window; only pointers to it pass through the plain logic.
class QWidget;

namespace kv::registers {

using data::FixtRtnTypes;

// One line of a pick list: its text (Windows-1252, at most 255 characters)
// and its record.
struct PickItem {
  allStrng text;
  int32_t rec = 0;
};

// What the pick window is asked to show.
struct PickWindowRequest {
  QWidget* owner = nullptr;  // the owning window
  std::string caption;       // Windows-1252
  bool multi = false;        // several lines may be chosen
  bool sort = false;         // handed to the list; the lines keep their order
  std::vector<std::string> lines;
  std::vector<bool> preselected;  // one per line
};

// The window that lets the user choose: shows the lines, runs modally and
// answers whether it closed with OK, with the selection of every line.
class PickWindow {
 public:
  virtual ~PickWindow() = default;
  // True for OK; `selected` then holds one flag per line.
  virtual bool Run(const PickWindowRequest& request, std::vector<bool>& selected) = 0;
  // The hourglass while a pick list loads.
  virtual void BeginWait() {}
  virtual void EndWait() {}
};
// The program's pick window, which the windows put in place at start
// (UseQtPickWindow, pick_form.h). Until then none is, and a pick list
// chooses nothing.
void SetProgramPickWindow(PickWindow* window);
// The pick window in use: the program's unless another was put in place.
PickWindow* CurrentPickWindow();
// Puts `window` in place; none puts the program's back.
void SetPickWindow(PickWindow* window);

// The status text of the pick window: the number of selected lines
// right-aligned in 3 characters (nothing when none is selected), then " [",
// the number of lines right-aligned in 3 characters, and "]".
std::string PickStatusText(int selected, int lines);

// The Windows-1252 texts of the pick window.
inline constexpr const char* kPickAllText = "&Alla";
inline constexpr const char* kPickNoneText = "&Ingen";
inline constexpr const char* kPickAllHint = "v\xE4ljer alla respektive ingen";
inline constexpr const char* kPickCancelText = "Avbryt";
inline constexpr const char* kPickCancelHint = "avbryt utan att forts\xE4tta";

class TEPick {
 public:
  // `Init`: stores the arguments; nothing is loaded until `Execute`. The
  // concrete pick lists of the program run `Execute` at the end of their
  // constructors, so that constructing one loads it and runs its window.
  TEPick(QWidget* owner, std::string_view caption, int32_t param, bool multi, bool sorted);
  TEPick(const TEPick&) = delete;
  TEPick& operator=(const TEPick&) = delete;
  virtual ~TEPick() = default;

  // Loads the items and runs the window: InitTheListData, then PickDlg.
  void Execute();

  // ---- The virtual operations, in their slot order ----

  // The index of the first item with record number rec; -1 when none.
  virtual int CheckPickItem(int32_t rec) const;
  // For 0 <= ix < Antal: reads item ix's record into the register's buffer
  // (FixtSelect RcRtn) and returns its number; -1 when ix is out of range or
  // the record can no longer be read.
  virtual int32_t GetPickData(int ix);
  // The index of the item of the record found by the exact key; -1 when the
  // key is not found or its record is not an item.
  virtual int CheckPickStr(std::string_view key);
  // Runs the window over the loaded items; on OK only the chosen items stay.
  // Without items no window is shown and OkExecute stays false.
  virtual void PickDlg();
  // Every loaded item was chosen.
  virtual bool Alla() const { return Antal() == nitems_; }
  // Whether the record in the buffer becomes an item; the default takes all.
  virtual bool doTheFilter() { return true; }
  // Loads the items through the verbs, in key order, skipping records not in
  // use.
  virtual void InitTheListData();
  // The line text of the record in the buffer.
  virtual allStrng FormPickStr() = 0;
  // Iteration and lookup, as in the register windows: Exst tells that record
  // Rc was read into the buffer and is in use, FileEnd that the iteration
  // passed the last key.
  virtual void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                          bool& FileEnd) = 0;

  // ---- Non-virtual ----

  // The window closed with OK and at least one item was chosen.
  bool OkExec() const { return OkExecute_ && Antal() > 0; }
  // The number of items now in the list (after the window: the chosen ones).
  int Antal() const { return int(eitems_.size()); }

  bool OkExecute() const { return OkExecute_; }
  bool multi() const { return multi_; }
  bool sort() const { return sort_; }
  const allStrng& xname() const { return xname_; }
  QWidget* owner() const { return owner_; }
  int32_t nitems() const { return nitems_; }
  int32_t param() const { return param_; }
  const std::vector<PickItem>& eitems() const { return eitems_; }

 private:
  bool OkExecute_ = false;
  bool multi_;
  bool sort_;
  allStrng xname_;
  QWidget* owner_;
  std::vector<PickItem> eitems_;
  int32_t nitems_ = 0;
  int32_t param_;
};

}  // namespace kv::registers
