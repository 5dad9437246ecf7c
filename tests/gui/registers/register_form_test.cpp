// The register window over a register held in memory, found by the object
// names of its controls: captions, hints and geometry, the list shown in its
// sorted order with the user's selection, the buttons and the double click
// running the flows, the status bar, closing, and scaling.
#include "gui/registers/register_form.h"

#include <QStatusTipEvent>
#include <QTest>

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

QStringList SelectedItems(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) out << list->item(i)->text();
  return out;
}

}  // namespace

class RegisterFormTest : public QObject {
  Q_OBJECT
 private:
  test::FakeStore s_;
  test::ScriptedUserInteraction ui_;

  // A window over the records Åke, Bo, Carl (keys in the reverse order).
  std::unique_ptr<Form> Open() {
    s_ = test::FakeStore();
    s_.Put("3", "\xC5ke");
    s_.Put("2", "Bo");
    s_.Put("1", "Carl");
    auto form = std::make_unique<Form>(s_, nullptr, QString("kundregister"));
    form->FormCreate();
    s_.calls.clear();
    return form;
  }
  static QListWidget* List(QWidget* w) { return w->findChild<QListWidget*>("ERegListBox"); }
  static QStatusBar* Status(QWidget* w) { return w->findChild<QStatusBar*>("StatusBar1"); }
  static QPushButton* Button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(name);
  }
  static void ClickItem(QListWidget* list, int row, Qt::KeyboardModifiers mods = {}) {
    QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
  }

 private slots:
  void init() {
    shell::FormScale = 100;
    common::MyMsg() = MyMsgStrng();
    common::LastMsg() = MyMsgStrng();
    engine::IsamClearStatus();
  }

  void controlsHaveTheirNamesCaptionsHintsAndPlaces() {
    auto form = Open();
    QCOMPARE(form->windowTitle(), QString("kundregister"));
    QCOMPARE(form->size(), QSize(483, 438));
    const struct {
      const char* name;
      const char* caption;
      const char* hint;
      int x;
    } buttons[] = {
        {"newbtn", "&Ny", "lägg in en ny registerpost", 48},
        {"changebtn", "&Ändra", "ändra den valda  registerposten", 128},
        {"deletebtn", "&Radera", "radera den valda registerposten", 209},
        {"printbtn", "S&kriv", "skriv ut valda etiketter", 313},
        {"closebtn", "&Stäng", "stäng och återgå", 384},
    };
    for (const auto& b : buttons) {
      QPushButton* button = Button(form.get(), b.name);
      QVERIFY2(button, b.name);
      QCOMPARE(button->text(), QString::fromUtf8(b.caption));
      QCOMPARE(button->toolTip(), QString::fromUtf8(b.hint));
      QCOMPARE(button->geometry().topLeft(), QPoint(b.x, 382));
      QCOMPARE(button->isDefault(), std::string_view(b.name) == "closebtn");
    }
    QListWidget* list = List(form.get());
    QVERIFY(list);
    QCOMPARE(list->geometry(), QRect(24, 24, 457, 345));
    QCOMPARE(list->toolTip(), QString::fromUtf8("dubbelklicka för att ändra vald registerpost"));
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->font().family(), QString("Courier New"));
    QCOMPARE(list->font().pixelSize(), 13);
    QVERIFY(list->font().bold());
    QVERIFY(Status(form.get()));
    QVERIFY(form->findChild<QLabel*>("Image1"));
    QCOMPARE(form->findChild<QFrame*>("Bevel1")->geometry(), QRect(8, 16, 485, 361));
  }

  void listShowsSortedLinesAndDeletesTheUsersSelection() {
    auto form = Open();
    QListWidget* list = List(form.get());
    QCOMPARE(Items(list), (QStringList{"Bo", "Carl", QString::fromUtf8("Åke")}));
    QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), 2);

    ClickItem(list, 0);
    ClickItem(list, 2, Qt::ControlModifier);
    QCOMPARE(Status(form.get())->currentMessage(), QString("   3 [   2]"));

    s_.delete_message = "kund raderad";
    ui_.AnswerBoxes({common::IDYES});
    Button(form.get(), "deletebtn")->click();
    QCOMPARE(ui_.boxes.back().text, std::string("Radera 2 poster?"));
    QCOMPARE(Items(list), QStringList{"Carl"});
    QCOMPARE(s_.records.size(), size_t(1));
    QCOMPARE(Status(form.get())->currentMessage(), QString("kund raderad"));
  }

  void doubleClickChangesAndAddShowsOnlyTheNewLineSelected() {
    auto form = Open();
    QListWidget* list = List(form.get());
    s_.dialog = [](test::FakeRec& r) {
      r.line = "Adam";
      return common::IDOK;
    };
    QRect r = list->visualItemRect(list->item(1));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(!s_.calls.empty());
    QCOMPARE(s_.calls.front(), std::string("Rc 3 Carl"));
    QCOMPARE(Items(list), (QStringList{"Adam", "Bo", QString::fromUtf8("Åke")}));
    QCOMPARE(SelectedItems(list), QStringList{"Adam"});
    QCOMPARE(list->currentRow(), 0);

    ClickItem(list, 2, Qt::ControlModifier);
    s_.dialog = [](test::FakeRec& r) {
      r = test::FakeRec{"9", "Dora"};
      return common::IDOK;
    };
    Button(form.get(), "newbtn")->click();
    QCOMPARE(SelectedItems(list), QStringList{"Dora"});
    QCOMPARE(list->currentRow(), 2);
  }

  void changedLineStaysInViewInALongList() {
    auto form = Open();
    for (int i = 0; i < 100; ++i) s_.Put("k" + std::to_string(i), "L" + std::to_string(100 + i));
    form->LoadList();
    QListWidget* list = List(form.get());
    form->show();
    list->scrollToBottom();
    ClickItem(list, 99);
    s_.dialog = [](test::FakeRec& r) {
      r.line += "x";
      return common::IDOK;
    };
    Button(form.get(), "changebtn")->click();
    QCOMPARE(list->currentRow(), 99);
    QCOMPARE(list->currentItem()->text(), QString("L197x"));
    QVERIFY(list->viewport()->rect().intersects(list->visualItemRect(list->currentItem())));
  }

  void typingSearchesTheListAndTheChangeFollowsIt() {
    auto form = Open();
    QListWidget* list = List(form.get());
    form->show();
    list->setFocus();
    QTest::keyClicks(list, "c");
    QCOMPARE(list->currentRow(), 1);
    s_.dialog = [](test::FakeRec&) { return common::IDCANCEL; };
    Button(form.get(), "changebtn")->click();
    QCOMPARE(s_.calls.front(), std::string("Rc 3 Carl"));
  }

  void fullRegisterSaysSoInTheStatusBar() {
    auto form = Open();
    s_.full = true;
    Button(form.get(), "newbtn")->click();
    QCOMPARE(Status(form.get())->currentMessage(),
             QString::fromUtf8("maxantalet uppnått kan ej addera registerpost!"));
    QCOMPARE(ui_.beeps.size(), size_t(1));
    QCOMPARE(List(form.get())->count(), 3);
  }

  void hintsShowInTheStatusBarAndGiveWayToItsText() {
    auto form = Open();
    form->ShowStatusText("meddelande");
    QStatusTipEvent tip(QString::fromUtf8("lägg in en ny registerpost"));
    QCoreApplication::sendEvent(Button(form.get(), "newbtn"), &tip);
    QCOMPARE(Status(form.get())->currentMessage(), QString::fromUtf8("lägg in en ny registerpost"));
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(Button(form.get(), "newbtn"), &none);
    QCOMPARE(Status(form.get())->currentMessage(), QString("meddelande"));
  }

  void closingEndsWithOk() {
    auto form = Open();
    form->setResult(-1);
    Button(form.get(), "closebtn")->click();
    QCOMPARE(form->result(), int(QDialog::Accepted));
    form->setResult(-1);
    form->reject();  // Escape and the close box
    QCOMPARE(form->result(), int(QDialog::Accepted));
  }

  void windowScalesByFormScale() {
    shell::FormScale = 150;
    auto form = Open();
    // 483, 457 and 345 at 150 %, halves rounded to the even neighbour.
    QCOMPARE(form->width(), 724);
    QCOMPARE(List(form.get())->geometry(), QRect(36, 36, 686, 518));
    QCOMPARE(Button(form.get(), "closebtn")->x(), 576);
  }
};

QTEST_MAIN(RegisterFormTest)
#include "register_form_test.moc"
