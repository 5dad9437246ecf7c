#include "gui/widgets/font_rec.h"

#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

void ApplyFontRec(const framework::FontRec& rec, QFont* font) {
  // The character set and the colour are not properties of a Qt font: text
  // is Unicode on screen, and colour belongs to the pen that draws it.
  if (rec.size() > 0) font->setPointSize(rec.size());
  if (rec.height() < 0) {
    font->setPixelSize(-rec.height());
  } else if (rec.height() > 0) {
    // A cell height includes the internal leading of about a fifth.
    font->setPixelSize(std::max(1, rec.height() * 4 / 5));
  }
  if (!rec.name().empty()) font->setFamily(FromCp1252(rec.name()));
  if (rec.pitch() == framework::FontRec::kPitchFixed) {
    font->setFixedPitch(true);
    font->setStyleHint(QFont::Monospace);
  } else if (rec.pitch() == framework::FontRec::kPitchVariable) {
    font->setFixedPitch(false);
  }
  font->setBold(rec.style() & framework::FontRec::kBold);
  font->setItalic(rec.style() & framework::FontRec::kItalic);
  font->setUnderline(rec.style() & framework::FontRec::kUnderline);
  font->setStrikeOut(rec.style() & framework::FontRec::kStrikeOut);
}

}  // namespace kv::shell
