// The main window of the customer and invoice register: the framework layer
// plus the company/year menu "företag", the menus "register" and
// "rapporter", the toolbar, and the state logic that enables the commands the
// open data files allow. Creating it runs the program's start-up sequence;
// destroying it runs the shutdown sequence.
#pragma once

#include <array>

#include <QToolBar>

#include "gui/shell/ulvo_main_form.h"

namespace kv::shell {

class TMainForm : public TUlvoMainForm {
  Q_OBJECT
 public:
  // The start-up sequence runs here, in this order: the application-name text
  // and caption, ProgramInit, DataInit, OpenInfoBase, SelectSavedCompany, the
  // toolbar's captions and pictures, RefreshState, UlvoFormCreate.
  TMainForm(DataSession& data, ShellSettings& settings, ShellCommands commands);
  // The shutdown sequence: CloseCompany, CloseInfoBase, DataExit,
  // ProgramExit, UlvoFormDestroy.
  ~TMainForm() override;

  void RefreshState();
  void SelectCompany(int n);
  void DeleteCompany(int n);
  void SelectYear(int n);
  void InputInfo(bool add);
  void skapanyaClick();
  void infobuttonClick() override;
  void buttonDataLibClick() override;

  // The data status text shown in `datastatusbar`, Windows-1252.
  static std::string DataStatusText(bool info_base_ok, bool kund_open, bool fakt_open,
                                    std::string_view company, int year, int customers);

  QMenu* mainwmenu_arkiv() const { return arkiv; }

  // Menus and commands, named as the window's design names them.
  QMenuBar* mainwmenu;
  QMenu* arkiv;  // "företag"
  QAction* change;
  QAction* avsluta;
  QMenu* delete_;  // "&radera"
  std::array<QAction*, 8> r;
  QAction* N5;
  QMenu* select;  // "välj"
  QAction* N6;
  QAction* N8;
  std::array<QAction*, 8> v;
  QAction* new_;
  QMenu* ssong1;               // "år"
  std::array<QAction*, 10> s;  // s[0] = s01 ... s[8] = s09, s[9] = s0 (year 10)
  QMenu* filvrd1;
  QAction* kopiera1;
  QAction* indexbygg1;
  QAction* N17;
  QAction* skapanya1;
  QMenu* register1;
  QAction* mnuRegKunder;
  QAction* mnuRegFakturor;
  QMenu* rapporter1;
  QMenu* kunder;
  QAction* etiketter1;
  QAction* lista;
  QAction* fakturor;
  QAction* fakturor1;
  QAction* sieExport;  // "SIE-export..."
  QToolBar* ToolBar1 = nullptr;
  QToolButton* tbKund;
  QToolButton* tbFakturor;
  QToolButton* tbFakturaUtskrift;
  QToolButton* tbKopiera;

 protected:
  void ArrangeClient() override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void RunWindow(const ShellCommands::WindowFn& fn, bool then_refresh);

  DataSession& data_;
};

}  // namespace kv::shell
