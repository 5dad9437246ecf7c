// The restore dialog on a real backup: what it shows of the backup, a
// damaged one refused in the dialog, and the command, whose question has No
// as its default and whose Yes restores the company with one closing box.
#include "gui/shell/restore_dialog.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "core/data/backup.h"
#include "core/data/register_ops.h"
#include "core/platform/codepage.h"
#include "core/platform/disks.h"
#include "support/modal_window.h"
#include "support/no_flush_env.h"
#include "support/offscreen_main.h"
#include "support/one_company.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::shell;
using kv::testing::WhenModal;

namespace {

// Reads column 0 of the top-level rows only, in the order shown, so a caller can look for a file
// name without knowing its row.
QStringList Files(QTreeWidget* list) {
  QStringList names;
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  return names;
}

}  // namespace

// Qt Test runs init and cleanup around each test slot on this one object, so every test gets a new
// session and a new backup, while both temporary directories last for the whole run.
class RestoreDialogTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir dir_;
  QTemporaryDir backup_;
  // Declared before s_, and so destroyed after it.
  test::NoFlushEnv no_flush_{platform::Env::Default()};
  data::PlainCompanySettings settings_;
  std::unique_ptr<data::DataSession> s_;

 private slots:
  // The environment and mounts file are set before the session exists, and the company must be
  // started before there is anything to back up.
  void init() {
    platform::SetCurrentEnv(&no_flush_);
    platform::SetMountsFile(dir_.path().toStdString() + "/no-mounts");
    settings_.saved_dir = dir_.path().toStdString();
    s_ = std::make_unique<data::DataSession>(settings_);
    QVERIFY(test::StartOneCompany(*s_));
    test::ScriptedUserInteraction boxes;
    data::ChosenDirectoryUi ui(backup_.path().toStdString());
    QVERIFY(data::BackupFiles(*s_, ui));
  }
  // Reverse of init: the company is stopped and the session destroyed while no_flush_ is still the
  // current environment.
  void cleanup() {
    test::StopOneCompany(*s_);
    s_.reset();
    platform::SetMountsFile("");
    platform::SetCurrentEnv(nullptr);
  }

  void showsWhatTheBackupHolds() {
    TAterstallDlg dlg(nullptr, s_->info().BackupPath1(), 1);
    QCOMPARE(dlg.folderEdit->text(), backup_.path());
    QVERIFY(dlg.companyLabel->text().contains("01"));
    QVERIFY(dlg.companyLabel->text().contains("Firma AB"));
    const QStringList files = Files(dlg.fileList);
    QVERIFY(files.contains("Kund01.Dat"));
    QVERIFY(files.contains("Fakt0101.Dat"));
    QVERIFY(files.contains("DidaZezo.Dat"));
    // Each with its size and the day it was written.
    QCOMPARE(dlg.fileList->topLevelItem(0)->text(1),
             QString::number(QFileInfo(backup_.path() + "/Kund01.Dat").size()));
    // Row 0 is taken to be Kund01.Dat, as in the size check above. Only the start of the text is
    // compared, so a time may follow the date.
    QVERIFY(dlg.fileList->topLevelItem(0)->text(2).startsWith(
        QDate::currentDate().toString("yyyy-MM-dd")));
    QVERIFY(dlg.restoreButton->isEnabled());
    // Enter must not start a restore by accident.
    QVERIFY(dlg.cancelButton->isDefault());
    QVERIFY(dlg.faultLabel->isHidden());
  }

  void damagedBackupCannotBeChosen() {
    // Cut before the dialog is built, since the constructor already reads the backup. The next
    // init backs up again, so the damage does not carry over.
    std::filesystem::resize_file(backup_.path().toStdString() + "/Kund01.Dat", 200);
    TAterstallDlg dlg(nullptr, backup_.path().toStdString(), 1);
    QVERIFY(!dlg.restoreButton->isEnabled());
    QVERIFY(dlg.faultLabel->text().contains("Kund01"));
    // A folder that does not exist: the company name read from the earlier folder must not stay on
    // show.
    dlg.folderEdit->setText(dir_.path() + "/saknas");
    dlg.ShowBackup();
    QVERIFY(!dlg.restoreButton->isEnabled());
    QVERIFY(dlg.companyLabel->text().isEmpty());
  }

  // No to the question changes nothing; Yes restores and says so once.
  void theCommandAsksFirstAndRestores() {
    // This customer is added after the backup was taken: with n customers in the copy, the
    // register now holds n + 1, and the count tells whether a restore took place.
    data::PrepareNewKund(*s_);
    s_->kund().set_Company("Efter kopian");
    int32_t rec = 0;
    data::KundAdd(*s_, data::RecordEdit::kNew, rec);
    const int32_t customers = s_->CustomerCount();
    // No has to come first, as Yes takes the added customer away. Each turn has its own boxes, so
    // index 0 is always the question.
    for (int answer : {common::IDNO, common::IDYES}) {
      test::ScriptedUserInteraction boxes;
      boxes.AnswerBoxes({answer});
      // Set up before RunRestoreDialog, which does not return until the dialog is closed.
      WhenModal<TAterstallDlg>([](TAterstallDlg* dlg) {
        dlg->restoreButton->click();
        // No leaves the dialog open, and without this click the command would never return.
        if (dlg->isVisible()) dlg->cancelButton->click();  // after No
      });
      RunRestoreDialog(nullptr, *s_);
      QVERIFY(!boxes.boxes.empty());
      QVERIFY(boxes.boxes[0].default_no);
      // Box texts are in code page 1252 and the literals here in UTF-8, so the text is converted
      // before the search.
      QVERIFY(platform::Cp1252ToUtf8(boxes.boxes[0].text).find("ersatta ") != std::string::npos);
      if (answer == common::IDNO) {
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(s_->CustomerCount(), customers);
      } else {
        QCOMPARE(boxes.boxes.size(), size_t(2));
        QVERIFY(platform::Cp1252ToUtf8(boxes.boxes[1].text).find("återställt") !=
                std::string::npos);
        // The restored register must be open again in the same session, back at n customers.
        QVERIFY(s_->state().kundOpen);
        QCOMPARE(s_->CustomerCount(), customers - 1);
      }
    }
  }
};

KV_OFFSCREEN_TEST_MAIN(RestoreDialogTest)
#include "restore_dialog_test.moc"
