// The framework layer of the main window, shared by the maker's family of
// programs: the settings-driven start and end, the framework buttons
// (datadir, konfig, editor, info, avsluta), the form-scale box, the web and
// mail links, the four information status bars, the main status bar with its
// three-panel message history, the twelve background pictures and the
// framework menu "xregister" (giro forms and labels). The controls sit at
// places the program computes (`LayoutControls`) inside the client area and
// keep their anchors when the window is resized.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include "gui/shell/data_session.h"
#include "gui/shell/shell_commands.h"
#include "gui/widgets/links.h"
#include "gui/widgets/panel_status_bar.h"

namespace kv::shell {

// The up-down arrows beside the scale box: 100 to 300 in steps of 10.
class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(QLineEdit* buddy, int min, int max, int step, QWidget* parent);
  void Step(int direction);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLineEdit* buddy_;
  int min_, max_, step_;
  QToolButton* up_;
  QToolButton* down_;
};

class TUlvoMainForm : public QMainWindow {
  Q_OBJECT
 public:
  TUlvoMainForm(ShellSettings& settings, ShellCommands commands);
  ~TUlvoMainForm() override;

  // The client area: everything below the menu bar.
  QWidget* client() const { return client_; }

  void ProgramInit(uint8_t app);
  void ProgramExit();
  void UlvoFormCreate();
  void UlvoFormDestroy();
  void LayoutControls();
  void ShowSettingsStatus();
  // Pushes a Windows-1252 text into the message history.
  void doStatusBar(std::string_view text);
  // Takes `text` (Windows-1252), a message that no longer holds, off the
  // status bar: from the message line and from every panel of the history
  // that later messages moved it to.
  void ClearMessage(std::string_view text);
  void xMyMsgUpdate();
  void closeExecute();
  void infoExecute();

  virtual void postgiroMenuClick();
  virtual void bankgiroMenuClick();
  virtual void etikettMenuClick();
  virtual void infobuttonClick();
  virtual void buttonDataLibClick();
  void plusgiroMenuClick();
  void buttonKonfigClick();
  void editbuttonClick();

  // The application identifier stored by ProgramInit.
  uint8_t app() const { return app_; }
  // The background picture shown (1..12).
  int background() const { return background_; }
  // Shows background picture n (1..12) in place of the one shown; the
  // window's creation shows one chosen at random.
  void ShowBackground(int n);

  // Controls, named as the window's design names them; where the design's
  // name says nothing the member has its own and the design's is the object
  // name.
  PanelStatusBar* emainstatusbar1;
  PanelStatusBar* datadirstatusbar;
  PanelStatusBar* etikettenvstatusbar;
  QPushButton* buttonKonfig;
  QPushButton* editbutton;
  QPushButton* infobutton;
  QPushButton* quitbutton;
  PanelStatusBar* datastatusbar;
  PanelStatusBar* PrEnvStatusbar;
  QPushButton* buttonDataLib;
  std::array<QLabel*, 12> bg_mainframe;
  QMenuBar* emainformmenu;
  QMenu* xregister;
  QAction* postgiroMenu;
  QAction* bankgiroMenu;
  QAction* beforeLabelRegisterSeparator;  // object name N9main
  QAction* etikettMenu;
  QAction* plusgiroMenu;
  QLineEdit* formScaleEdit;  // object name EditFormScale
  UpDown* formScaleUpDown;   // object name UpDown1
  LinkLabel* webLink;        // object name Label1, the web site
  LinkLabel* mailLink;       // object name Label2, the support mail address
  LinkLabel* manualLink;     // object name Label5, "manual och info"

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Places the controls that follow the client area's edges (the aligned
  // ones and the anchored ones) after a change of its size.
  virtual void ArrangeClient();
  // Remembers the current places as the anchors' starting points.
  void RecordAnchors();
  // Keeps the framework menu after the application's menus.
  void MergeFrameworkMenu();

  ShellSettings& settings_;
  ShellCommands commands_;

 private:
  enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
  struct Anchored {
    QWidget* widget;
    unsigned anchors;
    QRect start;
  };
  void SetAnchors(QWidget* w, unsigned anchors);

  QWidget* client_;
  uint8_t app_ = 0;
  int background_ = 1;
  std::vector<Anchored> anchored_;
  QSize anchor_client_size_;
  QString last_message_;
};

}  // namespace kv::shell
