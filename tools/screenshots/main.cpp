// screenshots: renders every window of the program into PNG files, on the
// offscreen platform, so that a person can look at each window without
// running the program. Each file is named after the window's class.
//
// The program runs as it does for a user, with its own settings store, data
// layer and windows, on sample data (sample_data.h) that it makes in a
// temporary home folder: HOME and the configuration and documents folders
// point there before anything starts, so no settings file or data file of
// the user is read or written. Register windows, which the program shows
// modally, are shown without blocking for the grab; the print job whose
// report dialog is shown writes its PDF into the temporary text folder. The
// clock and the main window's background picture are fixed and the data
// directory is shown under /home/anna, so that two runs on one machine give
// the same pictures, but for the memory figures of the about box and the
// temporary folder in the data directory dialog.
//
//   screenshots [OUTPUT_DIR]     (default: screenshots)
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/register_ops.h"
#include "core/platform/codepage.h"
#include "core/printing/customer_lists.h"
#include "core/printing/print_engine.h"
#include "core/registers/customer_invoice_pick.h"
#include "core/settings/settings_store.h"
#include "gui/giro/giro_dialogs.h"
#include "gui/giro/giro_register_form.h"
#include "gui/invoicing/contact_dialog.h"
#include "gui/invoicing/customer_dialog.h"
#include "gui/invoicing/invoice_dialog.h"
#include "gui/labels/label_dialog.h"
#include "gui/labels/label_register_form.h"
#include "gui/print/program_canvas.h"
#include "gui/print/report_dialog.h"
#include "gui/registers/customer_invoice_registers.h"
#include "gui/registers/pick_form.h"
#include "gui/registers/progress_window.h"
#include "gui/settings/konfig_dialog.h"
#include "gui/settings/printer_setup_dialog.h"
#include "gui/shell/about_boxes.h"
#include "gui/shell/company_dialog.h"
#include "gui/shell/company_session.h"
#include "gui/shell/main_form.h"
#include "gui/shell/payment_dialog.h"
#include "gui/shell/restore_dialog.h"
#include "gui/shell/splash_screen.h"
#include "gui/shell/store_settings.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/program_style.h"
#include "gui/widgets/qt_user_interaction.h"
#include "sample_data.h"

namespace {

using namespace kv;
using namespace kv::shell;

// The home folder the data directory is shown under.
constexpr const char* kShownHome = "/home/anna";
// The background picture of the main window's shot.
constexpr int kBackground = 1;

int failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "screenshots: %s\n", what.c_str());
  ++failures;
}

void Save(QWidget* w, const QDir& out, const QString& name) {
  w->show();
  QApplication::processEvents();
  QPixmap pm = w->grab();
  QString path = out.filePath(name + ".png");
  if (pm.isNull() || !pm.save(path)) {
    Fail("kunde inte skriva " + path.toStdString());
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// The program's settings, with the data directory shown under kShownHome in
// place of the temporary home.
class ShownSettings : public StoreSettings {
 public:
  ShownSettings(framework::SettingsStore& store, std::string home)
      : StoreSettings(store), home_(std::move(home)) {}
  std::string data_dir() const override {
    std::string dir = StoreSettings::data_dir();
    if (dir.rfind(home_, 0) == 0) dir = kShownHome + dir.substr(home_.size());
    return dir;
  }

 private:
  std::string home_;
};

// The pick window, shown without blocking for its shot and then cancelled;
// the first two lines are chosen.
class PickShot : public registers::PickWindow {
 public:
  explicit PickShot(const QDir& out) : out_(out) {}
  bool Run(const registers::PickWindowRequest& request, std::vector<bool>& selected) override {
    registers::TEPickForm form(request.owner, FromCp1252(request.caption), request.multi,
                               request.sort);
    for (size_t i = 0; i < request.lines.size(); ++i)
      form.AddLine(FromCp1252(request.lines[i]), i < 2);
    form.SetStatus();
    Save(&form, out_, "TEPickForm");
    selected.assign(request.lines.size(), false);
    return false;
  }

 private:
  QDir out_;
};

// The program's report dialog, taken once the job is half done (or, for a
// short job, as it ends).
class ReportShot : public printing::ReportView {
 public:
  explicit ReportShot(const QDir& out) : out_(out) {}
  bool taken() const { return taken_; }
  void Open(void* owner, std::string_view device_text) override { view().Open(owner, device_text); }
  void Close(void* owner) override {
    Take();
    view().Close(owner);
  }
  void SetJobTitle(std::string_view title) override { view().SetJobTitle(title); }
  void SetPageNumber(std::string_view text) override { view().SetPageNumber(text); }
  void SetCounts(std::string_view i_text, std::string_view n_text) override {
    view().SetCounts(i_text, n_text);
  }
  void SetProgress(int percent) override {
    view().SetProgress(percent);
    if (percent >= 50) half_done_ = true;
  }
  void SetStatus(int line, std::string_view text) override {
    view().SetStatus(line, text);
    // The customer's name follows its progress.
    if (half_done_ && line == 2) Take();
  }
  void ProcessEvents() override { view().ProcessEvents(); }

 private:
  static printing::ReportDialogView& view() { return printing::ProgramReportDialog(); }
  void Take() {
    if (taken_ || view().dialog() == nullptr) return;
    taken_ = true;
    Save(view().dialog(), out_, "TrapportDlg");
  }

  QDir out_;
  bool half_done_ = false;
  bool taken_ = false;
};

// Every record in use of a register, in key order, through its select verb.
template <typename SelectFn>
std::vector<int32_t> AllRecords(SelectFn select) {
  std::vector<int32_t> recs;
  int32_t rc = 0;
  bool exists = false, file_end = false;
  select(data::ClearRtn, rc, exists, file_end);
  for (;;) {
    select(data::NextRtn, rc, exists, file_end);
    if (file_end) break;
    if (exists) recs.push_back(rc);
  }
  return recs;
}

void ShellShots(TMainForm& main_form, CompanySession& data, const QDir& out) {
  {
    TAboutBox box(&main_form);
    Save(&box, out, "TAboutBox");
  }
  {
    TAboutBoxX box(&main_form);
    Save(&box, out, "TAboutBoxX");
  }
  {
    data::TAdress a = data.info().adress();
    TadressDlg dlg(&main_form, a);
    Save(&dlg, out, "TadressDlg");
  }
  {
    // As the data directory button opens it: on the data directory.
    Tedatadir dlg(&main_form);
    dlg.Start("V\u00e4lj bibliotek", FromCp1252(data.files().settings().data_dir()));
    Save(&dlg, out, "Tedatadir");
  }
  {
    TInfoDlgForm dlg(&main_form, false, data);
    Save(&dlg, out, "TInfoDlgForm");
  }
  {
    TBetalningDlg dlg(&main_form, data::DefaultPaymentOptions(data.info()), data.info());
    Save(&dlg, out, "TBetalningDlg");
  }
  {
    // On a backup of company 1: its files copied as the backup copies them.
    const QString dir = FromCp1252(data.files().settings().data_dir());
    const QString backup = out.absoluteFilePath("backup Firma");
    QDir().mkpath(backup);
    for (const QString& name : QDir(dir).entryList({"DidaZezo.*", "Kund01.*", "Fakt0301.*"})) {
      if (name.endsWith(".DIA", Qt::CaseInsensitive)) continue;
      QFile::remove(backup + "/" + name);
      QFile::copy(dir + "/" + name, backup + "/" + name);
    }
    TAterstallDlg dlg(&main_form, ToCp1252(backup), 1);
    Save(&dlg, out, "TAterstallDlg");
    QDir(backup).removeRecursively();
  }
  {
    common::NumberRequest r;
    r.prompt = "Ange ett tal:";
    r.initial = "10001";
    TGetNumberDlg dlg(&main_form, r);
    Save(&dlg, out, "DLG_GETLONG");
  }
  {
    QMessageBox box(QMessageBox::Warning, "info", "Filerna \u00f6ppna....", QMessageBox::Ok,
                    &main_form);
    Save(&box, out, "MessageBox");
  }
  {
    registers::OpenCounter(&main_form, true, 5, "kopiering");
    registers::SetCounterLine(2, "/media/usb/DidaZezo.Dat bytes:   4548 ..done");
    registers::SetCounterLine(3, "/media/usb/Kund01.Dat bytes:  20640");
    Save(registers::CounterWindow(1), out, "TCountForm");
    registers::CloseCounter();
  }
}

// The customer and invoice registers, their edit dialogs, the pick window and
// the report dialog of a customer list.
void RegisterShots(TMainForm& main_form, data::DataSession& files, const QDir& out) {
  const std::vector<int32_t> customers =
      AllRecords([&files](data::FixtRtnTypes verb, int32_t& rc, bool& exists, bool& file_end) {
        data::KundSelect(files, verb, "", rc, exists, file_end);
      });
  const std::vector<int32_t> invoices =
      AllRecords([&files](data::FixtRtnTypes verb, int32_t& rc, bool& exists, bool& file_end) {
        data::FaktSelect(files, verb, "", rc, exists, file_end);
      });
  if (customers.empty() || invoices.empty()) {
    Fail("inga kunder eller fakturor i exempeldata");
    return;
  }
  {
    registers::TKundRegForm form(&main_form, files);
    form.ERegListBox()->setCurrentRow(1);
    Save(&form, out, "TKundRegForm");
  }
  {
    registers::TFakturaRegForm form(&main_form, files);
    form.ERegListBox()->setCurrentRow(0);
    Save(&form, out, "TFakturaRegForm");
  }
  // The first invoice, and its customer.
  bool exists = false, file_end = false;
  int32_t invoice = invoices[0];
  data::FaktSelect(files, data::RcRtn, "", invoice, exists, file_end);
  int32_t customer = files.faktura().kundrec();
  {
    invoicing::TFakturaDlgForm dlg(&main_form, false, files);
    Save(&dlg, out, "TFakturaDlgForm");
  }
  {
    data::KundSelect(files, data::RcRtn, "", customer, exists, file_end);
    invoicing::TKundDlgForm dlg(&main_form, false, files);
    Save(&dlg, out, "TKundDlgForm");
    // Its "mer..." page, with a refused organisation number.
    invoicing::TKontaktDlg contact(
        &dlg, {"info@berg.se", "08-123 45 67", "556732-1708", "0007:5567321707"});
    contact.okButtonClick();
    Save(&contact, out, "TKontaktDlg");
  }
  PickShot pick(out);
  registers::SetProgramPickWindow(&pick);
  registers::TKundPick customer_pick(files, &main_form, "V\xE4lj kund(er)", 0, true);
  registers::SetProgramPickWindow(nullptr);

  ReportShot report(out);
  printing::Printer().set_view(&report);
  printing::PrintCustomerList(files, customers, &main_form);
  printing::Printer().set_view(&printing::ProgramReportDialog());
  if (!report.taken()) Fail("rapportdialogen visades inte");
}

void SettingsShots(TMainForm& main_form, const QDir& out) {
  framework::SettingsStore& store = framework::Settings();
  {
    framework::TEKonfigDlg dlg(store, &main_form, framework::QtKonfigServices(), FormScale);
    auto* pages = dlg.findChild<QTabWidget*>("KonfigPageControl");
    pages->setCurrentIndex(0);
    Save(&dlg, out, "TEKonfigDlg");
    pages->setCurrentIndex(1);
    Save(&dlg, out, "TEKonfigDlg-etiketter");
  }
  {
    framework::PrinterPlatform& printers = *store.printer_platform();
    framework::TPrinterSetupDlg dlg(printers, printers.Selected(), &main_form);
    Save(&dlg, out, "TPrinterSetupDlg");
  }
}

void LabelShots(TMainForm& main_form, const std::string& data_dir, const QDir& out) {
  framework::EtikettStore& labels = framework::Etiketter();
  if (!labels.OpenEtikettFile(data_dir) || !kv::screenshots::AddSampleLabels(labels)) {
    Fail("etikettfilen kunde inte fyllas");
    labels.CloseEtikettFile();
    return;
  }
  {
    framework::TEEtikettRegForm form(&main_form, labels);
    form.ERegListBox()->setCurrentRow(0);
    Save(&form, out, "TEEtikettRegForm");
  }
  {
    int32_t rc = 1;
    bool exists = false, file_end = false;
    labels.FixtSelect(data::RcRtn, "", rc, exists, file_end);
    framework::TEtikettDlg dlg(&main_form, labels);
    Save(&dlg, out, "TEtikettDlg");
  }
  labels.CloseEtikettFile();
}

void GiroShots(TMainForm& main_form, const std::string& data_dir, const QDir& out) {
  using framework::giro::Tgirotyp;
  framework::giro::GiroStore& giro = framework::giro::Giro();
  auto select = [&giro](int32_t rec) {
    bool exists = false, file_end = false;
    giro.FixtSelect(data::RcRtn, "", rec, exists, file_end);
  };
  // Plusgiro and postgiro forms share a file.
  std::vector<int32_t> recs;
  if (giro.OpenGiroFile(data_dir, Tgirotyp::plusgiro))
    recs = kv::screenshots::AddSampleGiroForms(giro, Tgirotyp::plusgiro);
  if (recs.size() < 2) {
    Fail("girofilen kunde inte fyllas");
  } else {
    {
      framework::giro::TEGiroRegForm form(&main_form, Tgirotyp::plusgiro, giro);
      form.ERegListBox()->setCurrentRow(0);
      Save(&form, out, "TEGiroRegForm");
    }
    select(recs[0]);
    {
      framework::giro::TplusgiroDlg dlg(&main_form, Tgirotyp::plusgiro, giro);
      Save(&dlg, out, "TplusgiroDlg");
    }
    select(recs[1]);
    {
      framework::giro::TpostgiroDlg dlg(&main_form, Tgirotyp::postgiro, giro);
      Save(&dlg, out, "TpostgiroDlg");
    }
  }
  giro.CloseGiroFile();
  recs.clear();
  if (giro.OpenGiroFile(data_dir, Tgirotyp::bankgiro))
    recs = kv::screenshots::AddSampleGiroForms(giro, Tgirotyp::bankgiro);
  if (recs.empty()) {
    Fail("bankgirofilen kunde inte fyllas");
  } else {
    select(recs[0]);
    framework::giro::TbankgiroDlg dlg(&main_form, Tgirotyp::bankgiro, giro);
    Save(&dlg, out, "TbankgiroDlg");
  }
  giro.CloseGiroFile();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Before anything reads them: the user's folders become a temporary home.
  QTemporaryDir home(QDir::tempPath() + "/KundVX64-screenshots-XXXXXX");
  if (!home.isValid()) {
    std::fprintf(stderr, "screenshots: kan inte skapa en tillfällig mapp\n");
    return 1;
  }
  const QString home_path = home.path();
  const QString documents = home_path + "/Documents";
  qputenv("HOME", home_path.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home_path + "/.config").toLocal8Bit());
  qputenv("XDG_DOCUMENTS_DIR", documents.toLocal8Bit());
  QDir().mkpath(documents);

  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setStyle(new ProgramStyle);  // the program's own look
  QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots"));
  if (!out.mkpath(".")) {
    std::fprintf(stderr, "screenshots: kan inte skapa mappen %s\n", qPrintable(out.path()));
    return 1;
  }
  out.makeAbsolute();  // the settings store changes the working directory
  // A fixed day; boxes that should not come are written to standard error and
  // answered with their cautious button, so that none waits for a click.
  common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
  common::RefreshNow();

  framework::SettingsStore& store = framework::Settings();
  store.set_documents_folder(platform::Utf8ToCp1252(documents.toStdString()));
  store.set_messages([](int code, std::string_view text) { common::MsgBox(code, text); });
  if (!kv::screenshots::MakeSampleCompanies(store)) Fail("exempeldata kunde inte skapas");

  printing::UseQtCanvas();
  {
    TSplashScreen splash;
    Save(&splash, out, "TSplashScreen");
  }
  ShownSettings settings(store, platform::Utf8ToCp1252(home_path.toStdString()));
  CompanySession data(store);
  // Every command is plugged in, as in the program, but does nothing.
  ShellCommands commands;
  auto none = [](QWidget*) {};
  commands.settings_dialog = none;
  commands.giro_register = [](QWidget*, GiroKind) {};
  commands.label_register = none;
  commands.customer_register = none;
  commands.invoice_register = none;
  commands.customer_labels = none;
  commands.customer_list = none;
  commands.customer_invoices = none;
  commands.invoice_printout = none;
  commands.backup_files = none;
  commands.rebuild_indexes = none;
  commands.create_new_files = none;
  commands.erase_company = [](int) {};
  auto main_form = std::make_unique<TMainForm>(data, settings, commands);
  main_form->ShowBackground(kBackground);
  Save(main_form.get(), out, "TMainForm");

  ShellShots(*main_form, data, out);
  if (data.faktOpen()) {
    RegisterShots(*main_form, data.files(), out);
  } else {
    Fail("exempelföretaget öppnades inte");
  }
  SettingsShots(*main_form, out);
  const std::string data_dir = store.konfig().data_dir();
  LabelShots(*main_form, data_dir, out);
  GiroShots(*main_form, data_dir, out);

  main_form.reset();
  common::SetClock({});
  return failures ? 1 : 0;
}
