// The settings dialog over a settings store in a temporary home: the slot
// work without a window (load, save, the bytes of the file), then the dialog
// driven by its controls - creation on the current slots, tab changes that
// write the slot left, the font, picture and printer windows answered by the
// test (confirmed and cancelled), closing, and a settings file that has gone.
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "core/common/messages.h"
#include "core/platform/codepage.h"
#include "core/settings/konfig_editor.h"
#include "gui/settings/konfig_dialog.h"
#include "gui/settings/printer_setup_dialog.h"
#include "gui/widgets/font_rec.h"
#include "support/fake_printers.h"

namespace fs = std::filesystem;
using namespace kv::framework;
using kv::platform::Utf8ToCp1252;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, uint64_t offset, size_t n) {
  return std::vector<uint8_t>(v.begin() + long(offset), v.begin() + long(offset + n));
}

template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  if (!c) qFatal("no child %s", name);
  return c;
}

}  // namespace

class KonfigDialogTest : public QObject {
  Q_OBJECT

 private:
  fs::path root_, old_cwd_;
  std::unique_ptr<kv::test::FakePrinters> printers_;
  std::unique_ptr<SettingsStore> store_;
  // What the test's windows were asked and answer.
  int font_calls_ = 0, picture_calls_ = 0, printer_calls_ = 0;
  std::optional<QFont> font_answer_;
  std::optional<QString> picture_answer_;
  std::optional<PrinterSelection> printer_answer_;

  fs::path settings_file() const { return root_ / "config" / "KundVX64" / "KundVX64.P64"; }

  KonfigDialogServices Services() {
    KonfigDialogServices s;
    s.choose_font = [this](QWidget*, QFont* f) {
      ++font_calls_;
      if (font_answer_) *f = *font_answer_;
      return font_answer_.has_value();
    };
    s.choose_picture = [this](QWidget*, const QString&) {
      ++picture_calls_;
      return picture_answer_;
    };
    s.printer_setup = [this](PrinterPlatform&, PrinterSelection* sel) {
      ++printer_calls_;
      if (printer_answer_) *sel = *printer_answer_;
      return printer_answer_.has_value();
    };
    return s;
  }

  std::unique_ptr<TEKonfigDlg> NewDialog() {
    return std::make_unique<TEKonfigDlg>(*store_, nullptr, Services(), 100);
  }

 private slots:
  void init() {
    old_cwd_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("kv_konfigdlg_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    printers_ = std::make_unique<kv::test::FakePrinters>(
        std::vector<PrinterInfo>{kv::test::FakePrinters::Laser("Kontor"),
                                 kv::test::FakePrinters::Laser("Lager")},
        "Kontor");
    store_ = std::make_unique<SettingsStore>();
    store_->set_printer_platform(printers_.get());
    store_->set_messages([](int, std::string_view) {});
    store_->Start(kKundApp, true);
    QCOMPARE(fs::file_size(settings_file()), kSettingsFileSize);
    kv::common::MyMsg().Assign("");
    font_calls_ = picture_calls_ = printer_calls_ = 0;
    font_answer_.reset();
    picture_answer_.reset();
    printer_answer_.reset();
  }

  void cleanup() {
    if (store_ && store_->started()) store_->Exit();
    store_.reset();
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  // Loading reads one slot into memory and makes it current; saving writes
  // exactly that slot's bytes and nothing else of the file.
  void editorLoadsAndSavesOneSlot() {
    KonfigEditor ed(*store_);
    const std::vector<uint8_t> before = ReadAll(settings_file());

    QVERIFY(ed.LoadPrint(3));
    QCOMPARE(int(store_->konfig().current_print()), 3);
    QVERIFY(Slice(before, PrintSlotOffset(3), UtskriftInstRec::kSize) ==
            std::vector<uint8_t>(store_->utskrift().data(),
                                 store_->utskrift().data() + UtskriftInstRec::kSize));
    for (int bad : {0, 11, -1}) {
      QVERIFY(!ed.LoadPrint(bad));
      QVERIFY(!ed.SavePrint(bad, ed.PrintFields()));
    }
    QCOMPARE(int(store_->konfig().current_print()), 3);

    PrintSlotFields f = ed.PrintFields();
    f.name = std::string(50, 'N');
    f.fottext = std::string(70, 'f');
    f.columns = 4;
    f.active[2] = true;
    f.per_row[2] = 7;
    f.active[0] = false;  // picture 0 is not the dialog's to change
    QVERIFY(ed.SavePrint(5, f));
    QCOMPARE(int(store_->konfig().current_print()), 5);
    QCOMPARE(store_->konfig().print_name(5), std::string(40, 'N'));

    const std::vector<uint8_t> after = ReadAll(settings_file());
    QCOMPARE(after.size(), before.size());
    const uint64_t at = PrintSlotOffset(5);
    for (uint64_t i = 0; i < after.size(); ++i)
      if (i < at || i >= at + UtskriftInstRec::kSize)
        QVERIFY2(after[i] == before[i], qPrintable(QString("byte %1 changed").arg(i)));
    // The footer as a counted string of 64, the columns, picture 2's flag
    // and pictures per row, picture 0 as it was.
    QCOMPARE(int(after[at + 1026]), 64);
    QCOMPARE(char(after[at + 1026 + 64]), 'f');
    QCOMPARE(kv::platform::LoadLeI32(&after[at + 1096 + 9592]), 4);
    QCOMPARE(int(after[at + 10720 + 2 * 1032 + 1025]), 1);
    QCOMPARE(kv::platform::LoadLeI32(&after[at + 10720 + 2 * 1032 + 1028]), 7);
    QCOMPARE(int(after[at + 10720 + 1025]), 1);
  }

  // Label numbers the record holds unsigned never wrap round; margins and
  // copies are signed. Columns 9 are stored as typed.
  void editorKeepsLabelNumbersInTheirRecordRange() {
    KonfigEditor ed(*store_);
    LabelSlotFields f = ed.LabelFields();
    f.columns = 9;
    f.label_height = -5;
    f.label_width = 70000;
    f.row_pitch = 380;
    f.column_pitch = -1;
    f.top_margin = -120;
    f.copies = 3;
    QVERIFY(ed.SaveLabel(2, f));
    const std::vector<uint8_t> file = ReadAll(settings_file());
    EtikettInstRec e;
    std::copy_n(file.begin() + long(LabelSlotOffset(2)), EtikettInstRec::kSize, e.data());
    QCOMPARE(int(e.columns()), 9);
    QCOMPARE(int(e.label_height()), 0);
    QCOMPARE(int(e.label_width()), 65535);
    QCOMPARE(int(e.row_pitch()), 380);
    QCOMPARE(int(e.column_pitch()), 0);
    QCOMPARE(e.top_margin(), -120);
    QCOMPARE(e.copies(), 3);
    QCOMPARE(int(store_->konfig().current_label()), 2);
  }

  // Without the file: a save keeps the fields in memory, a load changes
  // nothing.
  void editorWithoutFileKeepsMemory() {
    KonfigEditor ed(*store_);
    fs::remove(settings_file());
    PrintSlotFields f = ed.PrintFields();
    f.fottext = "bara i minnet";
    QVERIFY(!ed.SavePrint(2, f));
    QCOMPARE(store_->utskrift().fottext(), std::string("bara i minnet"));
    QVERIFY(!ed.LoadPrint(4));
    QCOMPARE(int(store_->konfig().current_print()), 2);
    QCOMPARE(store_->utskrift().fottext(), std::string("bara i minnet"));
    QVERIFY(!fs::exists(settings_file()));
  }

  void texts() {
    FontRec f;
    f.set_size(12);
    f.set_name("Courier New");
    QCOMPARE(FontCaption(f), std::string("(12) \"Courier New\""));
    SkrivarProfil p;
    QCOMPARE(DeviceNameText(p), std::string());
    p.set_dm_device_name(u"Skrivare \u00e5");
    p.set_device_mode_present(true);
    QCOMPARE(DeviceNameText(p), Utf8ToCp1252("Skrivare å"));
  }

  // Creation: the tabs and page of the current settings, their values, the
  // selected tabs in red, the disabled format buttons.
  void creationShowsCurrentSlots() {
    KonfigRec& k = store_->konfig();
    KonfigEditor(*store_).LoadPrint(3);
    KonfigEditor(*store_).LoadLabel(2);
    k.set_dialog_page(2);
    k.set_datornamn("burken");
    auto dlg = NewDialog();
    QCOMPARE(dlg->windowTitle(), QString::fromUtf8("inställningar"));
    auto* rt = Child<QTabBar>(dlg.get(), "RapportTabControl");
    auto* et = Child<QTabBar>(dlg.get(), "EtikettTabControl");
    QCOMPARE(rt->currentIndex(), 2);
    QCOMPARE(et->currentIndex(), 1);
    QCOMPARE(Child<QTabWidget>(dlg.get(), "KonfigPageControl")->currentIndex(), 1);
    QCOMPARE(Child<QTabWidget>(dlg.get(), "KonfigPageControl")->tabBar()->tabTextColor(1),
             QColor(Qt::red));
    QCOMPARE(rt->tabText(3), QString::fromUtf8("Courier.liggande"));
    QCOMPARE(rt->tabTextColor(2), QColor(Qt::red));
    QVERIFY(rt->tabTextColor(3) != QColor(Qt::red));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "rapportnamn")->text(),
             QString::fromUtf8("Courier.stående"));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "etikettnamn")->text(), QString::fromUtf8("Laser 6x8"));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "datornamn")->text(), QString("burken"));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "RaSkrivarval")->text(), QString("Kontor"));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "RaEditStorFont")->text(),
             QString("(16) \"Courier New\""));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "RaEditStorFont")->font().family(),
             QString("Courier New"));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "RaEditStorFont")->font().pointSize(), 12);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "rapportnamn")->maxLength(), 40);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "fottext")->maxLength(), 64);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "datornamn")->maxLength(), 31);
    QVERIFY(!Child<QPushButton>(dlg.get(), "RapportDlgButton1")->isEnabled());
    QVERIFY(!Child<QPushButton>(dlg.get(), "etikettDlgBtn1")->isEnabled());
    // After a reset picture 0 is active, six per row, without a file.
    QCOMPARE(Child<QLabel>(dlg.get(), "PrBild0")->property("source").toString(),
             QString("PrBildres0"));
    QCOMPARE(dlg->size(), QSize(618, 512));
  }

  // The form scale enlarges the window and the fonts the font edits show.
  void scaledByFormScale() {
    TEKonfigDlg dlg(*store_, nullptr, Services(), 150);
    QCOMPARE(dlg.size(), QSize(927, 768));
    QCOMPARE(Child<QLineEdit>(&dlg, "RaEditStorFont")->font().pointSize(), 18);
  }

  // Renaming print setting 3 and going to tab 4: tab 3 shows the new name
  // at once, slot 3 of the file holds the fields, slot 4 is shown and
  // current; the name reaches the file with the general record at exit.
  void tabChangeWritesTheSlotLeft() {
    KonfigEditor(*store_).LoadPrint(3);
    auto dlg = NewDialog();
    Child<QLineEdit>(dlg.get(), "rapportnamn")->setText(QString::fromUtf8("Månadslista"));
    Child<QLineEdit>(dlg.get(), "fottext")->setText(QString::fromUtf8("Tack för köpet"));
    Child<QSpinBox>(dlg.get(), "RaKolumnEdit")->setValue(3);
    Child<QCheckBox>(dlg.get(), "cbAktiv1")->setChecked(true);
    Child<QSpinBox>(dlg.get(), "PrBildSize1")->setValue(2);
    auto* rt = Child<QTabBar>(dlg.get(), "RapportTabControl");
    rt->setCurrentIndex(3);

    QCOMPARE(rt->tabText(2), QString::fromUtf8("Månadslista"));
    QCOMPARE(rt->tabTextColor(3), QColor(Qt::red));
    QCOMPARE(dlg->shown_print(), 4);
    QCOMPARE(int(store_->konfig().current_print()), 4);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "rapportnamn")->text(),
             QString::fromUtf8("Courier.liggande"));
    QCOMPARE(Child<QSpinBox>(dlg.get(), "RaKolumnEdit")->value(), 1);

    const std::vector<uint8_t> file = ReadAll(settings_file());
    UtskriftInstRec u;
    std::copy_n(file.begin() + long(PrintSlotOffset(3)), UtskriftInstRec::kSize, u.data());
    QCOMPARE(u.fottext(), Utf8ToCp1252("Tack för köpet"));
    QCOMPARE(u.profil().columns(), 3);
    QVERIFY(u.picture_active(1));
    QCOMPARE(u.picture_per_row(1), 2);

    // Back to tab 3 shows what was stored.
    rt->setCurrentIndex(2);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "fottext")->text(), QString::fromUtf8("Tack för köpet"));
    dlg.reset();
    store_->Exit();
    KonfigRec k;
    const std::vector<uint8_t> at_exit = ReadAll(settings_file());
    std::copy_n(at_exit.begin(), KonfigRec::kSize, k.data());
    QCOMPARE(k.print_name(3), Utf8ToCp1252("Månadslista"));
    QCOMPARE(int(k.current_print()), 3);
  }

  // Closing - with OK, or with Escape, as the dialog has nothing to cancel -
  // writes both shown slots and keeps the page and computer name.
  void closingStoresSlotsPageAndComputerName_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("OK") << false;
    QTest::newRow("Escape") << true;
  }

  void closingStoresSlotsPageAndComputerName() {
    QFETCH(bool, escape);
    auto dlg = NewDialog();
    Child<QTabWidget>(dlg.get(), "KonfigPageControl")->setCurrentIndex(1);
    Child<QSpinBox>(dlg.get(), "EtXn")->setValue(9);
    Child<QSpinBox>(dlg.get(), "Etcopies")->setValue(2);
    Child<QLineEdit>(dlg.get(), "etikettnamn")->setText("Kuvert");
    Child<QLineEdit>(dlg.get(), "fottext")->setText("sidfot");
    Child<QLineEdit>(dlg.get(), "datornamn")->setText(QString(31, 'd'));
    // The unsigned label numbers refuse negative entries.
    Child<QSpinBox>(dlg.get(), "EtYh")->setValue(-50);
    QCOMPARE(Child<QSpinBox>(dlg.get(), "EtYh")->value(), 0);
    if (escape)
      QTest::keyClick(dlg.get(), Qt::Key_Escape);
    else
      QTest::mouseClick(Child<QPushButton>(dlg.get(), "BitBtn1"), Qt::LeftButton);
    QCOMPARE(dlg->result(), int(escape ? QDialog::Rejected : QDialog::Accepted));

    QCOMPARE(store_->konfig().dialog_page(), 2);
    QCOMPARE(store_->konfig().datornamn(), std::string(31, 'd'));
    QCOMPARE(store_->konfig().label_name(1), std::string("Kuvert"));
    const std::vector<uint8_t> file = ReadAll(settings_file());
    EtikettInstRec e;
    std::copy_n(file.begin() + long(LabelSlotOffset(1)), EtikettInstRec::kSize, e.data());
    QCOMPARE(int(e.columns()), 9);
    QCOMPARE(e.copies(), 2);
    QCOMPARE(int(e.label_height()), 0);
    UtskriftInstRec u;
    std::copy_n(file.begin() + long(PrintSlotOffset(1)), UtskriftInstRec::kSize, u.data());
    QCOMPARE(u.fottext(), std::string("sidfot"));
  }

  // Font buttons: the slot is saved before the font window; confirming
  // stores the chosen font (its size decides over the old height),
  // cancelling changes nothing.
  void fontWindowConfirmedAndCancelled() {
    auto dlg = NewDialog();
    Child<QLineEdit>(dlg.get(), "fottext")->setText("före fonten");
    const FontRec before = store_->utskrift().profil().font(SkrivarProfil::kMellan);
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "RaBitBtnMellanFont"), Qt::LeftButton);
    QCOMPARE(font_calls_, 1);
    QCOMPARE(store_->utskrift().profil().font(SkrivarProfil::kMellan).name(), before.name());
    std::vector<uint8_t> file = ReadAll(settings_file());
    QCOMPARE(size_t(file[PrintSlotOffset(1) + 1026]), Utf8ToCp1252("före fonten").size());

    QFont chosen("Courier New");
    chosen.setPointSize(20);
    chosen.setBold(true);
    chosen.setItalic(true);
    font_answer_ = chosen;
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "RaBitBtnMellanFont"), Qt::LeftButton);
    const FontRec after = store_->utskrift().profil().font(SkrivarProfil::kMellan);
    QCOMPARE(after.name(), std::string("Courier New"));
    QCOMPARE(after.size(), 20);
    QCOMPARE(after.height(), -27);
    QCOMPARE(int(after.style()), FontRec::kBold | FontRec::kItalic);
    QCOMPARE(after.charset(), before.charset());
    QCOMPARE(Child<QLineEdit>(dlg.get(), "RaEditMellanFont")->text(),
             QString("(20) \"Courier New\""));
    QVERIFY(Child<QLineEdit>(dlg.get(), "RaEditMellanFont")->font().italic());

    // The label's font goes into the label setting.
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "EtBitBtnLitenFont"), Qt::LeftButton);
    QCOMPARE(store_->etikett().profil().font(SkrivarProfil::kLiten).size(), 20);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "EtEditLitenFont")->text(),
             QString("(20) \"Courier New\""));
  }

  // The font dialog opens at the font being changed: its size in points
  // (the stored description gives a character height in pixels) and the
  // family the system uses for it.
  void fontDialogOpensAtTheFontBeingChanged() {
    FontRec rec;
    rec.set_name("Courier New");
    rec.set_size(12);
    rec.set_height(-16);
    rec.set_style(FontRec::kBold);
    QFont font;
    kv::shell::ApplyFontRec(rec, &font);
    QCOMPARE(font.pointSize(), -1);  // what the dialog was given before
    const QFont start = FontDialogStart(font);
    QCOMPARE(start.pointSize(), 12);
    QCOMPARE(start.family(), QFontInfo(font).family());
    QVERIFY(start.bold());
    // Opened for real, the dialog shows it.
    int shown_size = 0;
    std::function<void()> answer = [&] {
      auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      if (!dlg) {
        QTimer::singleShot(10, answer);
        return;
      }
      shown_size = dlg->currentFont().pointSize();
      dlg->reject();
    };
    QTimer::singleShot(0, answer);
    QFont changed = font;
    QVERIFY(!QtKonfigServices().choose_font(nullptr, &changed));
    QCOMPARE(shown_size, 12);
  }

  // Pictures 1..4 open the picture window; a chosen file is shown, a file
  // that cannot be loaded is reported on the status line, cancelling goes
  // back to the built-in picture. Picture 0 only shows.
  void pictureWindow() {
    auto dlg = NewDialog();
    const fs::path good = root_ / "bild.png";
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(QString::fromStdString(good.string())));
    picture_answer_ = QString::fromStdString(good.string());
    auto* pic2 = Child<QLabel>(dlg.get(), "PrBild2");
    QTest::mouseClick(pic2, Qt::LeftButton);
    QCOMPARE(picture_calls_, 1);
    QCOMPARE(store_->utskrift().picture_file(2), good.string());
    QCOMPARE(pic2->property("source").toString(), QString::fromStdString(good.string()));
    QCOMPARE(pic2->pixmap().size(), QSize(8, 6));

    const fs::path bad = root_ / "trasig.jpg";
    std::ofstream(bad) << "inte en bild";
    picture_answer_ = QString::fromStdString(bad.string());
    QTest::mouseClick(Child<QLabel>(dlg.get(), "PrBild3"), Qt::LeftButton);
    QCOMPARE(Child<QLabel>(dlg.get(), "PrBild3")->property("source").toString(),
             QString("PrBildres3"));
    QCOMPARE(Child<QStatusBar>(dlg.get(), "StatusBarEKonfig")->currentMessage(),
             "kan ej ladda filen \"" + QString::fromStdString(bad.string()) + "\"");

    picture_answer_.reset();
    QTest::mouseClick(pic2, Qt::LeftButton);
    QCOMPARE(store_->utskrift().picture_file(2), std::string());
    QCOMPARE(pic2->property("source").toString(), QString("PrBildres2"));

    const UtskriftInstRec u0 = store_->utskrift();
    QTest::mouseClick(Child<QLabel>(dlg.get(), "PrBild0"), Qt::LeftButton);
    QCOMPARE(picture_calls_, 3);
    QVERIFY(store_->utskrift().picture_active(0));
    QCOMPARE(store_->utskrift().picture_per_row(0), u0.picture_per_row(0));
  }

  // "skrivare": the printer chosen goes into the slot's profile; cancelled,
  // the profile stays.
  void printerWindow() {
    auto dlg = NewDialog();
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "RapportDlgButton2"), Qt::LeftButton);
    QCOMPARE(printer_calls_, 1);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "RaSkrivarval")->text(), QString("Kontor"));

    PrinterSelection s;
    s.name = "Lager";
    s.orientation = kLandscape;
    s.paper = paper::kA3;
    s.dpi_x = s.dpi_y = 300;
    printer_answer_ = s;
    QTest::mouseClick(Child<QPushButton>(dlg.get(), "RapportDlgButton2"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>(dlg.get(), "RaSkrivarval")->text(), QString("Lager"));
    const SkrivarProfil p = store_->utskrift().profil();
    QCOMPARE(p.device_name(), std::string("Lager"));
    QCOMPARE(int(p.dm_orientation()), int(kLandscape));
    QCOMPARE(int(p.dm_paper_size()), int(paper::kA3));

    QTest::mouseClick(Child<QPushButton>(dlg.get(), "etikettDlgBtn2"), Qt::LeftButton);
    QCOMPARE(store_->etikett().profil().device_name(), std::string("Lager"));
    QCOMPARE(Child<QLineEdit>(dlg.get(), "EtSkrivarval")->text(), QString("Lager"));

    // The printer reaches the file when the slot is left.
    Child<QTabBar>(dlg.get(), "RapportTabControl")->setCurrentIndex(1);
    const std::vector<uint8_t> file = ReadAll(settings_file());
    UtskriftInstRec u;
    std::copy_n(file.begin() + long(PrintSlotOffset(1)), UtskriftInstRec::kSize, u.data());
    QCOMPARE(u.profil().device_name(), std::string("Lager"));
  }

  // The settings file gone during a tab change: the slot left stays in
  // memory, the tab stays on it, so that its values are never written over
  // the slot chosen; the status line says why.
  void tabChangeWithoutFileStaysOnTheSlot() {
    auto dlg = NewDialog();
    fs::remove(settings_file());
    Child<QLineEdit>(dlg.get(), "etikettnamn")->setText("kvar");
    auto* et = Child<QTabBar>(dlg.get(), "EtikettTabControl");
    et->setCurrentIndex(4);
    QCOMPARE(et->currentIndex(), 0);
    QCOMPARE(dlg->shown_label(), 1);
    QCOMPARE(int(store_->konfig().current_label()), 1);
    QCOMPARE(store_->konfig().label_name(1), std::string("kvar"));
    QCOMPARE(store_->konfig().label_name(5), Utf8ToCp1252("Löpande 2x12 II"));
    QVERIFY(Child<QStatusBar>(dlg.get(), "StatusBarEKonfig")
                ->currentMessage()
                .startsWith(QString::fromUtf8("Kan ej läsa inställningsfilen")));
  }

  // The printer-setup window: another printer gets its own defaults and
  // none of the first printer's driver bytes.
  void printerSetupWindow() {
    PrinterSelection s;
    s.name = "Kontor";
    s.orientation = kLandscape;
    s.paper = paper::kEnvelopeDL;
    s.dpi_x = s.dpi_y = 300;
    s.driver_extra = {1, 2, 3};
    TPrinterSetupDlg dlg(*printers_, s, nullptr);
    QCOMPARE(dlg.printer()->currentText(), QString("Kontor"));
    QVERIFY(dlg.Selection() == s);
    dlg.printer()->setCurrentIndex(1);
    const PrinterSelection other = dlg.Selection();
    QCOMPARE(other.name, std::string("Lager"));
    QCOMPARE(int(other.paper), int(paper::kA4));
    QCOMPARE(int(other.dpi_x), 600);
    QCOMPARE(int(other.orientation), int(kLandscape));
    QVERIFY(other.driver_extra.empty());
  }
};

QTEST_MAIN(KonfigDialogTest)
#include "konfig_dialog_test.moc"
