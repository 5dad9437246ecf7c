#include "core/labels/label_editor.h"

namespace kv::framework {

std::string CannotLoadPictureText(std::string_view file) {
  return "kan ej ladda filen \"" + std::string(file) + "\"";
}

EtikettEditor::EtikettEditor(EtikettStore& store) : store_(store), kept_(store.buffer()) {}

void EtikettEditor::Ok(std::string_view text) {
  store_.buffer().set_Etk(text.substr(0, kEtikettTextLimit));
}

void EtikettEditor::Cancel() {
  store_.buffer() = kept_;
}

std::string EtikettEditor::ChoosePicture(std::string_view file) {
  std::string text = EtikettPictureText(file);
  store_.buffer().set_Etk(text);
  return text;
}

int EtikettEditor::Print(std::string_view text, int count, printing::LabelSheet& sheet,
                         void* owner) {
  Ok(text);
  return store_.PrintCount(sheet, count, owner);
}

}  // namespace kv::framework
