/*
 * Serves the register window's record calls from a GiroStore. Reading, adding, storing and
 * deleting pass straight to the store; list rows and the delete question are built from whatever
 * record its buffer holds, and the form dialogs work on the same store. OpenGiroRegister brackets
 * the window's life with opening and closing the file.
 */
#include "gui/giro/giro_register_form.h"

#include "core/common/messages.h"

namespace kv::framework::giro {

TEGiroRegForm::TEGiroRegForm(QWidget* owner, Tgirotyp kind, GiroStore& store)
    : TERegFormDlg(owner, "giroregister"), girokd(kind), store_(store) {
  // Run from this constructor because virtual calls reach this class's overrides only once the
  // base is built, and those overrides need store_ bound.
  FormCreate();
}

allStrng TEGiroRegForm::FormRegStr() {
  return allStrng(GiroDisplayLine(store_.buffer()));
}

bool TEGiroRegForm::CheckBeforeAdding() {
  return store_.CheckBeforeAdding();
}

std::string TEGiroRegForm::DeleteName() {
  return "giroblankett till " + store_.buffer().Mottagare();
}

std::string TEGiroRegForm::DeleteCountName(int n) {
  return std::to_string(n) + " giroblanketter";
}

void TEGiroRegForm::DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) {
  // Other kinds leave before DoTheDialogJob1, so neither job runs for them.
  if (girokd != Tgirotyp::plusgiro && girokd != Tgirotyp::postgiro && girokd != Tgirotyp::bankgiro)
    return;
  DoTheDialogJob1(edit, rec);
  int ret = QDialog::Rejected;
  if (girokd == Tgirotyp::bankgiro) {
    TbankgiroDlg dlg(this, girokd, store_);
    ret = dlg.exec();
  } else if (girokd == Tgirotyp::postgiro) {
    TpostgiroDlg dlg(this, girokd, store_);
    ret = dlg.exec();
  } else {
    TplusgiroDlg dlg(this, girokd, store_);
    ret = dlg.exec();
  }
  // Runs after a cancelled dialog too; ret carries how it ended.
  DoTheDialogJob2(edit, ix, ret, rec);
}

void TEGiroRegForm::FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc,
                               bool& Exst, bool& FileEnd) {
  store_.FixtSelect(FixtRtn, sStri.view(), Rc, Exst, FileEnd);
}

void TEGiroRegForm::PutRecSelect(int32_t dRec) {
  store_.PutRecSelect(dRec);
}

void TEGiroRegForm::AddRecSelect(data::RecordEdit edit, int32_t& dRec) {
  store_.AddRecSelect(edit, dRec);
}

void TEGiroRegForm::DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                                 data::Removal removal) {
  store_.DelRecSelect(delRtn, sStri.view(), dRec, removal);
}

bool OpenGiroRegister(QWidget* owner, Tgirotyp kind, std::string_view data_dir, GiroStore& store) {
  bool shown = false;
  if (store.OpenGiroFile(data_dir, kind)) {
    TEGiroRegForm form(owner, kind, store);
    form.exec();
    shown = true;
  } else {
    common::MsgBox(common::kCodeMessageLine, "fel med girofilerna");
  }
  // Also reached after a failed open. The form, which refers to the store, is already destroyed
  // here.
  store.CloseGiroFile();
  return shown;
}

}  // namespace kv::framework::giro
