// The form scale: the default from the screen size, the choice between the
// stored and the default scale, the rounding, and the scaling of a window.
#include "gui/widgets/form_scale.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include "support/offscreen_main.h"

using namespace kv::shell;

class FormScaleTest : public QObject {
  Q_OBJECT
 private slots:
  void defaultScaleFromScreen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("scale");
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 100;
    QTest::newRow("2560x1440") << QSize(2560, 1440) << 133;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << 200;
    QTest::newRow("5120x2880") << QSize(5120, 2880) << 300;
    QTest::newRow("small screen") << QSize(800, 600) << 100;
    QTest::newRow("height decides") << QSize(3840, 1080) << 100;
    QTest::newRow("five across, 5/3") << QSize(2725, 1560) << 167;
  }
  void defaultScaleFromScreen() {
    QFETCH(QSize, screen);
    QFETCH(int, scale);
    QCOMPARE(DefaultFormScale(screen), scale);
  }

  void storedScaleOnlyInRange_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("scale");
    QTest::newRow("0 (empty settings)") << 0 << 133;
    QTest::newRow("99") << 99 << 133;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("300") << 300 << 300;
    QTest::newRow("310") << 310 << 133;
    QTest::newRow("-150") << -150 << 133;
  }
  void storedScaleOnlyInRange() {
    QFETCH(int, stored);
    QFETCH(int, scale);
    QCOMPARE(ChooseFormScale(stored, QSize(2560, 1440)), scale);
  }

  void roundsHalvesToEven() {
    QCOMPARE(ScaleValue(545, 133), 725);  // 724.85
    QCOMPARE(ScaleValue(1, 150), 2);      // 1.5
    QCOMPARE(ScaleValue(3, 150), 4);      // 4.5
    QCOMPARE(ScaleValue(450, 100), 450);
    QCOMPARE(ScaleValue(16, 133), 21);  // 21.28
  }

  void scalesGeometryAndFonts() {
    QWidget w;
    w.resize(300, 200);
    QFont f = w.font();
    f.setPointSize(10);
    w.setFont(f);
    auto* child = new QLabel("x", &w);
    child->setGeometry(10, 20, 30, 40);
    QFont bold = child->font();
    bold.setBold(true);
    bold.setPointSize(8);
    child->setFont(bold);
    ScaleWindow(&w, 150);
    QCOMPARE(w.size(), QSize(450, 300));
    QCOMPARE(child->geometry(), QRect(15, 30, 45, 60));
    QCOMPARE(w.font().pointSizeF(), 15.0);
    QCOMPARE(child->font().pointSizeF(), 12.0);
    QVERIFY(child->font().bold());
  }
};

KV_OFFSCREEN_TEST_MAIN(FormScaleTest)
#include "form_scale_test.moc"
