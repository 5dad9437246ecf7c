// The giro windows, offscreen: the register lists the forms of its file, the
// form dialogs show the buffer in their named controls, store it on "ok",
// stay open on a taken key and put the buffer back on "avbryt".
#include <stdlib.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>
#include <filesystem>

#include "core/common/messages.h"
#include "core/engine/engine.h"
#include "core/engine/status.h"
#include "gui/giro/giro_register_form.h"
#include "support/scripted_user_interaction.h"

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
    store_.AddRecSelect(true, rec);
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
    QCOMPARE(ui_.beeps.size(), size_t(1));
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
