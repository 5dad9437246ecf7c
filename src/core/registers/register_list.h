// The register list: what every register window does without knowing its
// records. A concrete register supplies the display line, the record
// iteration, the storage operations, the limit check and the edit dialog by
// overriding the virtual operations below (declared in their fixed slot
// order); this class keeps the lines of the list sorted by their text, each
// with the record number of its record (`Ttherec`), and runs the flows around
// them: loading the list through the verbs, adding and changing a record
// around the edit dialog, deleting the selected records, and printing them.
// No Qt: the register window (register_form.h) is a thin view over it.
//
// Invariants the flows keep:
//   L1. The lines are in the order of `LineLess`, equal texts in the order
//       they were added, so the list shows the records alphabetically by line.
//   L2. Every line names a record that was stored when the line was made:
//       an add whose store failed adds no line, a change whose store failed
//       keeps the old line, a delete that failed keeps its line (deselected).
//   L3. The current index is -1 or a line of the list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/counted_string.h"
#include "core/common/strings.h"
#include "core/data/company_files.h"

namespace kv::registers {

using data::FixtRtnTypes;

// The record number attached to a line of the list.
struct Ttherec {
  // `Init`(Arec).
  explicit Ttherec(int32_t Arec) : rec(Arec) {}
  int32_t rec;
};

// One line of the list: its display text (Windows-1252, at most 255
// characters), its record and whether it is selected.
struct RegLine {
  allStrng text;
  Ttherec therec;
  bool selected = false;
};

// The order of the lines: letters without regard to case, the Swedish letters
// Å, Ä and Ö after Z in that order, other characters by their Windows-1252
// value; texts equal so far are ordered by their bytes.
bool LineLess(std::string_view a, std::string_view b);

// The status texts of the register window (Windows-1252).
inline constexpr const char* kRegisterFullText =
    "maxantalet uppn\xE5tt kan ej addera registerpost!";

// Where the default print operations send their lines: the program's print
// engine (register_print.h) unless another is put in place.
class RegisterPrinter {
 public:
  virtual ~RegisterPrinter() = default;
  // Opens a print job with the title for the window `owner`; false when no
  // job could be opened.
  virtual bool Open(const std::string& title, void* owner) = 0;
  // Shows that line i of n is being printed.
  virtual void Progress(int i, int n) = 0;
  // Prints one line of text at character column `column`.
  virtual void WriteLine(int column, const std::string& text) = 0;
  // Closes the job with its footer; called also after a refused Open, when it
  // does nothing.
  virtual void Close() = 0;
};
RegisterPrinter* CurrentRegisterPrinter();
// Puts `printer` in place; none puts the program's back.
void SetRegisterPrinter(RegisterPrinter* printer);

class TERegList {
 public:
  TERegList() = default;
  TERegList(const TERegList&) = delete;
  TERegList& operator=(const TERegList&) = delete;
  virtual ~TERegList() = default;

  // ---- The virtual operations, in their slot order ----

  // Adds a new record (kNew) or changes the first selected one (kExisting).
  virtual void EditEntry(data::RecordEdit edit);
  // Deletes every selected record once the user said Yes to "Radera
  // <DeleteName>?" (several: "Radera <DeleteCountName>?"; No is the
  // default): 2 when none was deleted, else 1 or 0 for the outcome of the
  // last deletion.
  virtual int EraseEntry();
  // The display line of the record in the buffer.
  virtual allStrng FormRegStr() = 0;
  // True when the register is full and nothing may be added. The default
  // answers full, so a register that does not say otherwise adds nothing.
  virtual bool CheckBeforeAdding() { return true; }
  // Opens a print job titled `PrintTitle()` on the current register printer.
  virtual bool StartPrint();
  // Closes the print job.
  virtual void StopPrint();
  // The printed line of the record in the buffer; the display line.
  virtual allStrng FormPrintStr() { return FormRegStr(); }
  // Prints the record in the buffer, line i of n, at column 5.
  virtual void DoThePrint(int i, int n);
  // Called with the record to delete in the buffer; false keeps it.
  virtual bool CheckBeforeDeleting() { return true; }
  // What the question before deleting names (Windows-1252): the record in the
  // buffer ("faktura 1007"), by default its line up to the padding dots.
  virtual std::string DeleteName();
  // Several selected lines: their count and what they are ("3 fakturor").
  virtual std::string DeleteCountName(int n);
  // Runs the edit dialog: DoTheDialogJob1(edit, rec), the dialog, then
  // DoTheDialogJob2(edit, ix, its result, rec). ix is the line being changed
  // (-1 when adding), rec its record.
  virtual void DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) = 0;
  // Iteration and lookup: Exst tells that record Rc was read into the buffer
  // and is in use, FileEnd that the iteration passed the last key.
  virtual void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                          bool& FileEnd) = 0;
  // Writes the buffer to record dRec.
  virtual void PutRecSelect(int32_t dRec) = 0;
  // kNew: stores the buffer as a new record (its number in dRec); kExisting:
  // writes it back to record dRec. Then adds its keys.
  virtual void AddRecSelect(data::RecordEdit edit, int32_t& dRec) = 0;
  // Removes the keys of record dRec, and with kKeysAndRecord the record.
  virtual void DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                            data::Removal removal) = 0;

  // ---- The window's side; the defaults do nothing but remember ----

  // The status text (Windows-1252).
  virtual void ShowStatusText(const std::string& text) { status_text_ = text; }
  // The lines or the selection changed: show them again.
  virtual void Repaint() {}
  // The hourglass while the list loads.
  virtual void BeginWait() {}
  virtual void EndWait() {}
  // The title of a print job: the main window's caption + ": " + this one's.
  virtual std::string PrintTitle() { return "register"; }
  // The window that owns a print job.
  virtual void* PrintOwner() { return nullptr; }
  // True when the last storage operation succeeded (the engine status).
  virtual bool StoreSucceeded();

  // ---- The flows for the concrete DoTheDialog ----

  // Before the dialog: a change removes the record's keys (the record stays).
  void DoTheDialogJob1(data::RecordEdit edit, int32_t rec);
  // After the dialog with its result ret (IDOK = 1): stores the buffer and
  // puts its line in the list (see the header comment, L2).
  void DoTheDialogJob2(data::RecordEdit edit, int ix, int ret, int32_t& rec);

  // ---- The list ----

  // Loads every record the verbs give, skipping records not in use.
  void LoadList();
  // Prints the selected lines.
  void PrintSelected();
  // The click in the list: the number of lines and of selected lines.
  void ShowCounts();
  // Shows the message line when it changed since it was last shown.
  void ShowMessageLine();

  // Several lines may be selected (set at creation).
  bool multi() const { return multi_; }
  void set_multi(bool multi) { multi_ = multi; }

  int LineCount() const { return int(lines_.size()); }
  const RegLine& Line(int i) const { return lines_[size_t(i)]; }
  const std::vector<RegLine>& Lines() const { return lines_; }
  // Inserts a line in its sorted place and returns its index.
  int AddLine(std::string_view text, int32_t rec);
  void DeleteLine(int i);
  void ClearLines();
  bool Selected(int i) const { return lines_[size_t(i)].selected; }
  void SetSelected(int i, bool selected);
  int SelectedCount() const;
  // The first selected line, or the current line when only one may be
  // selected; -1 when there is none.
  int ChosenLine() const;
  int CurrentIndex() const { return current_; }
  void SetCurrentIndex(int i);
  const std::string& StatusText() const { return status_text_; }

 private:
  // The question before deleting the selected records; true for Yes.
  bool ConfirmErase();

  bool multi_ = true;
  std::vector<RegLine> lines_;
  int current_ = -1;
  std::string status_text_;
};

}  // namespace kv::registers
