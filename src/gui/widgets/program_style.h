// The program's style: the toolkit's own look, with the program's own
// pictures where the toolkit would load one of its stock pictures at the
// start (the "more" arrows of the menu bar and the toolbar). Loading a stock
// picture makes the toolkit probe every picture-format plug-in, which costs
// the start a millisecond or more.
#pragma once

#include <QProxyStyle>

namespace kv::shell {

class ProgramStyle : public QProxyStyle {
 public:
  ProgramStyle();
  QIcon standardIcon(StandardPixmap sp, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace kv::shell
