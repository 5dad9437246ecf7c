#include "gui/widgets/program_style.h"

#include "gui/widgets/pictures.h"

namespace kv::shell {

ProgramStyle::ProgramStyle() : QProxyStyle() {}

QIcon ProgramStyle::standardIcon(StandardPixmap sp, const QStyleOption* option,
                                 const QWidget* widget) const {
  switch (sp) {
    case SP_ToolBarHorizontalExtensionButton:
      return QIcon(ExtensionArrow(true));
    case SP_ToolBarVerticalExtensionButton:
      return QIcon(ExtensionArrow(false));
    default:
      return QProxyStyle::standardIcon(sp, option, widget);
  }
}

}  // namespace kv::shell
