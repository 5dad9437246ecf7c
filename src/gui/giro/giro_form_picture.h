// The pictures of the paper giro forms behind the three giro dialogs, drawn
// in code: the form's paper colour, its heading, and the boxes the printout
// fills (message, address, recipient, giro numbers, amount, reference) at
// the places the print layout gives them, each with its caption, and the
// white strip at the foot where the bank's reading line goes.
#pragma once

#include <QPixmap>
#include <QSize>

#include "core/giro/giro_record.h"

namespace kv::framework::giro {

// The picture of the paper form of `kind` (plusgiro, postgiro or bankgiro;
// the others as their family) at `size`.
QPixmap GiroFormPicture(Tgirotyp kind, QSize size);

// The paper colour of the form of `kind`.
QColor GiroPaperColour(Tgirotyp kind);

}  // namespace kv::framework::giro
