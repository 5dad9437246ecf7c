#include "gui/shell/restore_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/restore.h"
#include "core/platform/codepage.h"
#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

TAterstallDlg::TAterstallDlg(QWidget* owner, const std::string& folder, int32_t current)
    : QDialog(owner), current_(current) {
  setObjectName("aterstallDlg");
  setWindowTitle(QString::fromUtf8("återställ"));
  SetDialogBackground(this);
  auto* main = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QString::fromUtf8("säkerhetskopia i:"), this), 0, 0);
  folderEdit = new QLineEdit(FromCp1252(folder), this);
  folderEdit->setObjectName("folderEdit");
  folderEdit->setMinimumWidth(360);
  grid->addWidget(folderEdit, 0, 1);
  browseButton = new QPushButton(QString::fromUtf8("bläddra..."), this);
  browseButton->setObjectName("browseButton");
  grid->addWidget(browseButton, 0, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("företag:"), this), 1, 0);
  companyLabel = new QLabel(this);
  companyLabel->setObjectName("companyLabel");
  grid->addWidget(companyLabel, 1, 1, 1, 2);
  main->addLayout(grid);
  fileList = new QTreeWidget(this);
  fileList->setObjectName("fileList");
  fileList->setRootIsDecorated(false);
  fileList->setHeaderLabels({"fil", "storlek", QString::fromUtf8("ändrad")});
  fileList->header()->setStretchLastSection(true);
  fileList->setMinimumHeight(200);
  main->addWidget(fileList);
  faultLabel = new QLabel(this);
  faultLabel->setObjectName("faultLabel");
  faultLabel->setWordWrap(true);
  faultLabel->setStyleSheet("color: #a00000");
  main->addWidget(faultLabel);
  restoreButton = new QPushButton(QString::fromUtf8("&Återställ..."), this);
  restoreButton->setObjectName("restoreButton");
  cancelButton = new QPushButton("Avbryt", this);
  cancelButton->setObjectName("cancelButton");
  cancelButton->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(restoreButton);
  buttons->addWidget(cancelButton);
  buttons->addStretch();
  main->addLayout(buttons);
  connect(folderEdit, &QLineEdit::editingFinished, this, [this] { ShowBackup(); });
  connect(browseButton, &QPushButton::clicked, this, [this] { browseButtonClick(); });
  connect(restoreButton, &QPushButton::clicked, this, [this] { restoreButtonClick(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ShowBackup();
  ScaleWindow(this);
}

TAterstallDlg::~TAterstallDlg() {
  disconnect(folderEdit, nullptr, this, nullptr);
}

std::string TAterstallDlg::folder() const {
  return ToCp1252(folderEdit->text().trimmed());
}

void TAterstallDlg::ShowBackup() {
  fileList->clear();
  company_ = 0;
  const std::string dir = folder();
  const std::vector<int32_t> companies = data::BackupCompanies(dir);
  std::string fault;
  data::BackupContents contents;
  if (dir.empty()) {
    fault = platform::Utf8ToCp1252("Välj mappen med säkerhetskopian.");
  } else if (companies.empty()) {
    fault = platform::Utf8ToCp1252("Mappen har ingen säkerhetskopia (ingen kundfil Kund<nr>.Dat).");
  } else {
    const auto own = std::find(companies.begin(), companies.end(), current_);
    const int32_t company = own != companies.end() ? current_ : companies.front();
    contents = data::ExamineBackup(dir, company);
    companyLabel->setText(
        QString("%1  %2").arg(company, 2, 10, QChar('0')).arg(FromCp1252(contents.company_name)));
    for (const data::BackupFile& f : contents.files) {
      auto* item = new QTreeWidgetItem(
          fileList, {FromCp1252(f.name), QString::number(f.size), FromCp1252(f.changed)});
      item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int c = 0; c < 3; ++c) fileList->resizeColumnToContents(c);
    if (contents.fault.empty()) {
      company_ = company;
      company_name_ = contents.company_name;
    } else {
      fault = platform::Utf8ToCp1252("Säkerhetskopian kan inte återställas: ") + contents.fault;
    }
  }
  if (company_ == 0 && companies.empty()) companyLabel->clear();
  faultLabel->setText(FromCp1252(fault));
  faultLabel->setVisible(!fault.empty());
  restoreButton->setEnabled(company_ != 0);
}

void TAterstallDlg::browseButtonClick() {
  std::string start = folder();
  if (!start.empty() && !platform::IsPathSeparator(start.back())) start += platform::kPathSeparator;
  std::string chosen = ChooseDirectory(this, platform::Utf8ToCp1252("återställ från.."), start);
  if (chosen.empty()) return;
  folderEdit->setText(FromCp1252(chosen));
  ShowBackup();
}

void TAterstallDlg::restoreButtonClick() {
  ShowBackup();
  if (company_ == 0) return;
  replaced_ = data::ReplacedFolderName();
  const std::string question =
      platform::Utf8ToCp1252("Återställ företag ") + common::ZeroPadInt(company_, 2) + " (" +
      company_name_ +
      platform::Utf8ToCp1252(") från säkerhetskopian? De nuvarande filerna sparas i \"") +
      replaced_ + platform::Utf8ToCp1252("\" i datamappen.");
  if (common::AskDefaultNo(question)) accept();
}

void RunRestoreDialog(QWidget* owner, data::DataSession& s) {
  std::string folder = s.state().curCompany != 0 ? s.info().BackupPath1() : std::string();
  TAterstallDlg dlg(owner, folder, s.state().curCompany);
  if (dlg.exec() != QDialog::Accepted || dlg.company() == 0) return;
  const std::string backup = dlg.folder();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const data::RestoreOutcome outcome =
      data::RestoreBackup(s, backup, dlg.company(), dlg.replaced_folder());
  QApplication::restoreOverrideCursor();
  if (outcome.restored) {
    common::InfoBox(outcome.message);
  } else {
    common::MsgBoxPlain(common::kCodeInfoBox, outcome.message);
  }
}

}  // namespace kv::shell
