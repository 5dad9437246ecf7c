// What the label dialog does, without the window: it keeps a copy of the
// current label taken when it is made; OK stores the memo's text into the
// current label, Cancel puts the copy back, the picture area turns a chosen
// picture file into a picture label, and "Skriv" stores the text and prints
// the label the given number of times on the current label setting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/labels/label_file.h"

namespace kv::printing {
class LabelSheet;
}

namespace kv::framework {

// The dialog's status text when a picture cannot be loaded (Windows-1252).
std::string CannotLoadPictureText(std::string_view file);

class EtikettEditor {
 public:
  // Takes the copy of the store's current label.
  explicit EtikettEditor(EtikettStore& store);

  // What the memo shows when the dialog opens.
  std::string Initial() const { return store_.buffer().Etk(); }
  // The picture to preview for `text`: the file of a picture label.
  static std::optional<std::string> PreviewFile(std::string_view text) {
    return EtikettPictureFile(text);
  }

  // OK: `text` (lines joined with CR LF) cut to 240 becomes the current
  // label's text.
  void Ok(std::string_view text);
  // Cancel: the current label as it was when the dialog was made.
  void Cancel();
  // A picture file was chosen: the text of the picture label, which the
  // current label and the memo then hold.
  std::string ChoosePicture(std::string_view file);
  // "Skriv": stores `text` as OK does and prints `count` labels of it on
  // `sheet`; returns the labels handed to the job.
  int Print(std::string_view text, int count, printing::LabelSheet& sheet, void* owner);

  const TEtikettRec& kept() const { return kept_; }

 private:
  EtikettStore& store_;
  TEtikettRec kept_;
};

}  // namespace kv::framework
