// The pick window, found by the object names of its controls: captions,
// hints and geometry, the all/none button and the counts in the status bar,
// the double click in a single- and a multiple-choice list, scaling; and a
// pick list run end to end through the program's pick window.
#include "gui/registers/pick_form.h"

#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gui/widgets/form_scale.h"

using namespace kv;
using namespace kv::registers;

namespace {

QStringList SelectedItems(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) out << list->item(i)->text();
  return out;
}

// A register of the records 1..n whose lines are "Kund <n>".
class LinePick : public TEPick {
 public:
  LinePick(int n, int32_t param, bool multi)
      : TEPick(nullptr, "V\xE4lj kund(er)", param, multi, true), n_(n) {}
  allStrng FormPickStr() override { return allStrng("Kund " + std::to_string(rc_)); }
  void FixtSelect(FixtRtnTypes verb, const IsamKeyStr&, int32_t& rc, bool& exst,
                  bool& file_end) override {
    exst = false;
    file_end = false;
    if (verb == data::ClearRtn) {
      rc = rc_ = 0;
    } else if (verb == data::NextRtn) {
      file_end = rc_ >= n_;
      if (!file_end) rc = ++rc_;
      exst = !file_end;
    } else if (verb == data::RcRtn) {
      exst = rc >= 1 && rc <= n_;
    }
  }

 private:
  int n_;
  int32_t rc_ = 0;
};

// Runs `act` on the modal pick window once it is open.
void WhenOpen(std::function<void(TEPickForm*)> act) {
  QTimer::singleShot(0, [act] {
    auto* form = qobject_cast<TEPickForm*>(QApplication::activeModalWidget());
    QVERIFY(form);
    act(form);
  });
}

}  // namespace

class PickFormTest : public QObject {
  Q_OBJECT
 private:
  static std::unique_ptr<TEPickForm> Form(int lines, bool multi) {
    auto form =
        std::make_unique<TEPickForm>(nullptr, QString::fromUtf8("Välj kund(er)"), multi, true);
    for (int i = 0; i < lines; ++i) form->AddLine(QString("Kund %1").arg(i + 1), false);
    form->SetStatus();
    return form;
  }
  static QString Status(TEPickForm* f) { return f->statusBar()->currentMessage(); }
  static void DoubleClick(QListWidget* list, int row) {
    QRect r = list->visualItemRect(list->item(row));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }

 private slots:
  void init() { shell::FormScale = 100; }

  void controlsHaveTheirNamesCaptionsHintsAndPlaces() {
    auto form = Form(3, true);
    QCOMPARE(form->windowTitle(), QString::fromUtf8("Välj kund(er)"));
    QCOMPARE(form->size(), QSize(401, 429));
    struct B {
      const char* name;
      const char* caption;
      const char* hint;
      int x;
    };
    for (const B& b :
         {B{"okBtn", "OK", "", 16}, B{"allbtn", "&Alla", "väljer alla respektive ingen", 136},
          B{"cancelBtn", "Avbryt", "avbryt utan att fortsätta", 296}}) {
      auto* button = form->findChild<QPushButton*>(b.name);
      QVERIFY2(button, b.name);
      QCOMPARE(button->text(), QString::fromUtf8(b.caption));
      QCOMPARE(button->toolTip(), QString::fromUtf8(b.hint));
      QCOMPARE(button->geometry().topLeft(), QPoint(b.x, 384));
    }
    auto* list = form->findChild<QListWidget*>("EPickListBox");
    QVERIFY(list);
    QCOMPARE(list->geometry(), QRect(32, 32, 385, 337));
    QCOMPARE(list->font().family(), QString("Courier New"));
    QVERIFY(list->font().bold());
    QCOMPARE(list->font().pixelSize(), 13);
    QCOMPARE(form->findChild<QFrame*>("Bevel1")->geometry(), QRect(16, 16, 417, 353));
    QVERIFY(form->findChild<QLabel*>("Image1"));
    QVERIFY(form->findChild<QStatusBar*>("StatusBar1"));
    QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
    QVERIFY(form->allbtn()->isEnabled());
    QCOMPARE(Status(form.get()), QString(" [  3]"));

    auto single = Form(3, false);
    QCOMPARE(single->EPickListBox()->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!single->allbtn()->isEnabled());
  }

  void linesKeepTheirGivenOrderAndPreselection() {
    TEPickForm form(nullptr, "x", true, true);
    form.AddLine("Zeta", false);
    form.AddLine("Alfa", true);
    QCOMPARE(form.EPickListBox()->item(0)->text(), QString("Zeta"));
    QCOMPARE(SelectedItems(form.EPickListBox()), QStringList{"Alfa"});
  }

  void allButtonSelectsAllThenNoneAndUpdatesTheCounts() {
    auto form = Form(12, true);
    QTest::mouseClick(form->allbtn(), Qt::LeftButton);
    QCOMPARE(SelectedItems(form->EPickListBox()).size(), 12);
    QCOMPARE(form->allbtn()->text(), QString("&Ingen"));
    QCOMPARE(Status(form.get()), QString(" 12 [ 12]"));
    QTest::mouseClick(form->allbtn(), Qt::LeftButton);
    QVERIFY(SelectedItems(form->EPickListBox()).isEmpty());
    QCOMPARE(form->allbtn()->text(), QString("&Alla"));
    QCOMPARE(Status(form.get()), QString(" [ 12]"));
  }

  void singleClickLeavesTheCountsDoubleClickUpdatesThem() {
    auto form = Form(4, true);
    form->show();
    QListWidget* list = form->EPickListBox();
    QRect r = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(SelectedItems(list), QStringList{"Kund 2"});
    QCOMPARE(Status(form.get()), QString(" [  4]"));
    DoubleClick(list, 2);
    QVERIFY(form->isVisible());  // several choices: the window stays
    QVERIFY(!SelectedItems(list).isEmpty());
    QCOMPARE(Status(form.get()), PickStatusText(SelectedItems(list).size(), 4).c_str());
    QCOMPARE(form->result(), 0);
  }

  void doubleClickInASingleChoiceListClosesWithOk() {
    auto form = Form(4, false);
    form->show();
    DoubleClick(form->EPickListBox(), 3);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QVERIFY(!form->isVisible());
    QCOMPARE(SelectedItems(form->EPickListBox()), QStringList{"Kund 4"});
  }

  void windowScalesByFormScale() {
    shell::FormScale = 150;
    auto form = Form(2, true);
    QCOMPARE(form->EPickListBox()->geometry(), QRect(48, 48, 578, 506));
    QCOMPARE(form->size(), QSize(602, 644));
  }

  // Through the program's pick window: the param line is shown preselected,
  // the user adds a line and presses OK; Cancel chooses nothing.
  void pickListRunsTheWindowAndTakesTheChoice() {
    UseQtPickWindow();
    SetPickWindow(nullptr);
    WhenOpen([](TEPickForm* f) {
      QCOMPARE(f->windowTitle(), QString::fromUtf8("Välj kund(er)"));
      QCOMPARE(SelectedItems(f->EPickListBox()), QStringList{"Kund 3"});
      QCOMPARE(f->statusBar()->currentMessage(), QString("  1 [  5]"));
      f->EPickListBox()->item(0)->setSelected(true);
      QTest::mouseClick(f->okBtn(), Qt::LeftButton);
    });
    LinePick pick(5, 3, true);
    pick.Execute();
    QVERIFY(pick.OkExec());
    QCOMPARE(pick.Antal(), 2);
    QCOMPARE(pick.GetPickData(0), 1);
    QCOMPARE(pick.GetPickData(1), 3);

    WhenOpen([](TEPickForm* f) {
      QTest::mouseClick(f->allbtn(), Qt::LeftButton);
      QTest::mouseClick(f->cancelBtn(), Qt::LeftButton);
    });
    LinePick cancelled(5, 0, true);
    cancelled.Execute();
    QVERIFY(!cancelled.OkExec());
  }
};

QTEST_MAIN(PickFormTest)
#include "pick_form_test.moc"
