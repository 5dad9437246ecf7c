// Widgets every window shares: the status bar of panels cuts a text too wide
// for its panel and shows it whole in the tooltip; the toolkit's own dialogs
// speak Swedish once the translations are loaded; the directory dialog makes
// a new folder and refuses names that are not one folder's name.
#include <unistd.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/widgets/qt_translations.h"
#include "support/offscreen_main.h"

using namespace kv::shell;

class SharedWidgetsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { FormScale = 100; }

  void longPanelTextIsElidedWithItsTooltip() {
    PanelStatusBar bar(2);
    bar.resize(300, 20);
    bar.setPanelWidth(0, 120);
    const QString text = QString::fromUtf8(
        "Företag: Aktiebolaget med det mycket långa namnet År:  3 <inga kunder inmatade>");
    bar.setPanelText(0, text);
    QCOMPARE(bar.panelText(0), text);  // the whole text is kept
    QVERIFY(bar.panel(0)->text() != text);
    QVERIFY(bar.panel(0)->text().endsWith(QChar(0x2026)));
    QVERIFY(bar.panel(0)->fontMetrics().horizontalAdvance(bar.panel(0)->text()) <= 120);
    QCOMPARE(bar.panel(0)->toolTip(), text);
    // Room enough: shown whole, no tooltip; a wider panel shows more.
    bar.setPanelText(1, "kort");
    QCOMPARE(bar.panel(1)->text(), QString("kort"));
    QVERIFY(bar.panel(1)->toolTip().isEmpty());
    bar.resize(1000, 20);
    bar.setPanelWidth(0, 900);
    QCOMPARE(bar.panel(0)->text(), text);
    QVERIFY(bar.panel(0)->toolTip().isEmpty());
  }

  void qtDialogsSpeakSwedish() {
    QVERIFY2(LoadQtTranslations(), "Debian qt6-translations-l10n is not installed");
    QCOMPARE(QCoreApplication::translate("QFontDialog", "Effects"), QString("Effekter"));
    QCOMPARE(QCoreApplication::translate("QFontDialog", "&Size"), QString("&Storlek"));
  }

  // The program's file dialogs speak Swedish in every label and button
  // (the toolkit's catalogue leaves "Look in:" and "Cancel" in English).
  void fileDialogSpeaksSwedish() {
    QVERIFY(LoadQtTranslations());
    for (auto mode : {QFileDialog::AcceptSave, QFileDialog::AcceptOpen}) {
      QFileDialog dlg(nullptr, "bild");
      dlg.setAcceptMode(mode);
      MakeSwedish(dlg);
      QStringList texts;
      for (QLabel* l : dlg.findChildren<QLabel*>()) texts << l->text();
      for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>()) texts << b->text();
      for (const char* english : {"Look in:", "Cancel", "File &name:", "&Save", "&Open"}) {
        QVERIFY2(!texts.contains(english), english);
      }
      QVERIFY(texts.contains(QString::fromUtf8("Leta i:")));
      QVERIFY(texts.contains("Avbryt"));
    }
  }

  void directoryDialogMakesAFolder() {
    QTemporaryDir dir;
    const QString start = QDir::currentPath();
    Tedatadir dlg(nullptr);
    QVERIFY(dlg.newFolderButton);
    QCOMPARE(dlg.newFolderButton->objectName(), QString("NewFolder"));
    QVERIFY(dlg.MoveList(dir.path()));
    QVERIFY(dlg.MakeFolder(QString::fromUtf8("  Säkerhetskopior ")));
    QCOMPARE(Tedatadir::ListDirectory(),
             QDir(dir.path()).canonicalPath() + QString::fromUtf8("/Säkerhetskopior"));
    for (const QString& bad : {QString(""), QString(".."), QString("a/b"), QString("x\ny")}) {
      QVERIFY2(!dlg.MakeFolder(bad), qPrintable(bad));
      QVERIFY(dlg.statusBar->currentMessage().startsWith("Kan inte skapa mappen"));
    }
    QVERIFY(!QDir(dir.path()).exists("a"));
    QVERIFY(!dlg.MakeFolder(QString::fromUtf8("Säkerhetskopior") + "/../x"));
    QVERIFY(dlg.MoveList(dir.path()));
    QVERIFY(!dlg.MakeFolder(QString::fromUtf8("Säkerhetskopior")));  // it exists
    QVERIFY(QDir::setCurrent(start));
  }
};

KV_OFFSCREEN_TEST_MAIN(SharedWidgetsTest)
#include "shared_widgets_test.moc"
