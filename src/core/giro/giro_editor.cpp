#include "core/giro/giro_editor.h"

#include "core/common/user_interaction.h"
#include "core/printing/labels.h"
#include "core/printing/print_engine.h"

namespace kv::framework::giro {

void PrintGiroForm(printing::LabelSheet& sheet, const TGiroRec& rec, Tgirotyp kind) {
  auto drawer = [&sheet](const void* data, const Rect& cell, std::string_view, int32_t arg) {
    EngineGiroSurface surface(sheet);
    DrawGiroForm(surface, *static_cast<const TGiroRec*>(data), Tgirotyp(arg), cell);
  };
  sheet.printlabel(drawer, &rec, "", int32_t(kind));
}

GiroFormEditor::GiroFormEditor(GiroStore& store, Tgirotyp kind)
    : store_(store), kind_(kind), tmp_(store.buffer()) {}

bool GiroFormEditor::Ok(const GiroFormFields& fields) {
  bool taken = store_.is_open() && store_.FindKeyRec(FieldsKey(fields)) != 0;
  GiroCheckResult r = CheckGiroFields(fields, taken);
  status_text_ = r.status_text;
  bad_field_ = r.bad_field;
  if (r.outcome != GiroCheck::kOk) {
    common::CurrentUserInteraction().Beep(kBeepHz, kBeepMs);
    return false;
  }
  StoreFields(fields, kind_, &store_.buffer());
  return true;
}

void GiroFormEditor::Cancel() {
  store_.buffer() = tmp_;
}

int GiroFormEditor::Print(const GiroFormFields& fields, int copies, printing::LabelSheet& sheet,
                          void* owner) {
  StoreFields(fields, kind_, &store_.buffer());
  int printed = 0;
  if (copies < 1) return 0;
  if (sheet.labelinit(kPrintJobTitle, owner)) {
    printing::PrintEngine& engine = sheet.engine();
    engine.showstatus1(kPrintStatus);
    for (int i = 1; i <= copies && !engine.praborted(); ++i) {
      engine.showprogress(i, copies);
      PrintGiroForm(sheet, store_.buffer(), kind_);
      ++printed;
    }
  }
  sheet.labelexit();
  return printed;
}

}  // namespace kv::framework::giro
