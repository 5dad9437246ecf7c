// Applies a stored font description (the settings' `FontRec`) to a Qt font,
// in the order the settings give: character set, colour, size, height, name,
// pitch, style; a stored height decides over the size.
#pragma once

#include <QFont>

#include "core/settings/settings_file_layout.h"

namespace kv::shell {

void ApplyFontRec(const framework::FontRec& rec, QFont* font);

}  // namespace kv::shell
