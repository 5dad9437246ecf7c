// The register and pick windows checked against what the user does with the
// keyboard and the mouse: Enter on a focused button presses that button (the
// close or OK button answers Enter only where no other button has the focus),
// so that a user who tabs to "Avbryt" or "&Radera" and presses Enter gets
// what the button says; and the register's counts follow a selection made
// with the keys as they follow one made with the mouse.
#include <QApplication>
#include <QTest>

#include "gui/registers/pick_form.h"
#include "gui/registers/register_form.h"
#include "gui/widgets/form_scale.h"
#include "support/fake_register.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::registers;

namespace {

using Form = test::FakeRegister<TERegFormDlg>;

QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

}  // namespace

class RegistersConformanceTest : public QObject {
  Q_OBJECT
  test::FakeStore s_;
  test::ScriptedUserInteraction ui_;

  std::unique_ptr<Form> OpenRegister() {
    s_ = test::FakeStore();
    s_.Put("1", "Anna");
    s_.Put("2", "Bo");
    s_.Put("3", "Carl");
    auto form = std::make_unique<Form>(s_, nullptr, QString("kundregister"));
    form->FormCreate();
    form->show();
    QApplication::setActiveWindow(form.get());
    s_.calls.clear();
    return form;
  }

 private slots:
  void init() {
    shell::FormScale = 100;
    common::MyMsg() = MyMsgStrng();
    common::LastMsg() = MyMsgStrng();
    engine::IsamClearStatus();
  }

  // Enter on each focused button of the register window runs that button;
  // Enter in the list closes the window with OK.
  void registerEnterPressesTheFocusedButton() {
    auto form = OpenRegister();
    QListWidget* list = form->ERegListBox();
    list->item(1)->setSelected(true);  // Bo
    form->deletebtn()->setFocus();
    ui_.AnswerBoxes({common::IDYES});
    QTest::keyClick(form->deletebtn(), Qt::Key_Return);
    QVERIFY(form->isVisible());
    QCOMPARE(Items(list), QStringList({"Anna", "Carl"}));
    QCOMPARE(s_.records.count(2), size_t(0));

    s_.calls.clear();
    form->newbtn()->setFocus();
    QTest::keyClick(form->newbtn(), Qt::Key_Return);
    QVERIFY(form->isVisible());
    QCOMPARE(s_.calls.front(), std::string("check"));  // the add flow ran

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));
  }

  // Moving in the register's list with the keys is a click in the list: the
  // status bar shows the number of lines and of selected lines.
  void registerCountsFollowTheKeys() {
    auto form = OpenRegister();
    QListWidget* list = form->ERegListBox();
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(form->statusBar()->currentMessage(), QString("   3 [   1]"));
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(form->statusBar()->currentMessage(), QString("   3 [   2]"));
    // A line selected by the program (a change or an add) is no click.
    form->ShowStatusText("meddelande");
    form->Repaint();
    QCOMPARE(form->statusBar()->currentMessage(), QString("meddelande"));
  }

  // In the pick window Enter on "Avbryt" cancels and Enter on "&Alla" chooses
  // all; Enter in the list ends with OK.
  void pickEnterPressesTheFocusedButton() {
    for (bool on_cancel : {true, false}) {
      TEPickForm form(nullptr, QString::fromUtf8("Välj kund(er)"), true, true);
      for (int i = 1; i <= 3; ++i) form.AddLine(QString("Kund %1").arg(i), false);
      form.SetStatus();
      form.show();
      QApplication::setActiveWindow(&form);
      if (on_cancel) {
        form.EPickListBox()->item(0)->setSelected(true);
        form.cancelBtn()->setFocus();
        QTest::keyClick(form.cancelBtn(), Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
      } else {
        form.allbtn()->setFocus();
        QTest::keyClick(form.allbtn(), Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(form.EPickListBox()->selectedItems().size(), 3);
        QCOMPARE(form.allbtn()->text(), QString("&Ingen"));
        form.EPickListBox()->setFocus();
        QTest::keyClick(form.EPickListBox(), Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
      }
    }
  }
};

QTEST_MAIN(RegistersConformanceTest)
#include "registers_conformance_test.moc"
