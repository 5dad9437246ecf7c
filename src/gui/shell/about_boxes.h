// The two about boxes the main window's info command shows, one of them at
// random: `TAboutBox` with the program's name, version (with the package's
// version beside it) and the machine's memory report, and `TAboutBoxX` with
// the maker's program families and links. Clicking the free area of
// `TAboutBoxX` closes it.
#pragma once

#include <array>
#include <string>

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include "core/platform/memory.h"
#include "gui/widgets/links.h"

namespace kv::shell {

// The five lines of the memory report, joined by CR LF.
std::string MemoryReportText(const platform::MemoryStatus& status, int64_t physical_mark,
                             int64_t virtual_mark);

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* owner);

  QFrame* infoPanel;  // object name Panel1: holds the next six
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* PackageVersion;  // the installed package's version, beside Version
  QLabel* Copyright;
  QLabel* Comments;
  QLabel* LogoIcon;
  QPushButton* OKButton;

 protected:
  void showEvent(QShowEvent* e) override;
};

class TAboutBoxX : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBoxX(QWidget* owner);

  std::array<QLabel*, 11> pictures;            // object names Image1 .. Image11
  QGroupBox* familiesGroup;                    // object name RadioGroup1: the program families
  std::array<QRadioButton*, 6> familyEntries;  // object names RadioEntry1 .. RadioEntry6
  QGroupBox* linksGroup;                       // object name GroupBox1
  LinkLabel* supportMailLink;                  // object name Label1
  LinkLabel* secondMailLink;                   // object name Label4
  LinkLabel* webSiteLink;                      // object name Label2
  LinkLabel* programPageLink;                  // object name Label3
  QStatusBar* statusBar;                       // object name StatusBar1

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;
};

// The info command's box: one of the two, with equal chance, modal.
void ShowRandomAboutBox(QWidget* owner);

}  // namespace kv::shell
