// screenshots: renders every window of the program into PNG files, on the
// offscreen platform, so that a person can look at each window without
// running the program. The main window shows a demonstration company held in
// memory; no file of the program is read or written.
//
//   screenshots [OUTPUT_DIR]     (default: screenshots)
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "gui/registers/progress_window.h"
#include "gui/shell/about_boxes.h"
#include "gui/shell/company_dialog.h"
#include "gui/shell/main_form.h"
#include "gui/shell/payment_dialog.h"
#include "gui/shell/splash_screen.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/program_style.h"
#include "gui/widgets/qt_user_interaction.h"

namespace {

using namespace kv;
using namespace kv::shell;

class DemoSettings : public ShellSettings {
 public:
  void ProgramInit(uint8_t, int32_t, int32_t) override {}
  void ProgramExit(int16_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t current_company() const override { return 1; }
  void set_current_company(int32_t) override {}
  std::string data_dir() const override { return "/home/anna/Documents/KundVX64/data"; }
  void set_data_dir(std::string_view) override {}
  int16_t form_scale() const override { return 100; }
  int32_t window_left() const override { return 0; }
  int32_t window_top() const override { return 0; }
  int32_t window_width() const override { return 545; }
  int32_t window_height() const override { return 312; }
  std::string print_setting_name() const override {
    return "arial.st\xe5"
           "ende";
  }
  std::string label_setting_name() const override { return "Laser 3x8"; }
  std::string text_dir() const override { return "/tmp"; }
};

// Two companies; the first open with year 3 and a few customers.
class DemoData : public DataSession {
 public:
  DemoData() {
    info_ = data::InfoRec::New();
    info_.set_Company("Bergs Cykel & Sport AB");
    info_.set_bokfval(3);
    data::TAdress a;
    a.set_line(1, "Bergs Cykel & Sport AB");
    a.set_line(2, "Storgatan 12");
    a.set_line(3, "123 45  Storstad");
    info_.set_adress(a);
    info_.set_EgetBG("5050-1055");
  }
  void DataInit() override {}
  void DataExit() override {}
  void OpenInfoBase() override { common::MsgBox(1, common::MsgText(325)); }
  void CloseInfoBase() override {}
  void SelectSavedCompany() override {}
  void CloseCompany() override {}
  void ReopenCompany(int) override {}
  void OpenKundFile() override {}
  void CreateKundFile() override {}
  void OpenFaktFile(bool) override {}
  void CloseFaktFile() override {}
  void NewInfoRec() override {}
  void InfoAddPut(bool, int32_t&) override {}
  CompanyMenus FillCompanyMenus() override {
    CompanyMenus m;
    for (CompanyMenuItem& i : m) i.caption = "vakant";
    m[0] = {info_.Company(), true, true};
    m[1] = {"Tennisklubben Smash", true, false};
    return m;
  }
  bool infoBaseOk() const override { return true; }
  bool kundOpen() const override { return true; }
  bool faktOpen() const override { return true; }
  int32_t infoFileLen() const override { return 3; }
  int32_t infoUsedRecs() const override { return 2; }
  int32_t curCompany() const override { return 1; }
  void set_curCompany(int32_t) override {}
  data::InfoRec& info() override { return info_; }
  int32_t CustomerCount() override { return 42; }
  int32_t InvoiceCount() override { return 17; }
  // No KundVX64.ini: the payment options show their defaults.
  std::string ProgramIniPath() const override { return {}; }

 private:
  data::InfoRec info_;
};

int failures = 0;

void Save(QWidget* w, const QDir& out, const QString& name) {
  w->show();
  QApplication::processEvents();
  QPixmap pm = w->grab();
  QString path = out.filePath(name + ".png");
  if (pm.isNull() || !pm.save(path)) {
    std::fprintf(stderr, "screenshots: kunde inte skriva %s\n", qPrintable(path));
    ++failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(new ProgramStyle);  // the program's own look
  QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots"));
  if (!out.mkpath(".")) {
    std::fprintf(stderr, "screenshots: kan inte skapa mappen %s\n", qPrintable(out.path()));
    return 1;
  }
  QtUserInteraction ui;
  common::SetUserInteraction(&ui);

  DemoSettings settings;
  DemoData data;
  ShellCommands commands;
  auto none = [](QWidget*) {};
  commands.customer_register = none;
  commands.invoice_register = none;
  commands.invoice_printout = none;
  commands.customer_list = none;
  {
    TSplashScreen splash;
    Save(&splash, out, "TSplashScreen");
  }
  auto main_form = std::make_unique<TMainForm>(data, settings, commands);
  common::MyMsg().Assign("Filerna st\xe4ngda..");
  main_form->xMyMsgUpdate();
  common::MyMsg().Assign("1=1516 2=480 3=1227 1a=533 2a=457");
  main_form->xMyMsgUpdate();
  Save(main_form.get(), out, "TMainForm");
  {
    TAboutBox box(main_form.get());
    Save(&box, out, "TAboutBox");
  }
  {
    TAboutBoxX box(main_form.get());
    Save(&box, out, "TAboutBoxX");
  }
  {
    data::TAdress a = data.info().adress();
    TadressDlg dlg(main_form.get(), a);
    Save(&dlg, out, "TadressDlg");
  }
  {
    Tedatadir dlg(main_form.get());
    dlg.Start("V\u00e4lj bibliotek", QDir::homePath());
    Save(&dlg, out, "Tedatadir");
  }
  {
    TInfoDlgForm dlg(main_form.get(), false, data);
    Save(&dlg, out, "TInfoDlgForm");
  }
  {
    TBetalningDlg dlg(main_form.get(), data::DefaultPaymentOptions(data.info()), data.info());
    Save(&dlg, out, "TBetalningDlg");
  }
  {
    common::NumberRequest r;
    r.prompt = "Ange ett tal:";
    r.initial = "10001";
    TGetNumberDlg dlg(main_form.get(), r);
    Save(&dlg, out, "DLG_GETLONG");
  }
  {
    QMessageBox box(QMessageBox::Warning, "info", "Filerna \u00f6ppna....", QMessageBox::Ok,
                    main_form.get());
    Save(&box, out, "MessageBox");
  }
  {
    registers::OpenCounter(main_form.get(), true, 5, "kopiering");
    registers::SetCounterLine(2, "/media/usb/DidaZezo.Dat bytes:   4548 ..done");
    registers::SetCounterLine(3, "/media/usb/Kund01.Dat bytes:  20640");
    Save(registers::CounterWindow(1), out, "TCountForm");
    registers::CloseCounter();
  }
  main_form.reset();
  common::SetUserInteraction(nullptr);
  return failures ? 1 : 0;
}
