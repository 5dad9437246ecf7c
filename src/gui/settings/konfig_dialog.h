// The settings dialog `TEKonfigDlg` ("inställningar"): the ten print settings
// ("rapporter") and the ten label settings ("etiketter") of the settings
// store as two rows of tabs, one tab per slot labelled with its name, and the
// computer name. Leaving a tab writes its slot to the settings file and loads
// the chosen one, which becomes the current setting of the program; closing
// writes the slots shown. The work on the store is `KonfigEditor`'s; the font,
// picture and printer-setup windows come through replaceable functions, so
// that tests answer them.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <array>
#include <functional>
#include <optional>

#include "core/settings/konfig_editor.h"
#include "core/settings/printer_profile.h"

namespace kv::framework {

struct KonfigDialogServices {
  // The font dialog: shows `font` and answers true with the chosen font in it.
  std::function<bool(QWidget* owner, QFont* font)> choose_font;
  // The picture dialog: shows the file name `current`; the chosen file, or
  // nothing when cancelled.
  std::function<std::optional<QString>(QWidget* owner, const QString& current)> choose_picture;
  // The printer-setup dialog handed to `eprintersetupdialog`.
  PrinterSetupDialog printer_setup;
};

// The program's windows: the toolkit's font and file dialogs and
// `TPrinterSetupDlg`.
KonfigDialogServices QtKonfigServices();

// The font the font dialog opens at for `font` (a font description applied
// with its character height): the family the system actually uses for it and
// its size in points, so that the dialog shows the font being changed.
QFont FontDialogStart(const QFont& font);

// A font description from a font, read property by property as it is
// applied: the character set and colour, which a Qt font has not, stay as in
// `base`; the height becomes the character height of the point size on a
// 96-dpi screen, so the size chosen decides.
FontRec FontRecFromFont(const QFont& font, const FontRec& base);

class TEKonfigDlg : public QDialog {
  Q_OBJECT
 public:
  // `scale` is the form-scale percentage of the program.
  TEKonfigDlg(SettingsStore& store, QWidget* owner, KonfigDialogServices services, int scale);

  // The slots whose values are on screen.
  int shown_print() const { return shown_print_; }
  int shown_label() const { return shown_label_; }

  void done(int result) override;

 protected:
  bool event(QEvent* e) override;

 private:
  enum class Kind { kPrint, kLabel };
  struct SlotWidgets {
    QTabBar* tabs = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* printer = nullptr;
    std::array<QLineEdit*, 3> fonts{};
  };

  void Build();
  QLineEdit* LabelledEdit(QWidget* parent, const char* object, const QString& label, int x, int y,
                          int w, int max_length);
  QSpinBox* LabelledSpin(QWidget* parent, const char* object, const QString& label, int x, int y,
                         int min, int max);
  void BuildFonts(QWidget* parent, Kind kind, const char* prefix, int x, int y);

  PrintSlotFields PrintFieldsShown() const;
  LabelSlotFields LabelFieldsShown() const;
  void SavePrint();
  void SaveLabel();
  void TabChanged(Kind kind, int index);
  void RefreshPrint();
  void RefreshLabel();
  void RefreshTabs();
  void ColourTabs(QTabBar* tabs);
  void ShowFont(QLineEdit* edit, const FontRec& f);
  void ShowMessageLine();
  void FontClicked(Kind kind, int slot);
  void PictureClicked(int i);
  void PrinterClicked(Kind kind);

  KonfigEditor editor_;
  KonfigDialogServices services_;
  int scale_;
  int shown_print_ = 1;
  int shown_label_ = 1;
  std::string last_shown_;

  QTabWidget* pages_;
  SlotWidgets print_, label_;
  QLineEdit* fottext_;
  QSpinBox* columns_;
  QTabWidget* picture_pages_;
  std::array<QLabel*, 5> pictures_{};
  std::array<QCheckBox*, 5> active_{};
  std::array<QSpinBox*, 5> per_row_{};
  QSpinBox *et_xn_, *et_yn_, *et_copies_, *et_ymarg_, *et_xmarg_, *et_yh_, *et_xw_, *et_ydeln_,
      *et_xdeln_;
  QLineEdit* datornamn_;
  QStatusBar* status_;
};

// The main window's command: the dialog over the program's settings store,
// modal, with the program's windows and form scale `shell::FormScale`.
void ShowKonfigDialog(QWidget* owner);

}  // namespace kv::framework
