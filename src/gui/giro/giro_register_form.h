// The giro register window: the register window over the giro file of a
// form kind, listing every form of the file (plusgiro and postgiro forms
// share a file, so each of those two registers lists both) and editing each
// in the dialog of the register's kind. `OpenGiroRegister` is what the main
// window's menu "xregister" calls.
#pragma once

#include <string>
#include <string_view>

#include "core/giro/giro_file.h"
#include "gui/giro/giro_dialogs.h"
#include "gui/registers/register_form.h"

class QWidget;

namespace kv::framework::giro {

class TEGiroRegForm : public registers::TERegFormDlg {
  Q_OBJECT
 public:
  // The store's file must be open; the list is loaded at once.
  TEGiroRegForm(QWidget* owner, Tgirotyp kind, GiroStore& store);

  Tgirotyp girokd;

  allStrng FormRegStr() override;
  bool CheckBeforeAdding() override;
  std::string DeleteName() override;
  std::string DeleteCountName(int n) override;
  void DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) override;
  void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                  bool& FileEnd) override;
  void PutRecSelect(int32_t dRec) override;
  void AddRecSelect(data::RecordEdit edit, int32_t& dRec) override;
  void DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                    data::Removal removal) override;

 private:
  GiroStore& store_;
};

// Opens the kind's giro file in `data_dir` and runs its register window
// modally; when the file cannot be opened or made the message line says "fel
// med girofilerna" and no window opens. The file is closed in every case.
// Returns whether the window was shown.
bool OpenGiroRegister(QWidget* owner, Tgirotyp kind, std::string_view data_dir,
                      GiroStore& store = Giro());

}  // namespace kv::framework::giro
