// The label register window `TEEtikettRegForm`: the register window over the
// label file, one line per label (the first 30 characters of its first
// line), editing each in the label dialog and printing the selected labels
// on the current label setting, one label per line. `OpenLabelRegister` is
// what the main window's label menu calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/labels/label_file.h"
#include "gui/registers/register_form.h"

class QWidget;

namespace kv::printing {
class LabelSheet;
}

namespace kv::framework {

class TEEtikettRegForm : public registers::TERegFormDlg {
  Q_OBJECT
 public:
  // The store's file must be open; the list is loaded at once. Labels print
  // on `sheet`, or on the program's label job when none is given.
  TEEtikettRegForm(QWidget* owner, EtikettStore& store, printing::LabelSheet* sheet = nullptr);

  allStrng FormRegStr() override;
  bool CheckBeforeAdding() override;
  std::string DeleteName() override;
  std::string DeleteCountName(int n) override;
  bool StartPrint() override;
  void StopPrint() override;
  void DoThePrint(int i, int n) override;
  void DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) override;
  void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                  bool& FileEnd) override;
  void PutRecSelect(int32_t dRec) override;
  void AddRecSelect(data::RecordEdit edit, int32_t& dRec) override;
  void DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                    data::Removal removal) override;

  // Runs the label dialog; tests put a double in place. Returns the dialog's
  // result (QDialog::Accepted for OK).
  using DialogRunner = std::function<int(TEEtikettRegForm& form)>;
  static void SetDialogRunner(DialogRunner runner);

  EtikettStore& store() { return store_; }
  printing::LabelSheet& sheet();

 private:
  EtikettStore& store_;
  printing::LabelSheet* sheet_;
};

// Opens the label file in `data_dir` (making it when missing) and runs the
// register window modally; when the file cannot be opened or made, "fel med
// Etikettfilerna" goes to the message line (code 1) and no window opens. The file
// is closed in every case. Returns whether the window was shown.
bool OpenLabelRegister(QWidget* owner, std::string_view data_dir,
                       EtikettStore& store = Etiketter());
// The same in the current data directory of the settings store.
bool OpenLabelRegister(QWidget* owner);

}  // namespace kv::framework
