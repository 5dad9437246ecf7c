#include "core/registers/register_list.h"

#include <algorithm>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/engine/status.h"
#include "core/registers/register_print.h"

namespace kv::registers {

namespace {

RegisterPrinter* g_printer = nullptr;

// The weight of a character in the order of the lines (see LineLess).
int Weight(char c) {
  uint8_t b = uint8_t(c);
  if (b >= 'a' && b <= 'z') b = uint8_t(b - 'a' + 'A');
  switch (b) {
    case 0xC5:  // Å å
    case 0xE5:
      return 'Z' * 4 + 1;
    case 0xC4:  // Ä ä
    case 0xE4:
      return 'Z' * 4 + 2;
    case 0xD6:  // Ö ö
    case 0xF6:
      return 'Z' * 4 + 3;
    default:
      return b * 4;
  }
}

}  // namespace

bool LineLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int wa = Weight(a[i]), wb = Weight(b[i]);
    if (wa != wb) return wa < wb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

RegisterPrinter* CurrentRegisterPrinter() {
  return g_printer ? g_printer : &ProgramRegisterPrinter();
}

void SetRegisterPrinter(RegisterPrinter* printer) {
  g_printer = printer;
}

// ---- The flows ----

void TERegList::EditEntry(data::RecordEdit edit) {
  if (edit == data::RecordEdit::kNew) {
    if (CheckBeforeAdding()) {
      common::CurrentUserInteraction().Beep(440, 100);
      ShowStatusText(kRegisterFullText);
      return;
    }
    DoTheDialog(data::RecordEdit::kNew, -1, 0);
  } else {
    int ix = ChosenLine();
    if (ix >= 0) {
      int32_t rec = Line(ix).therec.rec;
      bool exst = false, file_end = false;
      FixtSelect(data::RcRtn, IsamKeyStr(Line(ix).text.view()), rec, exst, file_end);
      if (exst) DoTheDialog(data::RecordEdit::kExisting, ix, rec);
    }
  }
  Repaint();
  ShowMessageLine();
}

void TERegList::DoTheDialogJob1(data::RecordEdit edit, int32_t rec) {
  if (edit == data::RecordEdit::kExisting)
    DelRecSelect(data::RcRtn, IsamKeyStr(), rec, data::Removal::kKeysOnly);
}

void TERegList::DoTheDialogJob2(data::RecordEdit edit, int ix, int ret, int32_t& rec) {
  bool ok = ret == common::IDOK;
  bool stored = true;
  // A change is written back also when cancelled, so that the keys the
  // change removed are present again.
  if (edit == data::RecordEdit::kExisting || ok) {
    AddRecSelect(edit, rec);
    stored = StoreSucceeded();
  }
  // L2: a line only for a record that was stored.
  if (!ok || !stored) return;
  if (edit == data::RecordEdit::kExisting && ix >= 0 && ix < LineCount()) DeleteLine(ix);
  if (edit == data::RecordEdit::kNew) {
    for (RegLine& line : lines_) line.selected = false;
  }
  int i = AddLine(FormRegStr().view(), rec);
  lines_[size_t(i)].selected = true;
  current_ = i;
}

std::string TERegList::DeleteName() {
  std::string name(FormRegStr().view());
  size_t dots = name.find("..");
  if (dots != std::string::npos) name.resize(dots);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string TERegList::DeleteCountName(int n) {
  return std::to_string(n) + " poster";
}

bool TERegList::ConfirmErase() {
  const int n = SelectedCount();
  std::string what;
  if (n == 1) {
    int i = 0;
    while (!Selected(i)) ++i;
    int32_t rec = Line(i).therec.rec;
    bool exst = false, file_end = false;
    FixtSelect(data::RcRtn, IsamKeyStr(Line(i).text.view()), rec, exst, file_end);
    what = exst ? DeleteName() : std::string(Line(i).text.view());
  } else {
    what = DeleteCountName(n);
  }
  return common::AskDefaultNo("Radera " + what + "?");
}

int TERegList::EraseEntry() {
  int result = 2;
  if (SelectedCount() > 0 && ConfirmErase()) {
    for (int i = 0; i < LineCount(); ++i) {
      if (!Selected(i)) continue;
      int32_t rec = Line(i).therec.rec;
      bool exst = false, file_end = false;
      FixtSelect(data::RcRtn, IsamKeyStr(Line(i).text.view()), rec, exst, file_end);
      if (exst) exst = CheckBeforeDeleting();
      if (exst) {
        DelRecSelect(data::RcRtn, IsamKeyStr(), rec, data::Removal::kKeysAndRecord);
        bool ok = StoreSucceeded();
        result = ok ? 1 : 0;
        // L2: a record the engine could not delete keeps its line.
        if (!ok) lines_[size_t(i)].selected = false;
      } else {
        lines_[size_t(i)].selected = false;
      }
    }
    for (int i = LineCount() - 1; i >= 0; --i) {
      if (Selected(i)) DeleteLine(i);
    }
  }
  Repaint();
  ShowMessageLine();
  return result;
}

void TERegList::LoadList() {
  BeginWait();
  ClearLines();
  int32_t rc = 0;
  bool exst = false, file_end = false;
  FixtSelect(data::ClearRtn, IsamKeyStr(), rc, exst, file_end);
  FixtSelect(data::NextRtn, IsamKeyStr(), rc, exst, file_end);
  while (!file_end) {
    if (exst) lines_.push_back(RegLine{FormRegStr(), Ttherec(rc)});
    FixtSelect(data::NextRtn, IsamKeyStr(), rc, exst, file_end);
  }
  // L1: sorted once; records with equal lines stay in key order.
  std::stable_sort(lines_.begin(), lines_.end(), [](const RegLine& a, const RegLine& b) {
    return LineLess(a.text.view(), b.text.view());
  });
  ShowMessageLine();
  EndWait();
  Repaint();
}

// ---- Printing ----

void TERegList::PrintSelected() {
  if (SelectedCount() > 0) {
    if (StartPrint()) {
      int n = LineCount();
      for (int i = 0; i < n; ++i) {
        if (!Selected(i)) continue;
        int32_t rec = Line(i).therec.rec;
        bool exst = false, file_end = false;
        FixtSelect(data::RcRtn, IsamKeyStr(Line(i).text.view().substr(0, 30)), rec, exst, file_end);
        if (exst) DoThePrint(i + 1, n);
      }
    }
    StopPrint();
  }
  ShowMessageLine();
}

bool TERegList::StartPrint() {
  return CurrentRegisterPrinter()->Open(PrintTitle(), PrintOwner());
}

void TERegList::StopPrint() {
  CurrentRegisterPrinter()->Close();
}

void TERegList::DoThePrint(int i, int n) {
  allStrng s = FormPrintStr();
  RegisterPrinter* printer = CurrentRegisterPrinter();
  printer->Progress(i, n);
  printer->WriteLine(5, s.str());
}

// ---- Messages ----

void TERegList::ShowCounts() {
  ShowStatusText(common::RightInt(LineCount(), 4) + " [" + common::RightInt(SelectedCount(), 4) +
                 "]");
}

void TERegList::ShowMessageLine() {
  if (common::MyMsg() == common::LastMsg()) return;
  common::LastMsg() = common::MyMsg();
  ShowStatusText(common::MyMsg().str());
}

bool TERegList::StoreSucceeded() {
  return engine::IsamSucceeded();
}

// ---- The list ----

int TERegList::AddLine(std::string_view text, int32_t rec) {
  allStrng t(text);
  auto at = std::upper_bound(
      lines_.begin(), lines_.end(), t.view(),
      [](std::string_view v, const RegLine& line) { return LineLess(v, line.text.view()); });
  int i = int(at - lines_.begin());
  lines_.insert(at, RegLine{t, Ttherec(rec)});
  if (current_ >= i) ++current_;
  return i;
}

void TERegList::DeleteLine(int i) {
  if (i < 0 || i >= LineCount()) return;
  lines_.erase(lines_.begin() + i);
  // L3: the cursor stays on its line, or moves to the line that took the
  // deleted one's place (the new last line at the end).
  if (current_ > i) {
    --current_;
  } else if (current_ == i) {
    current_ = std::min(i, LineCount() - 1);
  }
}

void TERegList::ClearLines() {
  lines_.clear();
  current_ = -1;
}

void TERegList::SetSelected(int i, bool selected) {
  if (i >= 0 && i < LineCount()) lines_[size_t(i)].selected = selected;
}

int TERegList::SelectedCount() const {
  return int(std::count_if(lines_.begin(), lines_.end(),
                           [](const RegLine& line) { return line.selected; }));
}

int TERegList::ChosenLine() const {
  if (!multi_) return current_;
  for (int i = 0; i < LineCount(); ++i) {
    if (Selected(i)) return i;
  }
  return -1;
}

void TERegList::SetCurrentIndex(int i) {
  current_ = (i >= 0 && i < LineCount()) ? i : -1;
}

}  // namespace kv::registers
