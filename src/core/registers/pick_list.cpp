#include "core/registers/pick_list.h"

#include <cstdlib>

#include "core/common/date_text.h"

namespace kv::registers {

namespace {

// Without windows: the user chooses nothing.
class NoPickWindow final : public PickWindow {
 public:
  bool Run(const PickWindowRequest&, std::vector<bool>&) override { return false; }
};

PickWindow* g_pick_window = nullptr;
PickWindow* g_program_pick_window = nullptr;

}  // namespace

void SetProgramPickWindow(PickWindow* window) {
  g_program_pick_window = window;
}

PickWindow* CurrentPickWindow() {
  static NoPickWindow none;
  if (g_pick_window) return g_pick_window;
  return g_program_pick_window ? g_program_pick_window : &none;
}

void SetPickWindow(PickWindow* window) {
  g_pick_window = window;
}

std::string PickStatusText(int selected, int lines) {
  std::string s = selected > 0 ? common::RightInt(selected, 3) : std::string();
  return s + " [" + common::RightInt(lines, 3) + "]";
}

TEPick::TEPick(QWidget* owner, std::string_view caption, int32_t param, bool multi, bool sorted)
    : multi_(multi), sort_(sorted), xname_(caption), owner_(owner), param_(param) {}

void TEPick::Execute() {
  InitTheListData();
  PickDlg();
}

int TEPick::CheckPickItem(int32_t rec) const {
  for (size_t i = 0; i < eitems_.size(); ++i) {
    if (eitems_[i].rec == rec) return int(i);
  }
  return -1;
}

int32_t TEPick::GetPickData(int ix) {
  if (ix < 0 || ix >= Antal()) return -1;
  const PickItem& item = eitems_[size_t(ix)];
  int32_t rc = item.rec;
  bool exst = false;
  bool file_end = false;
  FixtSelect(data::RcRtn, IsamKeyStr(item.text.view().substr(0, IsamKeyStr::kCapacity)), rc, exst,
             file_end);
  return exst ? item.rec : -1;
}

int TEPick::CheckPickStr(std::string_view key) {
  int32_t rc = 0;
  bool exst = false;
  bool file_end = false;
  FixtSelect(data::FindRtn, IsamKeyStr(key.substr(0, IsamKeyStr::kCapacity)), rc, exst, file_end);
  return exst ? CheckPickItem(rc) : -1;
}

void TEPick::InitTheListData() {
  PickWindow* window = CurrentPickWindow();
  window->BeginWait();
  int32_t rc = 0;
  bool exst = false;
  bool file_end = false;
  FixtSelect(data::ClearRtn, IsamKeyStr(), rc, exst, file_end);
  FixtSelect(data::NextRtn, IsamKeyStr(), rc, exst, file_end);
  while (!file_end) {
    if (exst && doTheFilter()) {
      eitems_.push_back(PickItem{FormPickStr(), rc});
      ++nitems_;
    }
    FixtSelect(data::NextRtn, IsamKeyStr(), rc, exst, file_end);
  }
  window->EndWait();
}

void TEPick::PickDlg() {
  if (nitems_ <= 0 || eitems_.empty()) return;
  PickWindowRequest request;
  request.owner = owner_;
  request.caption = xname_.str();
  request.multi = multi_;
  request.sort = sort_;
  for (PickItem& item : eitems_) {
    bool pre = item.rec == param_;
    // A negative record number marks a line to preselect; the item keeps
    // the record's own number.
    if (item.rec < 0) {
      pre = true;
      item.rec = -item.rec;
    }
    request.lines.push_back(item.text.str());
    request.preselected.push_back(pre);
  }
  std::vector<bool> selected;
  OkExecute_ = CurrentPickWindow()->Run(request, selected);
  if (!OkExecute_) return;
  // Line i is item i: the unselected lines' items go, the rest keep their
  // loading order (P1, P3).
  std::vector<PickItem> chosen;
  for (size_t i = 0; i < eitems_.size(); ++i) {
    if (i < selected.size() && selected[i]) chosen.push_back(eitems_[i]);
  }
  eitems_ = std::move(chosen);
}

}  // namespace kv::registers
