// The label register's windows over a fresh data directory: the register
// window lists, adds, changes and deletes labels through the label dialog,
// prints the selected labels on the recording canvas, and opening refuses a
// label file it cannot use; the label dialog stores, puts back, chooses
// pictures and prints its count. Every file must pass the integrity check.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/common/messages.h"
#include "core/engine/engine.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/printing/labels.h"
#include "core/settings/settings_presets.h"
#include "gui/labels/label_dialog.h"
#include "gui/labels/label_register_form.h"
#include "support/data_dir_fixture.h"
#include "support/recording_canvas.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::framework;
namespace fs = std::filesystem;

namespace {

QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// What the next label dialog does: its memo text (UTF-8, LF lines) and
// whether it ends with OK.
struct DialogScript {
  QString text;
  bool ok = true;
  QString seen;  // what the memo showed when it opened
};

}  // namespace

class LabelRegisterTest : public QObject {
  Q_OBJECT
 private:
  std::string dir_;
  data::test::NoFlushEnv env_;
  EtikettStore store_;
  test::ScriptedUserInteraction ui_;
  DialogScript script_;
  // The label job on a recording canvas: "Laser 3x8", one dot a tenth of a
  // millimetre.
  EtikettInstRec setting_;
  UtskriftInstRec print_setting_;
  test::RecordingCanvas canvas_;
  test::RecordingView view_;
  std::unique_ptr<printing::PrintEngine> engine_;
  std::unique_ptr<printing::LabelSheet> sheet_;

  std::unique_ptr<TEEtikettRegForm> Open() {
    if (!store_.is_open()) store_.OpenEtikettFile(dir_);
    return std::make_unique<TEEtikettRegForm>(nullptr, store_, sheet_.get());
  }
  static QListWidget* List(QWidget* w) { return w->findChild<QListWidget*>("ERegListBox"); }
  static QString Status(QWidget* w) {
    return w->findChild<QStatusBar*>("StatusBar1")->currentMessage();
  }
  static void Press(QWidget* w, const char* name) { w->findChild<QPushButton*>(name)->click(); }
  void Add(TEEtikettRegForm& form, const QString& text) {
    script_ = {text, true, {}};
    Press(&form, "newbtn");
  }
  void Select(TEEtikettRegForm& form, std::vector<int> rows) {
    QListWidget* list = List(&form);
    list->clearSelection();
    for (int r : rows) list->item(r)->setSelected(true);
  }

 private slots:
  void init() {
    std::string tmpl = (fs::temp_directory_path() / "kvlabelreg-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    QVERIFY(::mkdtemp(buf.data()) != nullptr);
    dir_ = buf.data();
    platform::SetCurrentEnv(&env_);
    QVERIFY(engine::InitIsam(0, 200) > 0);
    common::MyMsg().Assign("");
    common::LastMsg().Assign("");

    canvas_ = test::RecordingCanvas();
    canvas_.page_width = 2100;
    canvas_.page_height = 2970;
    engine_ = std::make_unique<printing::PrintEngine>();
    engine_->set_canvas(&canvas_);
    engine_->set_view(&view_);
    engine_->set_print_setting(&print_setting_);
    auto konfig = std::make_unique<KonfigRec>();
    SkrivarProfil printer;
    printer.set_device_name("Etikettskrivare");
    PresetEtikett(1, printer, &setting_, konfig.get());
    SkrivarProfil p = setting_.profil();
    p.set_device_mode_present(true);
    p.set_dm_dpi_x(254);
    p.set_dm_dpi_y(254);
    setting_.set_profil(p);
    sheet_ = std::make_unique<printing::LabelSheet>(*engine_, &setting_);

    TEEtikettRegForm::SetDialogRunner([this](TEEtikettRegForm& form) {
      TEtikettDlg dlg(&form, form.store(), sheet_.get());
      script_.seen = dlg.etikettMemo()->toPlainText();
      dlg.etikettMemo()->setPlainText(script_.text);
      dlg.findChild<QPushButton*>(script_.ok ? "BitBtn1" : "BitBtn2")->click();
      return dlg.result();
    });
  }

  void cleanup() {
    TEEtikettRegForm::SetDialogRunner(nullptr);
    TEtikettDlg::SetPictureChooser(nullptr);
    store_.CloseEtikettFile();
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() != ".DAT") continue;
      engine::FileBlock* fb = nullptr;
      engine::OpenOptions options;
      options.read_only = true;
      engine::OpenFileBlock(fb, dir_ + "/" + entry.path().stem().string(), options);
      QVERIFY(engine::IsamSucceeded());
      std::vector<std::string> problems = engine::CheckFileBlock(*fb);
      engine::CloseFileBlock(fb);
      QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
    }
    engine::ExitIsam();
    platform::SetCurrentEnv(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void addChangeAndDeleteThroughTheDialog() {
    auto form = Open();
    QCOMPARE(form->windowTitle(), QString("etikettegister"));
    QVERIFY(Items(List(form.get())).isEmpty());

    Add(*form, "");  // an empty memo is stored as XXX
    Add(*form, QString::fromUtf8("Östen\nGatan 1"));
    Add(*form, "En mycket lång första rad som inte ryms\nrad 2");
    QCOMPARE(Items(List(form.get())),
             (QStringList{"En mycket lång första rad som ", "XXX", QString::fromUtf8("Östen")}));
    QCOMPARE(store_.FindKeyRec("XXX") != 0, true);

    // A change opens the dialog on the stored text, with its lines.
    Select(*form, {2});
    script_ = {"Adam\nGatan 2", true, {}};
    Press(form.get(), "changebtn");
    QCOMPARE(script_.seen, QString::fromUtf8("Östen\nGatan 1"));
    QCOMPARE(Items(List(form.get())).front(), QString("Adam"));
    QVERIFY(store_.FindKeyRec("Adam") != 0);
    QCOMPARE(store_.FindKeyRec(platform::Utf8ToCp1252("Östen")), 0);

    // A cancelled change keeps the label and its key.
    Select(*form, {0});
    script_ = {"Bertil", false, {}};
    Press(form.get(), "changebtn");
    QCOMPARE(Items(List(form.get())).front(), QString("Adam"));
    QVERIFY(store_.FindKeyRec("Adam") != 0);

    // A second label with the same first line is refused; no line is added.
    Add(*form, "Adam\nannan");
    QCOMPARE(List(form.get())->count(), 3);
    QCOMPARE(engine::IsamError(), engine::err::kAddKeyExists);

    Select(*form, {0});
    ui_.AnswerBoxes({common::IDYES});
    Press(form.get(), "deletebtn");
    QCOMPARE(ui_.boxes.back().text, std::string("Radera etikett Adam?"));
    QCOMPARE(Status(form.get()), QString("Etikett \"Adam\", raderad..."));
    QCOMPARE(Items(List(form.get())), (QStringList{"En mycket lång första rad som ", "XXX"}));

    // The list comes back from the file as it was left.
    form.reset();
    form = Open();
    QCOMPARE(Items(List(form.get())), (QStringList{"En mycket lång första rad som ", "XXX"}));
  }

  void printsTheSelectedLabels() {
    auto form = Open();
    Add(*form, "Anna\nGatan 1");
    Add(*form, "Bo");
    Add(*form, "Carl");
    Select(*form, {0, 2});
    Press(form.get(), "printbtn");
    QStringList texts;
    for (const test::DrawOp& op : canvas_.Texts()) texts << QString::fromStdString(op.text);
    QCOMPARE(texts, (QStringList{"Anna", "Gatan 1", "Carl"}));
    QCOMPARE(view_.i_text, std::string("    3"));
    QCOMPARE(view_.n_text, std::string("[    3]"));
    QCOMPARE(canvas_.Of(test::DrawOp::kEndDoc).size(), size_t(1));
    QVERIFY(!sheet_->job_open());
  }

  void dialogPicturesCancelAndPrint() {
    Open();
    store_.buffer().set_Etk("BITMAP/finns/inte.bmp");
    TEtikettDlg dlg(nullptr, store_, sheet_.get());
    QCOMPARE(dlg.windowTitle(), QString("etikett"));
    QCOMPARE(dlg.statusBar()->currentMessage(), QString("kan ej ladda filen \"/finns/inte.bmp\""));

    // A picture file chosen on the picture area becomes the label's text.
    const std::string picture = dir_ + "/bild.png";
    QPixmap(20, 10).save(QString::fromStdString(picture));
    std::string offered;
    TEtikettDlg::SetPictureChooser([&](QWidget*, const std::string& current) {
      offered = current;
      return picture;
    });
    QTest::mouseClick(dlg.picture(), Qt::LeftButton);
    QCOMPARE(offered, std::string("/finns/inte.bmp"));
    QCOMPARE(dlg.etikettMemo()->toPlainText(), QString::fromStdString("BITMAP" + picture));
    QVERIFY(!dlg.picture()->pixmap().isNull());

    // Cancel puts the label back as it was.
    dlg.cancelButton()->click();
    QCOMPARE(store_.buffer().Etk(), std::string("BITMAP/finns/inte.bmp"));

    // The memo takes 240 characters, a line break counting as two.
    TEtikettDlg limited(nullptr, store_, sheet_.get());
    limited.etikettMemo()->setPlainText(QString(100, 'a') + "\n" + QString(200, 'b'));
    QCOMPARE(limited.MemoText(), std::string(100, 'a') + "\r\n" + std::string(138, 'b'));

    // "Skriv" stores the memo and prints the count, three cells in a row.
    TEtikettDlg printing(nullptr, store_, sheet_.get());
    QCOMPARE(printing.printCount()->value(), 1);
    printing.etikettMemo()->setPlainText("Tre\ng\xC3\xA5ngerr");
    printing.printCount()->setValue(3);
    printing.printbtn()->click();
    QCOMPARE(store_.buffer().Etk(), platform::Utf8ToCp1252("Tre\r\ngångerr"));
    std::vector<test::DrawOp> texts = canvas_.Texts();
    QCOMPARE(texts.size(), size_t(6));
    QVERIFY(texts[0].r.left < texts[2].r.left && texts[2].r.left < texts[4].r.left);
    QCOMPARE(texts[0].r.top, texts[4].r.top);
  }

  void openingRefusesAFileItCannotUse() {
    engine::KeySpecTable keys{};
    keys[0] = {30, 0};
    data::CreateFileBlock(dir_ + "/Etikett", 100, 1, keys);
    QVERIFY(!OpenLabelRegister(nullptr, dir_, store_));
    QCOMPARE(common::MyMsg().str(), std::string("fel med Etikettfilerna"));
    fs::remove(dir_ + "/Etikett.DAT");
    fs::remove(dir_ + "/Etikett.IX");
    fs::remove(dir_ + "/Etikett.DIA");

    // A missing file is made, the window shown, and the file closed after.
    QTimer::singleShot(0, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    QVERIFY(OpenLabelRegister(nullptr, dir_, store_));
    QVERIFY(!store_.is_open());
    QVERIFY(fs::exists(dir_ + "/Etikett.DAT"));
  }
};

QTEST_MAIN(LabelRegisterTest)
#include "label_register_test.moc"
