#include "gui/labels/label_register_form.h"

#include "core/common/messages.h"
#include "core/printing/labels.h"
#include "core/settings/settings_store.h"
#include "gui/labels/label_dialog.h"

namespace kv::framework {

namespace {
TEEtikettRegForm::DialogRunner& Runner() {
  static TEEtikettRegForm::DialogRunner runner;
  return runner;
}
}  // namespace

void TEEtikettRegForm::SetDialogRunner(DialogRunner runner) {
  Runner() = std::move(runner);
}

TEEtikettRegForm::TEEtikettRegForm(QWidget* owner, EtikettStore& store, printing::LabelSheet* sheet)
    : TERegFormDlg(owner, "etikettegister"), store_(store), sheet_(sheet) {
  FormCreate();
}

printing::LabelSheet& TEEtikettRegForm::sheet() {
  return sheet_ != nullptr ? *sheet_ : printing::Labels();
}

allStrng TEEtikettRegForm::FormRegStr() {
  return allStrng(EtikettDisplayLine(store_.buffer()));
}

bool TEEtikettRegForm::CheckBeforeAdding() {
  return store_.CheckBeforeAdding();
}

std::string TEEtikettRegForm::DeleteName() {
  return "etikett " + EtikettDisplayLine(store_.buffer());
}

std::string TEEtikettRegForm::DeleteCountName(int n) {
  return std::to_string(n) + " etiketter";
}

bool TEEtikettRegForm::StartPrint() {
  return store_.StartPrint(sheet(), PrintOwner());
}

void TEEtikettRegForm::StopPrint() {
  store_.StopPrint(sheet());
}

void TEEtikettRegForm::DoThePrint(int i, int n) {
  store_.DoThePrint(sheet(), i, n);
}

void TEEtikettRegForm::DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) {
  DoTheDialogJob1(edit, rec);
  int ret = QDialog::Rejected;
  if (Runner()) {
    ret = Runner()(*this);
  } else {
    TEtikettDlg dlg(this, store_, sheet_);
    ret = dlg.exec();
  }
  DoTheDialogJob2(edit, ix, ret, rec);
}

void TEEtikettRegForm::FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc,
                                  bool& Exst, bool& FileEnd) {
  store_.FixtSelect(FixtRtn, sStri.view(), Rc, Exst, FileEnd);
}

void TEEtikettRegForm::PutRecSelect(int32_t dRec) {
  store_.PutRecSelect(dRec);
}

void TEEtikettRegForm::AddRecSelect(data::RecordEdit edit, int32_t& dRec) {
  store_.AddRecSelect(edit, dRec);
}

void TEEtikettRegForm::DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                                    data::Removal removal) {
  store_.DelRecSelect(delRtn, sStri.view(), dRec, removal);
}

bool OpenLabelRegister(QWidget* owner, std::string_view data_dir, EtikettStore& store) {
  bool shown = false;
  if (store.OpenEtikettFile(data_dir)) {
    TEEtikettRegForm form(owner, store);
    form.exec();
    shown = true;
  } else {
    common::MsgBox(common::kCodeMessageLine, "fel med Etikettfilerna");
  }
  store.CloseEtikettFile();
  return shown;
}

bool OpenLabelRegister(QWidget* owner) {
  const std::string dir = Settings().started() ? Settings().konfig().data_dir() : std::string();
  return OpenLabelRegister(owner, dir);
}

}  // namespace kv::framework
