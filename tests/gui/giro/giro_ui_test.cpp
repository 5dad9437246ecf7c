// The giro windows, offscreen: the register lists the forms of its file, the
// form dialogs show the buffer in their named controls, store it on "ok",
// stay open on a taken key and put the buffer back on "avbryt".
#include <stdlib.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QtTest>
#include <filesystem>

#include "core/common/messages.h"
#include "core/engine/engine.h"
#include "core/engine/status.h"
#include "core/settings/settings_store.h"
#include "gui/giro/giro_form_picture.h"
#include "gui/giro/giro_register_form.h"
#include "support/scripted_user_interaction.h"
#include "support/typed_numbers.h"
#include "support/typing.h"

using namespace kv;
using namespace kv::framework::giro;
namespace fs = std::filesystem;

class GiroUiTest : public QObject {
  Q_OBJECT
 private:
  std::string dir_;
  GiroStore store_;
  test::ScriptedUserInteraction ui_;

  void Add(const char* name, const char* lnr) {
    store_.CheckBeforeAdding();
    store_.buffer().set_Mottagare(name);
    store_.buffer().set_Lnr(lnr);
    int32_t rec = 0;
    store_.AddRecSelect(data::RecordEdit::kNew, rec);
    QVERIFY(engine::IsamSucceeded());
  }

 private slots:
  void init() {
    std::string tmpl = (fs::temp_directory_path() / "kvgiroui-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    QVERIFY(::mkdtemp(buf.data()) != nullptr);
    dir_ = buf.data();
    QVERIFY(engine::InitIsam(0, 200) > 0);
    QVERIFY(store_.OpenGiroFile(dir_, Tgirotyp::plusgiro));
  }
  void cleanup() {
    store_.CloseGiroFile();
    engine::ExitIsam();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void registerListsTheFormsOfItsFile() {
    Add("Plus", "");
    Add("Post", "2");
    TEGiroRegForm form(nullptr, Tgirotyp::postgiro, store_);
    QCOMPARE(form.windowTitle(), QString("giroregister"));
    QCOMPARE(form.ERegListBox()->count(), 2);
    QCOMPARE(form.ERegListBox()->item(1)->text(), QString("................ Post_2"));
  }

  void deleteAsksFirstWithNoAsDefault() {
    Add("Plus", "");
    Add("Post", "2");
    TEGiroRegForm form(nullptr, Tgirotyp::plusgiro, store_);
    form.ERegListBox()->item(0)->setSelected(true);
    ui_.AnswerBoxes({common::IDNO});
    form.deletebtn()->click();
    QCOMPARE(ui_.boxes.back().text, std::string("Radera giroblankett till Plus?"));
    QVERIFY(ui_.boxes.back().default_no);
    QCOMPARE(form.ERegListBox()->count(), 2);

    form.ERegListBox()->item(1)->setSelected(true);
    ui_.AnswerBoxes({common::IDYES});
    form.deletebtn()->click();
    QCOMPARE(ui_.boxes.back().text, std::string("Radera 2 giroblanketter?"));
    QCOMPARE(form.ERegListBox()->count(), 0);
  }

  void dialogShowsTheBufferInItsNamedControls() {
    store_.buffer().set_Mottagare("\xC5sa");
    store_.buffer().set_AttBetala("abc");
    store_.buffer().set_gtxt("rad 1\r\nrad 2");
    store_.buffer().set_Referens("R");
    TpostgiroDlg post(nullptr, Tgirotyp::postgiro, store_);
    QCOMPARE(post.windowTitle(), QString("postgiroblankett"));
    QCOMPARE(post.findChild<QLineEdit*>("Edit3")->text(), QString::fromUtf8("\xC3\x85sa"));
    QCOMPARE(post.findChild<QSpinBox*>("SpinEdit2")->value(), 0);
    QCOMPARE(post.findChild<QSpinBox*>("SpinEdit2")->maximum(), 9999);
    QCOMPARE(post.findChild<QPlainTextEdit*>("Memo2")->toPlainText(), QString("rad 1\nrad 2"));
    QCOMPARE(post.findChild<QLineEdit*>("Edit1")->text(), QString("R"));
    QCOMPARE(post.findChild<QSpinBox*>("kopior")->value(), 1);
    TplusgiroDlg plus(nullptr, Tgirotyp::plusgiro, store_);
    QCOMPARE(plus.findChild<QLineEdit*>("Edit1"), nullptr);
    TbankgiroDlg bank(nullptr, Tgirotyp::bankgiro, store_);
    QVERIFY(bank.findChild<QLineEdit*>("tillnamn1") != nullptr);
    QCOMPARE(bank.findChild<QSpinBox*>("attbetala")->maximum(), 999999);
  }

  // Every entry of the typed-number table, typed key by key into the
  // bankgiro amount and ended with Enter: a whole amount of 0..999999 is
  // stored as typed, anything else is refused with a box, keeps its text and
  // the focus, and "ok" stores nothing until it is mended.
  void amountTakesTypedNumbers() {
    for (const kv::test::TypedNumberCase& c : kv::test::kTypedNumbers) {
      store_.CheckBeforeAdding();
      TbankgiroDlg dlg(nullptr, Tgirotyp::bankgiro, store_);
      dlg.show();
      QApplication::setActiveWindow(&dlg);
      QVERIFY(QTest::qWaitForWindowActive(&dlg));
      dlg.name_edit()->setText("Acme");
      QSpinBox* amount = dlg.amount_spin();
      const QString typed = QString::fromUtf8(c.typed);
      const bool takes = c.number && c.whole && c.hundredths >= 0 && c.hundredths <= 99999900;
      ui_.boxes.clear();
      amount->setFocus();
      amount->selectAll();
      kv::test::TypeLikeAPerson(amount, typed, 15);
      QCOMPARE(amount->text(), typed);
      QTest::keyClick(amount, Qt::Key_Return);
      if (takes) {
        QVERIFY2(ui_.boxes.empty(), c.typed);
        QCOMPARE(int64_t(amount->value()) * 100, c.hundredths);
      } else {
        QVERIFY2(ui_.boxes.size() == 1, c.typed);
        QCOMPARE(amount->text(), typed);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(amount));
        dlg.okbtn()->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        amount->setValue(0);
      }
      dlg.okbtn()->click();
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      QCOMPARE(store_.buffer().AttBetala(),
               takes ? std::to_string(c.hundredths / 100) : std::string("0"));
    }
  }

  void okStoresOrStaysOpenAndAvbrytPutsTheBufferBack() {
    Add("Acme", "1");
    store_.CheckBeforeAdding();
    TplusgiroDlg dlg(nullptr, Tgirotyp::plusgiro, store_);
    dlg.name_edit()->setText("Acme");
    dlg.lnr_edit()->setText("1");
    dlg.text_memo()->setPlainText("a\nb");
    dlg.amount_spin()->setValue(25);
    dlg.okbtn()->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));  // still open
    QVERIFY(dlg.statusBar()->currentMessage().startsWith("Mottagare och littera finns redan"));
    // 440 Hz, then the system's beep.
    QCOMPARE(ui_.beeps, (std::vector<std::pair<int, int>>{{440, 100}, {0, 0}}));
    dlg.lnr_edit()->setText("2");
    dlg.okbtn()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(store_.buffer().Lnr(), std::string("2"));
    QCOMPARE(store_.buffer().gtxt(), std::string("a\r\nb"));
    QCOMPARE(store_.buffer().AttBetala(), std::string("25"));

    TGiroRec before = store_.buffer();
    TbankgiroDlg bank(nullptr, Tgirotyp::bankgiro, store_);
    bank.name_edit()->setText("Annan");
    bank.okbtn()->click();
    QCOMPARE(store_.buffer().Mottagare(), std::string("Annan"));
    bank.cancelbtn()->click();
    QVERIFY(store_.buffer() == before);
  }

  // A wrong giro number is named by its field, which is selected.
  void refusedNumberNamesAndSelectsItsField() {
    TpostgiroDlg dlg(nullptr, Tgirotyp::postgiro, store_);
    dlg.name_edit()->setText("Acme");
    dlg.till_edit()->setText("1234-5674");
    dlg.own_edit()->setText("1234-5675");
    dlg.okbtn()->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.statusBar()->currentMessage(),
             QString::fromUtf8("fel på gironummer i \"eget konto\""));
    QCOMPARE(dlg.own_edit()->selectedText(), QString("1234-5675"));
    dlg.till_edit()->setText("1234-5675");
    dlg.okbtn()->click();
    QCOMPARE(dlg.statusBar()->currentMessage(),
             QString::fromUtf8("fel på gironummer i \"till gironummer\""));
    QCOMPARE(dlg.till_edit()->selectedText(), QString("1234-5675"));
  }

  // Each dialog shows its paper form behind the controls; the bankgiro
  // dialog's hint stands in its status bar; the memos and the own account
  // keep the dialog's font while the recipient takes the label printer's big
  // font.
  void dialogsShowTheirFormTheHintAndReadableFonts() {
    framework::Settings().set_documents_folder(dir_);
    framework::Settings().Start(22, false);
    TplusgiroDlg plus(nullptr, Tgirotyp::plusgiro, store_);
    TpostgiroDlg post(nullptr, Tgirotyp::postgiro, store_);
    TbankgiroDlg bank(nullptr, Tgirotyp::bankgiro, store_);
    QImage images[3];
    int i = 0;
    for (TGiroDlg* dlg : {static_cast<TGiroDlg*>(&plus), static_cast<TGiroDlg*>(&post),
                          static_cast<TGiroDlg*>(&bank)}) {
      QLabel* picture = dlg->findChild<QLabel*>("Image1");
      QVERIFY(picture && picture == dlg->formPicture());
      QCOMPARE(picture->geometry(), QRect(0, 0, 640, 392));
      QImage image = picture->pixmap().toImage();
      QCOMPARE(image.size(), QSize(640, 392));
      // Paper at the left edge, boxes and captions drawn on it.
      const Tgirotyp kinds[] = {Tgirotyp::plusgiro, Tgirotyp::postgiro, Tgirotyp::bankgiro};
      QCOMPARE(image.pixelColor(2, 300), GiroPaperColour(kinds[i]));
      QSet<QRgb> colours;
      for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
      QVERIFY2(colours.size() > 4, "a plain sheet");
      images[i++] = image;
      QCOMPARE(dlg->text_memo()->font(), dlg->font());
      QCOMPARE(dlg->address_memo()->font(), dlg->font());
      QCOMPARE(dlg->own_edit()->font(), dlg->font());
    }
    QVERIFY(images[0] != images[2]);
    QCOMPARE(
        bank.statusBar()->currentMessage(),
        QString::fromUtf8("fyll i en bankgirotalong och skriv ut enligt etikettinställningarna"));
    QCOMPARE(plus.statusBar()->currentMessage(), QString());
    QVERIFY(bank.name_edit()->font() != bank.font());
  }

  void aRegisterWhoseFileCannotBeOpenedIsNotShown() {
    store_.CloseGiroFile();
    common::MyMsg().Assign("");
    QVERIFY(!OpenGiroRegister(nullptr, Tgirotyp::bankgiro, dir_ + "/saknas/djupt"));
    QCOMPARE(common::MyMsg().str(), std::string("fel med girofilerna"));
    QVERIFY(!store_.is_open());
  }
};

QTEST_MAIN(GiroUiTest)
#include "giro_ui_test.moc"
