// The shell's dialogs: the number entry behind GetNumber, message boxes, the
// company dialog with its input check, OK and Cancel, the address dialog's
// load and store, the data directory dialog, the about boxes, the editor's
// status texts and the links.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/common/messages.h"
#include "core/common/version.h"
#include "gui/shell/about_boxes.h"
#include "gui/shell/company_dialog.h"
#include "gui/shell/editor_launcher.h"
#include "gui/shell/payment_dialog.h"
#include "gui/shell/splash_screen.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/links.h"
#include "gui/widgets/qt_user_interaction.h"
#include "support/modal_window.h"
#include "support/offscreen_main.h"
#include "support/scripted_user_interaction.h"
#include "support/shell_fakes.h"
#include "support/typed_numbers.h"
#include "support/typing.h"

using namespace kv;
using namespace kv::shell;
using kv::testing::CallLog;
using kv::testing::FakeDataSession;
using kv::testing::WhenModal;

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

data::TAdress Address(std::initializer_list<const char*> lines) {
  data::TAdress a;
  int k = 1;
  for (const char* l : lines) a.set_line(k++, l);
  return a;
}

// A data directory of fakes, "/d", with its company "Berg AB" open.
struct BergAbOpen {
  CallLog log;
  kv::testing::FakeSettings settings{log};
  FakeDataSession data{log, settings};
  BergAbOpen() {
    settings.saved_data_dir = "/d";
    settings.ProgramInit(22, 0, 0);
    FakeDataSession::AddCompany(data.dirs["/d"], "Berg AB", 1, 0, 0);
    data.OpenInfoBase();
    data.ReopenCompany(1);
  }
};

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT
 private:
  QString working_dir_;

 private slots:
  // Every test leaves the working directory where it found it: the later
  // ones must not run in a folder that a finished test has removed.
  void init() { working_dir_ = QDir::currentPath(); }
  void cleanup() {
    const QString left = QDir::currentPath();
    QDir::setCurrent(working_dir_);
    QCOMPARE(left, working_dir_);
  }

  // GetNumber through the Qt interaction: Enter takes the typed number,
  // Escape gives back the default.
  void getNumberWithEnterAndEscape() {
    QtUserInteraction ui;
    common::SetUserInteraction(&ui);
    QString prompt;
    WhenModal<TGetNumberDlg>([&](TGetNumberDlg* dlg) {
      prompt = dlg->prompt()->text();
      QCOMPARE(dlg->number()->text(), QString("1"));
      QCOMPARE(dlg->number()->maxLength(), 5);
      dlg->number()->clear();
      QTest::keyClicks(dlg->number(), "12");
      QTest::keyClick(dlg->number(), Qt::Key_Return);
    });
    QCOMPARE(common::GetNumber(nullptr, 1, ""), 12);
    QCOMPARE(prompt, QString("Ange ett tal:"));

    WhenModal<TGetNumberDlg>([&](TGetNumberDlg* dlg) {
      prompt = dlg->prompt()->text();
      QTest::keyClicks(dlg->number(), "99");
      QTest::keyClick(dlg->number(), Qt::Key_Escape);
    });
    QCOMPARE(common::GetNumber(nullptr, 1, "antal etiketter"), 1);
    QCOMPARE(prompt, QString("antal etiketter"));
    common::SetUserInteraction(nullptr);
  }

  void questionBoxAnswersNo() {
    QtUserInteraction ui;
    common::SetUserInteraction(&ui);
    QString caption, text;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      caption = box->windowTitle();
      text = box->text();
      box->button(QMessageBox::No)->click();
    });
    common::MyMsg().Assign("Radera? \x86");  // the DOS å is shown as å
    QVERIFY(!common::MsgShow(101));
    QCOMPARE(caption, QString("??"));
    QCOMPARE(text, U("Radera? å"));
    common::SetUserInteraction(nullptr);
  }

  // The numeric fields are read when they are left or Enter is pressed:
  // what cannot be stored is refused with a box naming the field, keeps its
  // text and the focus, and OK stores nothing until it is mended.
  void companyDialogInputCheck() {
    CallLog log;
    kv::testing::FakeSettings settings(log);
    FakeDataSession data(log, settings);
    kv::test::ScriptedUserInteraction ui;
    TInfoDlgForm dlg(nullptr, false, data);
    dlg.show();
    dlg.edKopior->clear();
    dlg.edKopior->setFocus();
    QTest::keyClicks(dlg.edKopior, "2a", Qt::NoModifier, 20);
    QVERIFY(ui.boxes.empty());
    QTest::keyClick(dlg.edKopior, Qt::Key_Return);
    QCOMPARE(ui.boxes.size(), size_t(1));
    QCOMPARE(ui.boxes[0].code, common::kCodeInfoBox);
    const QString said = U("Kopior: \"2a\" går inte att lagra. Skriv ett heltal från 0 till 99.");
    QCOMPARE(FromCp1252(ui.boxes[0].text), said);
    QCOMPARE(dlg.statusBar->currentMessage(), said);
    QCOMPARE(dlg.edKopior->text(), QString("2a"));
    QCOMPARE(dlg.focusWidget(), dlg.edKopior);
    const data::InfoRec before = data.info();
    dlg.okButtonClick();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(data.info() == before);
    QCOMPARE(ui.boxes.size(), size_t(1));  // said once

    // A comma or a point is the decimal sign of the rate, which may have
    // one; the whole-number fields take none.
    const struct {
      QLineEdit* field;
      const char* typed;
      bool taken;
    } cases[] = {
        {dlg.edMoms, "25,0", true}, {dlg.edMoms, "12.5", true},   {dlg.edMoms, "e5", false},
        {dlg.edMoms, "101", false}, {dlg.edFrakt, "1,5", false},  {dlg.edFrakt, "50", true},
        {dlg.edKopior, "3", true},  {dlg.edFdagar, "1 0", false}, {dlg.edFdagar, "10", true}};
    for (const auto& c : cases) {
      ui.boxes.clear();
      c.field->setText(c.typed);
      emit c.field->editingFinished();
      QVERIFY2(ui.boxes.empty() == c.taken, c.typed);
      QCOMPARE(c.field->text(), QString(c.typed));
    }
    QCOMPARE(dlg.statusBar->currentMessage(), QString());  // mended
  }

  // Every entry of the typed-number table, typed key by key into the
  // company's freight (whole kronor) and left with Tab: a whole amount is
  // stored at OK, anything else is refused with a box and keeps its text and
  // the focus.
  void companyFreightTakesTypedNumbers() {
    BergAbOpen open;
    FakeDataSession& data = open.data;
    kv::test::ScriptedUserInteraction ui;
    for (const kv::test::TypedNumberCase& c : kv::test::kTypedNumbers) {
      TInfoDlgForm dlg(nullptr, false, data);
      dlg.show();
      QApplication::setActiveWindow(&dlg);
      QVERIFY(QTest::qWaitForWindowActive(&dlg));
      const QString typed = QString::fromUtf8(c.typed);
      const bool takes = c.number && c.whole && std::llabs(c.hundredths) <= 3276700;
      ui.boxes.clear();
      dlg.edFrakt->setFocus();
      dlg.edFrakt->selectAll();
      kv::test::TypeLikeAPerson(dlg.edFrakt, typed, 15);
      QTest::keyClick(dlg.edFrakt, Qt::Key_Tab);
      QCOMPARE(dlg.edFrakt->text(), typed);
      if (!takes) {
        QVERIFY2(ui.boxes.size() == 1, c.typed);
        QCOMPARE(dlg.focusWidget(), dlg.edFrakt);
        dlg.edFrakt->setText("0");
      }
      QVERIFY2(ui.boxes.size() == (takes ? 0u : 1u), c.typed);
      dlg.okButtonClick();
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      QCOMPARE(int64_t(data.info().frakt()) * 100, takes ? c.hundredths : 0);
    }
  }

  void companyDialogOkStoresFields() {
    BergAbOpen open;
    FakeDataSession& data = open.data;
    CallLog& log = open.log;
    data.info().set_momsp(12.5);
    kv::test::ScriptedUserInteraction ui;
    TInfoDlgForm dlg(nullptr, false, data);
    QCOMPARE(dlg.edMoms->text(), QString("13"));
    QCOMPARE(dlg.edklubb->text(), QString("Berg AB"));
    QCOMPARE(dlg.edKopior->text(), QString("2"));
    // The text fields take at most what the record stores.
    const struct {
      QLineEdit* field;
      int stored;
    } widths[] = {{dlg.edklubb, 30},       {dlg.edAdress1, 22}, {dlg.edPostgiro, 14},
                  {dlg.edBankgiro, 14},    {dlg.edSwish, 18},   {dlg.edPaypal, 64},
                  {dlg.edFakturamask, 16}, {dlg.edMomsreg, 18}};
    for (const auto& w : widths) QCOMPARE(w.field->maxLength(), w.stored);
    dlg.edklubb->setText(U("Björk & Co"));
    dlg.edFnummer->setText("17");
    dlg.cbFskatt->setChecked(false);
    log.clear();
    dlg.okButton->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(log, (CallLog{"InfoAddPut(change)"}));
    const data::InfoRec& info = data.Slot(1).rec;
    QCOMPARE(info.Company(), std::string("Bj\xf6rk & Co"));
    QCOMPARE(info.momsp(), 13.0);
    QCOMPARE(int(info.fnr()), 17);
    QVERIFY(!info.fskatt());
    QCOMPARE(data.curCompany(), 1);
  }

  // "betalning...": the payment dialog shows the company's options (here
  // the defaults of a company with a bankgiro), and what it chose reaches
  // KundVX64.ini only when the company dialog ends with OK.
  void companyDialogPaymentOptionsAreStoredOnOk() {
    QTemporaryDir dir;
    CallLog log;
    kv::testing::FakeSettings settings(log);
    settings.saved_data_dir = dir.path().toStdString();
    settings.ProgramInit(22, 0, 0);
    FakeDataSession data(log, settings);
    FakeDataSession::AddCompany(data.dirs[settings.saved_data_dir], "Berg AB", 1, 0, 0);
    data.OpenInfoBase();
    data.ReopenCompany(1);
    const QString ini = dir.path() + "/KundVX64.ini";
    for (bool ok : {false, true}) {
      TInfoDlgForm dlg(nullptr, false, data);
      dlg.edBankgiro->setText("5050-1055");
      QString note;
      WhenModal<TBetalningDlg>([&](TBetalningDlg* pay) {
        QVERIFY(pay->findChild<QRadioButton*>("rbOcrKontroll")->isChecked());
        QVERIFY(pay->findChild<QRadioButton*>("rbQrBank")->isChecked());
        QVERIFY(pay->findChild<QRadioButton*>("rbBankgiro")->isChecked());
        pay->findChild<QRadioButton*>("rbOcrLangd")->click();
        pay->findChild<QRadioButton*>("rbQrSwish")->click();
        // The account only matters to the bank QR; a Swish QR needs a number.
        QVERIFY(!pay->findChild<QRadioButton*>("rbPlusgiro")->isEnabled());
        note = pay->StatusBar1->currentMessage();
        pay->okButton->click();
      });
      dlg.betalningButton->click();
      QCOMPARE(note, U("inget swishnummer: ingen QR-kod skrivs ut"));
      if (!ok) {
        dlg.cancelButton->click();
        QVERIFY(!QFile::exists(ini));
        continue;
      }
      dlg.okButton->click();
      QFile f(ini);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), QByteArray("[company1]\nocr=2\nqr=2\nqraccount=0\n"));
    }
  }

  void companyDialogAddClosesOpenCompanyFirst() {
    CallLog log;
    kv::testing::FakeSettings settings(log);
    settings.saved_data_dir = "/d";
    settings.ProgramInit(22, 0, 0);
    FakeDataSession data(log, settings);
    FakeDataSession::AddCompany(data.dirs["/d"], "Ett", 1, 0, 0);
    FakeDataSession::AddCompany(data.dirs["/d"], "Tv\xe5", 2, 0, 0);
    data.OpenInfoBase();
    data.ReopenCompany(2);
    QVERIFY(data.kundOpen());
    log.clear();
    WhenModal<TInfoDlgForm>([&](TInfoDlgForm* dlg) {
      QCOMPARE(dlg->edklubb->text(), QString());  // a new record
      dlg->edklubb->setText("Tre");
      dlg->okButton->click();
    });
    QVERIFY(RunInfoDialog(nullptr, true, data));
    QCOMPARE(data.curCompany(), 3);
    QVERIFY(data.kundOpen());
    QVERIFY(!data.faktOpen());  // no year selected yet
    QCOMPARE(data.Slot(3).rec.Company(), std::string("Tre"));
    QCOMPARE(data.Slot(2).rec.Company(),
             std::string("Tv\xe5"));  // company 2 written back as it was
    QCOMPARE(log, (CallLog{"CloseCompany", "CloseFaktFile", "InfoAddPut(add)", "CreateKundFile"}));
  }

  void companyDialogCancelRestoresRecord() {
    BergAbOpen open;
    FakeDataSession& data = open.data;
    const data::InfoRec before = data.info();
    TInfoDlgForm dlg(nullptr, false, data);
    dlg.edklubb->setText("Annat");
    data.info().set_Company("Annat");  // as the address button writes at once
    dlg.cancelButton->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(data.info() == before);
  }

  void runnerRefusals() {
    CallLog log;
    kv::testing::FakeSettings settings(log);
    settings.saved_data_dir = "/d";
    settings.ProgramInit(22, 0, 0);
    FakeDataSession data(log, settings);
    data.dirs["/d"].info_file = false;
    data.OpenInfoBase();
    data.set_curCompany(5);
    QVERIFY(!RunInfoDialog(nullptr, false, data));
    QCOMPARE(data.curCompany(), 0);

    data.dirs["/d"].info_file = true;
    for (int i = 0; i < 8; ++i) FakeDataSession::AddCompany(data.dirs["/d"], "X", 0, 0, 0);
    data.OpenInfoBase();
    QVERIFY(!RunInfoDialog(nullptr, true, data));
    QCOMPARE(
        common::MyMsg().str(),
        std::string("Max antal f\xf6retag/f\xf6reningar/namn uppn\xe5tt kan ej addera flera!"));
  }

  void addressLoadAndStore_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("memo");
    QTest::newRow("lines 1 and 3")
        << QStringList{"Berg AB", "", "Storgatan 1"} << "Berg AB\r\n\r\nStorgatan 1";
    QTest::newRow("last line one character") << QStringList{"Box 1", "x"} << "Box 1\r\nx";
    QTest::newRow("all five") << QStringList{"a", "b", "c", "d", "e"} << "a\r\nb\r\nc\r\nd\r\ne";
    QTest::newRow("empty") << QStringList{} << "";
  }
  void addressLoadAndStore() {
    QFETCH(QStringList, lines);
    QFETCH(QString, memo);
    data::TAdress a;
    for (int k = 0; k < lines.size(); ++k) a.set_line(k + 1, lines[k].toStdString());
    QCOMPARE(QString::fromStdString(AddressMemoText(a)), memo);
    // The memo gives every line followed by CR LF.
    QVERIFY(AddressFromMemoText(memo.toStdString() + "\r\n") == a);
  }

  void addressStoreCuts() {
    data::TAdress a =
        AddressFromMemoText("123456789012345678901234567890\r\n2\r\n3\r\n4\r\n5\r\nsjätte\r\n");
    QCOMPARE(a.line(1), std::string("1234567890123456789012"));
    QCOMPARE(a.line(5), std::string("5"));
    QVERIFY(AddressFromMemoText("\r\n") == data::TAdress());
    // Blanks are kept as typed.
    QCOMPARE(AddressFromMemoText(" a \r\n").line(1), std::string(" a "));
  }

  // An empty address opens as an empty memo in the dialog's own font, so
  // what is typed lands on line 1; typing stops at 22 characters a line and
  // at five lines, with a beep and a word in the status bar.
  void addressTypingStaysWithinWhatIsStored() {
    kv::test::ScriptedUserInteraction ui;
    TadressDlg dlg(nullptr, data::TAdress());
    dlg.show();
    QPlainTextEdit* memo = dlg.adressMemo;
    QCOMPARE(memo->font(), dlg.font());
    QCOMPARE(memo->toPlainText(), QString());
    QTest::keyClicks(memo, "Berg AB");
    dlg.BitBtn1Click();
    QCOMPARE(dlg.address().line(1), std::string("Berg AB"));
    QCOMPARE(dlg.address().line(2), std::string());

    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QString(25, 'x'));
    QCOMPARE(memo->toPlainText(), "Berg AB\n" + QString(22, 'x'));
    QCOMPARE(ui.beeps.size(), size_t(3));
    QCOMPARE(dlg.statusBar->currentMessage(), U("högst 22 tecken på en rad och 5 rader"));
    for (const char* line : {"3", "4", "5", "6"}) {
      QTest::keyClick(memo, Qt::Key_Return);
      QTest::keyClicks(memo, line);
    }
    QCOMPARE(memo->toPlainText().split('\n').size(), 5);
    // Typing in the middle keeps the cursor where it was.
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, QString(20, 'y'));
    QCOMPARE(memo->toPlainText().split('\n').front(), QString(15, 'y') + "Berg AB");
  }

  void addressDialogRoundTripAndCancel() {
    data::TAdress a = Address({"Berg AB", "", "Storgatan 1"});
    TadressDlg dlg(nullptr, a);
    QCOMPARE(dlg.adressMemo->toPlainText(), QString("Berg AB\n\nStorgatan 1"));
    QCOMPARE(dlg.windowTitle(), QString("adress"));
    dlg.adressMemo->setPlainText(U("Berg AB\n\nStorgatan 1\nÖrebro"));
    dlg.BitBtn1Click();
    QCOMPARE(dlg.address().line(4), std::string("\xd6rebro"));

    data::TAdress b = a;
    WhenModal<TadressDlg>([](TadressDlg* d) {
      d->adressMemo->setPlainText("annat");
      d->cancelButton->click();
    });
    EditAddress(nullptr, b);
    QVERIFY(b == a);

    WhenModal<TadressDlg>([](TadressDlg* d) {
      d->adressMemo->setPlainText("ny rad");
      d->okButton->click();
    });
    EditAddress(nullptr, b);
    QCOMPARE(b.line(1), std::string("ny rad"));
    QCOMPARE(b.line(3), std::string());
  }

  void dataDirectoryDialog() {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir("sub");
    const QString root = QDir(tmp.path()).canonicalPath();
    const std::string start = ToCp1252(root);

    // Enter right after opening returns the given directory.
    WhenModal<Tedatadir>([](Tedatadir* d) { QTest::keyClick(d, Qt::Key_Return); });
    QCOMPARE(ChooseDirectory(nullptr, "V\xe4lj bibliotek", start), start);
    QCOMPARE(QDir::currentPath(), root);

    // Moving the list and cancelling returns nothing but leaves the working
    // directory where the list went.
    QString caption;
    WhenModal<Tedatadir>([&](Tedatadir* d) {
      caption = d->windowTitle();
      QVERIFY(d->MoveList(root + "/sub"));
      QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(ChooseDirectory(nullptr, "kopiera till..", start), std::string());
    QCOMPARE(caption, QString("kopiera till.."));
    QCOMPARE(QDir::currentPath(), root + "/sub");

    // A directory that does not exist is ignored: the list opens where the
    // working directory is.
    Tedatadir dlg(nullptr);
    dlg.Start("x", root + "/missing");
    QCOMPARE(Tedatadir::ListDirectory(), root + "/sub");
    dlg.BitBtn1Click();
    QCOMPARE(dlg.egetdir(), root + "/sub");

    QStringList drives = Tedatadir::Drives();
    QVERIFY(drives.contains("/"));
    QVERIFY(drives.contains(QDir::homePath()));

    // A folder whose name the settings file cannot hold is refused and the
    // dialog stays open; a Swedish name is taken as it is.
    for (const QString& name : {QString("Łódź data"), QString("Åsa Östlund")}) {
      QVERIFY(QDir(root).mkdir(name));
      Tedatadir picker(nullptr);
      picker.Start("x", root);
      QVERIFY(picker.MoveList(root + "/" + name));
      picker.show();
      picker.BitBtn1Click();
      const bool storable = name.startsWith(QChar(0xC5));
      QCOMPARE(picker.result() == QDialog::Accepted, storable);
      QCOMPARE(picker.egetdir() == root + "/" + name, storable);
      QCOMPARE(picker.statusBar->currentMessage().contains("Windows-1252"), !storable);
    }
    QVERIFY(!Tedatadir::UnstorableReason(QString(1025, 'a')).isEmpty());
    QVERIFY(Tedatadir::UnstorableReason(QString(1024, 'a')).isEmpty());
    // The dialogs moved the working directory into the temporary folder.
    QVERIFY(QDir::setCurrent(working_dir_));
  }

  void memoryReport() {
    platform::MemoryStatus s;
    s.memory_load = 42;
    s.total_physical = 8ull << 30;
    s.total_page_file = 10ull << 30;
    s.available_page_file = 5ull << 30;
    s.total_virtual = 128ull << 40;
    s.available_virtual = 96ull << 40;
    QCOMPARE(MemoryReportText(s, 0, 0), std::string("system 42% av totalt 8192mb\r\n"
                                                    "pagefile 50% av totalt 10240mb\r\n"
                                                    "virtual 25% av totalt 134217728mb\r\n"
                                                    "systemleft  0mb\r\n"
                                                    "totalleft  0mb"));
    QCOMPARE(MemoryReportText(platform::MemoryStatus{}, 3 << 20, 1 << 30).substr(25),
             std::string("pagefile  0% av totalt 0mb\r\n"
                         "virtual  0% av totalt 0mb\r\n"
                         "systemleft  3mb\r\n"
                         "totalleft 1024mb"));
  }

  void aboutBoxes() {
    TAboutBox box(nullptr);
    box.show();
    QCOMPARE(box.Version->text(), QString("ver  2024"));
    QCOMPARE(box.PackageVersion->text(), QString("(%1)").arg(common::kPackageVersion));
    QVERIFY(box.PackageVersion->x() > box.Version->geometry().right());
    QCOMPARE(box.PackageVersion->y(), box.Version->y());
    QCOMPARE(box.ProductName->text(), QString("KundVX64"));
    QVERIFY(box.Comments->text().startsWith("system "));

    TAboutBoxX x(nullptr);
    x.show();
    QVERIFY(x.familyEntries[3]->isChecked());
    QTest::mouseClick(x.pictures[0], Qt::LeftButton);
    QTest::mouseClick(x.familiesGroup, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(x.isVisible());
    QTest::mouseClick(&x, Qt::LeftButton, {}, QPoint(770, 100));
    QVERIFY(!x.isVisible());
  }

  void splashClosesOnClick() {
    TSplashScreen splash;
    splash.show();
    QCOMPARE(splash.size(), QSize(424, 350));
    QCOMPARE(splash.windowTitle(), QString("u  l  v  o"));
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(300, 50));
    QVERIFY(!splash.isVisible());
  }

  void editorStatusTexts_data() {
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QString>("text");
    QTest::newRow("editor starts") << QList<int>{33} << "";
    QTest::newRow("fallback starts") << QList<int>{2, 42} << "";
    QTest::newRow("neither found")
        << QList<int>{2, 2} << "winexecfel: The specified file was not found.\"notepad\"";
    QTest::newRow("path, then unknown")
        << QList<int>{3, 31} << U("winexecfel: okänt fel nummer 031\"notepad\"");
    QTest::newRow("out of resources")
        << QList<int>{0} << "winexecfel: The system is out of memory or resources.\"notepad\"";
    QTest::newRow("invalid program") << QList<int>{11}
                                     << "winexecfel: The .EXE file is invalid (non-Win32 .EXE or "
                                        "error in .EXE image).\"notepad\"";
    QTest::newRow("unknown") << QList<int>{5} << U("winexecfel: okänt fel nummer 005\"notepad\"");
  }
  void editorStatusTexts() {
    QFETCH(QList<int>, results);
    QFETCH(QString, text);
    struct Starter : ProgramStarter {
      QList<int> results;
      int Start(const std::string&, const std::string&) override { return results.takeFirst(); }
    } starter;
    starter.results = results;
    std::optional<std::string> got = StartEditor(starter, "/tmp");
    QCOMPARE(got ? QString::fromStdString(*got) : QString(), text);
    QVERIFY(starter.results.isEmpty());
  }

  void desktopEntryCommand() {
    QCOMPARE(ExecLineCommand("gedit %U"), (std::vector<std::string>{"gedit"}));
    QCOMPARE(ExecLineCommand("\"/opt/my editor/ed\" --new-window %f"),
             (std::vector<std::string>{"/opt/my editor/ed", "--new-window"}));
    QVERIFY(ExecLineCommand("").empty());
  }

  void linksOpenOrBeep() {
    kv::test::ScriptedUserInteraction ui;
    std::vector<QUrl> opened;
    bool answer = true;
    SetUrlOpener([&](const QUrl& u) {
      opened.push_back(u);
      return answer;
    });
    QVERIFY(doTheClick(WebLink(Links().web_site)));
    QCOMPARE(opened.back().toString(), QString("https://www.kundvx.example/index.html"));
    QCOMPARE(MailLink(Links().support_mail),
             QString("mailto:support@kundvx.example,info@kundvx.example?subject=program: "
                     "KundVX64"));
    QCOMPARE(ManualLink(), QString("https://www.kundvx.example/doc/ulvo.pdf"));
    QVERIFY(ui.beeps.empty());
    answer = false;
    QVERIFY(!doTheClick(ManualLink()));
    QCOMPARE(ui.beeps, (std::vector<std::pair<int, int>>{{440, 100}}));
    SetUrlOpener({});
  }

  void linkHoverColour() {
    QWidget w;
    LinkLabel link("www.kundvx.example", &w);
    const QColor normal = link.palette().color(QPalette::WindowText);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&link, &enter);
    QCOMPARE(link.palette().color(QPalette::WindowText), QColor(128, 0, 0));
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    QCOMPARE(link.palette().color(QPalette::WindowText), normal);
  }
};

KV_OFFSCREEN_TEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
