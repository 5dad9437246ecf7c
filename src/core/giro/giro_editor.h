// What the giro form dialogs do, without the window: each dialog holds its
// form kind and a copy of the record buffer taken when it is made; "ok"
// checks the fields and stores them into the buffer, "avbryt" puts the
// buffer back as it was, "utskrift" stores the fields and prints the form as
// many times as the copies field says, on the current label setting.
#pragma once

#include <cstdint>
#include <string>

#include "core/giro/giro_file.h"
#include "core/giro/giro_print.h"
#include "core/giro/giro_record.h"

namespace kv::printing {
class LabelSheet;
}

namespace kv::framework::giro {

// Prints the form in `rec` as one label of the job: the kind's layout as the
// drawer, as many copies as the label setting asks for.
void PrintGiroForm(printing::LabelSheet& sheet, const TGiroRec& rec, Tgirotyp kind);

class GiroFormEditor {
 public:
  // The dialog's hints and texts (Windows-1252).
  static constexpr const char* kPrintJobTitle = "giroblanketter";
  static constexpr const char* kPrintStatus = "utskrift av giroblanketter";
  static constexpr int kBeepHz = 440;
  static constexpr int kBeepMs = 100;

  // `CreateG`: takes the copy of the store's buffer.
  GiroFormEditor(GiroStore& store, Tgirotyp kind);

  Tgirotyp kind() const { return kind_; }
  const TGiroRec& tmpGiro() const { return tmp_; }
  // What the controls show when the dialog opens.
  GiroFormFields Initial() const { return FieldsFromRecord(store_.buffer(), kind_); }

  // "ok": true when the fields were stored and the dialog may close; else
  // a beep, and the status text says why.
  bool Ok(const GiroFormFields& fields);
  // "avbryt": the buffer as it was when the dialog was made.
  void Cancel();
  // "utskrift": stores the fields and prints `copies` forms (1..99) through
  // `sheet`, stopping when the job is cancelled. The dialog stays open.
  // Returns the number of forms handed to the job.
  int Print(const GiroFormFields& fields, int copies, printing::LabelSheet& sheet, void* owner);

  const std::string& status_text() const { return status_text_; }
  // After a refused "ok": the field whose giro number is wrong, if any.
  GiroNumberField bad_field() const { return bad_field_; }

 private:
  GiroStore& store_;
  Tgirotyp kind_;
  TGiroRec tmp_;
  std::string status_text_;
  GiroNumberField bad_field_ = GiroNumberField::kNone;
};

}  // namespace kv::framework::giro
