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

  // The message line while the data directory holds no data files (Windows-1252).
  static constexpr const char* kFirstStepsText =
      "Inga datafiler: v\xe4lj \"f\xf6retag\" > \"filv\xe5rd\" > \"skapa nya\", "
      "sedan \"f\xf6retag\" > \"ny\".";
  // The data status text shown in `datastatusbar`, Windows-1252.
  static std::string DataStatusText(bool info_base_ok, bool kund_open, bool fakt_open,
                                    std::string_view company, int year, int customers);

  // Menus and commands. Each has the name the window's design gives it as
  // its object name (noted where the member's name differs); captions are in
  // quotes.
  QMenuBar* mainwmenu;
  QMenu* companyMenu;  // object name arkiv, "företag"
  QMenu* select;       // "välj"
  // Object names v00 .. v07: company 1 to 8.
  std::array<QAction*, 8> selectCompanyActions;
  QMenu* yearMenu;  // object name ssong1, "år"
  // Object names s01 .. s09, s0: year 1 to 10.
  std::array<QAction*, 10> yearActions;
  QAction* afterYearSeparator;  // object name N5
  QAction* new_;
  QAction* change;
  QAction* afterChangeSeparator;      // object name N6
  QMenu* fileMaintenanceMenu;         // object name filvrd1, "filvård"
  QAction* backupAction;              // object name kopiera1, "säkerhetskopiera"
  QAction* restoreAction;             // object name aterstall1, "återställ..."
  QAction* rebuildIndexesAction;      // object name indexbygg1, "indexbygg"
  QAction* beforeCreateNewSeparator;  // object name N17
  QAction* createNewFilesAction;      // object name skapanya1, "skapa nya"
  QMenu* delete_;                     // "&radera"
  // Object names r00 .. r07: company 1 to 8.
  std::array<QAction*, 8> deleteCompanyActions;
  QAction* beforeQuitSeparator;  // object name N8
  QAction* avsluta;
  QMenu* registerMenu;  // object name register1, "register"
  QAction* mnuRegKunder;
  QAction* mnuRegFakturor;
  QMenu* reportsMenu;               // object name rapporter1, "rapporter"
  QMenu* customerReportsMenu;       // object name kunder, "kunder"
  QAction* customerLabelsAction;    // object name etiketter1, "etiketter"
  QAction* customerListAction;      // object name lista, "lista"
  QAction* customerInvoicesAction;  // object name fakturor1, "fakturor"
  QAction* fakturor;                // the invoice printout, "fakturor"
  QAction* sieExport;               // "SIE-export..."
  QAction* overdueListAction;       // object name forfallna, "förfallna fakturor"
  QAction* remindersAction;         // object name paminnelser, "påminnelser..."
  QAction* emailInvoices;           // "e-posta faktura..."
  QAction* peppolInvoices;          // "e-faktura (Peppol)..."
  QMenu* previewMenu;               // "förhandsgranska"
  QAction* previewInvoices;         // "fakturor"
  QAction* previewCustomers;        // "kundlista"
  QAction* openLastPdf;             // "öppna senaste PDF"
  QToolBar* toolBar = nullptr;      // object name ToolBar1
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
