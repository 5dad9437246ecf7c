#include "gui/invoicing/invoice_dialog.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCollator>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::invoicing {

using shell::FromCp1252;
using shell::ToCp1252;

namespace {

constexpr int kLineTextLength = 48;
constexpr int kNumberLength = kInvoiceNumberLength;
constexpr int kNameLength = kCustomerNameLength;

const char* const kDiscardInvoiceQuestion =
    "Fakturan har \xe4ndrats. St\xe4nga utan att spara \xe4ndringarna?";

}  // namespace

// The grid's cell editor and cell drawing. The editor starts with the
// cell's edit text; its text is read when it is committed (Enter, Tab or
// the focus leaving it), and one the cell refuses keeps the editor open
// with its text. A line total of a line with a text is drawn on the info
// colour (the tooltip's colours), unless it is selected or has the focus.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(TFakturaDlgForm* form) : QStyledItemDelegate(form), form_(form) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* e = new QLineEdit(parent);
    e->setObjectName("gridEditor");
    e->setFrame(false);
    if (InvoiceLinesModel::ColumnOf(index) == kColText) e->setMaxLength(kLineTextLength);
    e->setProperty(kRow, index.row());
    e->setProperty(kColumn, index.column());
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (form_->closing_) return;
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (text == index.data(Qt::EditRole).toString()) return;  // left as it was
    if (model->setData(index, text, Qt::EditRole)) {
      form_->CellStored();
    } else if (!form_->LeavingForCancel()) {
      form_->ShowSums();
      form_->statusBar->showMessage(form_->lines_->refusal());
      form_->Beep();
    }
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool marked = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const bool info = InvoiceLinesModel::ColumnOf(index) == kColTotal &&
                      !index.siblingAtColumn(kColText - 1).data().toString().isEmpty();
    if (info && !marked) {
      painter->save();
      const QPalette& p = form_->itemGrid->palette();
      painter->fillRect(option.rect, p.brush(QPalette::ToolTipBase));
      painter->setPen(p.color(QPalette::ToolTipText));
      painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                        index.data().toString());
      painter->restore();
      return;
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor || !Commits(event)) return QStyledItemDelegate::eventFilter(object, event);
    if (form_->refusing_) return true;  // the focus went to the refusal's box
    if (event->type() == QEvent::FocusOut) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      // Another window came up or the user went to another program: the
      // editor stays as it is until the user comes back.
      if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) return true;
      if (form_->closing_ || form_->LeavingForCancel())
        return QStyledItemDelegate::eventFilter(object, event);
    }
    const QModelIndex index =
        form_->lines_->index(editor->property(kRow).toInt(), editor->property(kColumn).toInt());
    const QString refusal = form_->lines_->Refusal(index, editor->text());
    if (refusal.isEmpty()) return QStyledItemDelegate::eventFilter(object, event);
    form_->RefuseCell(refusal, editor);
    return true;
  }

 private:
  static constexpr const char* kRow = "line";
  static constexpr const char* kColumn = "column";

  static bool Commits(const QEvent* event) {
    if (event->type() == QEvent::FocusOut) return true;
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<const QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        return true;
      default:
        return false;
    }
  }

  TFakturaDlgForm* form_;
};

namespace {

// The customer list's rows: the font's full height inside the margins the
// text is drawn within, so that the rings and dots above capitals (Å, Ä, Ö,
// É) are not cut off.
class FullHeightRows : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QWidget* view = option.widget;
    const QStyle* style = view ? view->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, view) + 1;
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 2 * margin));
    return size;
  }
};

}  // namespace

TFakturaDlgForm::TFakturaDlgForm(QWidget* owner, bool add, data::DataSession& data)
    : QDialog(owner), editor_(data, add) {
  setObjectName("FakturaDlgForm");
  setWindowTitle("faktura");
  shell::SetDialogBackground(this);

  edNummer = shell::AddField(this, "edNummer", kNumberLength);
  edNummer->setToolTip("fakturanummer");
  edDatum = shell::AddField(this, "edDatum", 10);
  edDatum->setToolTip("utskriftsdatum");
  edFdatum = shell::AddField(this, "edFdatum", 10);
  edFdatum->setToolTip("förfallodatum");
  for (QLineEdit* e : {edNummer, edDatum, edFdatum}) e->setStatusTip(e->toolTip());
  cbBetald = new QCheckBox("betald", this);
  cbBetald->setObjectName("cbBetald");
  cbKunder = new QComboBox(this);
  cbKunder->setObjectName("cbKunder");
  cbKunder->setEditable(true);
  cbKunder->setInsertPolicy(QComboBox::NoInsert);
  cbKunder->lineEdit()->setMaxLength(kNameLength);
  cbKunder->setItemDelegate(new FullHeightRows(cbKunder));
  // The box is as wide as its grid columns; its size is not measured over
  // every customer's name (a full customer file took most of the opening).
  cbKunder->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbKunder->setMinimumContentsLength(kNameLength);
  cbKunder->setIconSize(QSize(0, 0));  // its names carry no icons
  // Room for an amount grouped by thousands ("1 250 000,00").
  constexpr int kAmountLength = 20;
  edFrakt = shell::AddField(this, "edFrakt", kAmountLength);
  edForsakr = shell::AddField(this, "edForsakr", kAmountLength);
  edFaktavg = shell::AddField(this, "edFaktavg", kAmountLength);
  edSumma = shell::AddField(this, "edSumma", 32767, true);
  edMomspr = shell::AddField(this, "edMomspr", 32767, true);
  edMomskr = shell::AddField(this, "edMomskr", 32767, true);
  edOren = shell::AddField(this, "edOren", 32767, true);
  edAttbetala = shell::AddField(this, "edAttbetala", 32767, true);
  itemGrid = new QTableView(this);
  itemGrid->setObjectName("StringGrid1");
  lines_ = new InvoiceLinesModel(editor_, this);
  lines_->setObjectName("lines");
  const shell::OkCancelButtons buttons = shell::AddOkCancelButtons(this);
  okButton = buttons.ok;
  cancelButton = buttons.cancel;
  statusBar = shell::AddStatusBar(this);

  auto* head = new QGridLayout;
  QWidget* top_fields[] = {edNummer, edDatum, edFdatum};
  const char* top_labels[] = {"fakturanr", "fakturadatum", "förfallodag"};
  for (int i = 0; i < 3; ++i) {
    head->addWidget(new QLabel(top_labels[i], this), 0, i);
    head->addWidget(top_fields[i], 1, i);
  }
  head->addWidget(cbBetald, 1, 3);
  head->addWidget(new QLabel("kund", this), 2, 0);
  head->addWidget(cbKunder, 3, 0, 1, 3);

  auto* sums = new QGridLayout;
  QLineEdit* amount_fields[] = {edFrakt,  edForsakr, edFaktavg, edSumma,
                                edMomspr, edMomskr,  edOren,    edAttbetala};
  const char* amount_labels[] = {"frakt", "försäkr", "fakt.avg", "summa",
                                 "moms%", "moms kr", "öresutj",  "attbetala"};
  for (int i = 0; i < 8; ++i) {
    sums->addWidget(new QLabel(amount_labels[i], this), 0, i);
    sums->addWidget(amount_fields[i], 1, i);
  }

  auto* main = new QVBoxLayout(this);
  main->addLayout(head);
  main->addWidget(itemGrid);
  main->addLayout(sums);
  // What the invoice has received from the bank, only when it has.
  lbPayments = new QLabel(this);
  lbPayments->setObjectName("lbPayments");
  if (!add) {
    data::DataSession& s = editor_.session();
    payments_ = PaymentsOfInvoice(s, s.info().bokfval(), s.faktura().fnr());
  }
  lbPayments->setVisible(!payments_.empty());
  main->addWidget(lbPayments);
  main->addLayout(shell::OkCancelRow(buttons));
  main->addWidget(statusBar);

  // Creation.
  editor_.Open();
  ShowFields();
  const QFont design_font = itemGrid->font();
  shell::ScaleWindow(this);
  FillCustomers();
  SetUpGrid(design_font);

  setTabOrder(edNummer, edDatum);
  setTabOrder(edDatum, edFdatum);
  setTabOrder(edFdatum, cbBetald);
  setTabOrder(cbBetald, cbKunder);
  connect(okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(edDatum, &QLineEdit::editingFinished, this, [this] { edDatumExit(); });
  for (QLineEdit* e : {edFrakt, edForsakr, edFaktavg}) {
    connect(e, &QLineEdit::editingFinished, this, [this, e] { edAmountExit(e); });
  }
  connect(cbBetald, &QCheckBox::clicked, this, [this] { cbBetaldClick(); });
  cbKunder->setFocus();
}

TFakturaDlgForm::~TFakturaDlgForm() {
  // Hidden while its parts still live: the focus leaving a field as the
  // window goes reads nothing.
  closing_ = true;
  hide();
  cbKunder->clear();
}

void TFakturaDlgForm::ShowFields() {
  const InvoiceFields& f = editor_.fields();
  edNummer->setText(FromCp1252(f.fakturanr));
  edDatum->setText(FromCp1252(f.fakturadatum));
  edFdatum->setText(FromCp1252(f.forfallodag));
  cbBetald->setChecked(f.betald);
  edFrakt->setText(FromCp1252(f.frakt));
  edForsakr->setText(FromCp1252(f.forsakr));
  edFaktavg->setText(FromCp1252(f.faktavg));
  edMomspr->setText(FromCp1252(f.momsp));
  ShowSums();
}

void TFakturaDlgForm::ShowSums() {
  const InvoiceFields& f = editor_.fields();
  // A new credit invoice's default freight was cleared.
  if (editor_.TakeFreightCleared()) edFrakt->setText(FromCp1252(f.frakt));
  edSumma->setText(FromCp1252(f.summa));
  edMomskr->setText(FromCp1252(f.momskr));
  edOren->setText(FromCp1252(f.oren));
  edAttbetala->setText(FromCp1252(f.attbetala));
  if (!payments_.empty()) {
    lbPayments->setText(FromCp1252(PaymentsLine(payments_, editor_.session().faktura().totals())));
  }
}

namespace {

// The customer names of the list last filled, in key order as the customer
// file gives them, and the same names sorted as a Swedish reader expects: Å,
// Ä and Ö after Z, without regard to case. Sorting builds a collation key for
// every name, which took a third of the dialog's opening on a full customer
// file; the next opening on the same names takes the sorted list as it is,
// and any change of the customer file's names sorts anew.
struct SortedCustomers {
  std::vector<std::string> in_key_order;
  QStringList sorted;
};

const QStringList& SwedishOrder(const std::vector<CustomerChoice>& customers) {
  static SortedCustomers last;
  if (std::equal(customers.begin(), customers.end(), last.in_key_order.begin(),
                 last.in_key_order.end(),
                 [](const CustomerChoice& c, const std::string& name) { return c.shown == name; }))
    return last.sorted;
  static const QCollator order = [] {
    QCollator c(QLocale(QLocale::Swedish, QLocale::Sweden));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  // Each name's sort key is made once and the keys compared, as the
  // collator would compare the names.
  QStringList names;
  names.reserve(qsizetype(customers.size()));
  last.in_key_order.clear();
  for (const CustomerChoice& c : customers) {
    names << FromCp1252(c.shown);
    last.in_key_order.push_back(c.shown);
  }
  std::vector<std::pair<QCollatorSortKey, qsizetype>> keyed;
  keyed.reserve(size_t(names.size()));
  for (qsizetype i = 0; i < names.size(); ++i) keyed.emplace_back(order.sortKey(names[i]), i);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
  last.sorted.clear();
  last.sorted.reserve(names.size());
  for (const auto& k : keyed) last.sorted << names[k.second];
  return last.sorted;
}

}  // namespace

void TFakturaDlgForm::FillCustomers() {
  cbKunder->clear();
  cbKunder->addItems(SwedishOrder(editor_.customers()));
  cbKunder->setCurrentIndex(-1);
  cbKunder->setEditText(FromCp1252(editor_.customer_shown()));
}

QStringList TFakturaDlgForm::CustomerNames() const {
  QStringList names;
  for (int i = 0; i < cbKunder->count(); ++i) names << cbKunder->itemText(i);
  return names;
}

void TFakturaDlgForm::SetUpGrid(const QFont& design_font) {
  QTableView* g = itemGrid;
  g->setModel(lines_);
  g->setSelectionMode(QAbstractItemView::ContiguousSelection);
  g->setTabKeyNavigation(true);
  g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  g->setItemDelegate(new GridDelegate(this));
  g->horizontalHeader()->setHighlightSections(false);
  // Room the window gives beyond the columns goes to the line text.
  g->horizontalHeader()->setSectionResizeMode(kColText - 1, QHeaderView::Stretch);
  g->verticalHeader()->setHighlightSections(false);
  g->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const int s = shell::FormScale;
  QFontMetrics fm(design_font);
  // The letters of each column: text, quantity, price, total.
  const int letters[InvoiceLinesModel::kColumns] = {49, 6, 12, 12};
  // The cells' own margins come on top of the measured text.
  const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
  QHeaderView* numbers = g->verticalHeader();
  numbers->setMinimumWidth(qRound(fm.horizontalAdvance("XXX") * s / 100.0) + margin);
  int width = 2 * g->frameWidth() + std::max(numbers->minimumWidth(), numbers->sizeHint().width());
  for (int c = 0; c < InvoiceLinesModel::kColumns; ++c) {
    const int w = fm.horizontalAdvance(QString(letters[c], QChar('X')));
    g->setColumnWidth(c, qRound(w * s / 100.0) + margin);
    width += g->columnWidth(c);
  }
  const int h = qRound(fm.boundingRect("gX").height() * s / 100.0);
  g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  g->verticalHeader()->setDefaultSectionSize(h + h / 2);
  // All thirteen lines in view.
  const int height =
      2 * g->frameWidth() + g->horizontalHeader()->sizeHint().height() + kItemLines * (h + h / 2);
  g->setMinimumSize(width, height);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TFakturaDlgForm::TakeFields() {
  InvoiceFields& f = editor_.fields();
  f.fakturanr = ToCp1252(edNummer->text());
  f.fakturadatum = ToCp1252(edDatum->text());
  f.forfallodag = ToCp1252(edFdatum->text());
  f.betald = cbBetald->isChecked();
  f.frakt = shell::NumberFieldText(edFrakt);
  f.forsakr = shell::NumberFieldText(edForsakr);
  f.faktavg = shell::NumberFieldText(edFaktavg);
  f.momsp = ToCp1252(edMomspr->text());
}

void TFakturaDlgForm::Beep() {
  common::CurrentUserInteraction().Beep(440, 100);
}

void TFakturaDlgForm::TooLarge() {
  statusBar->showMessage(FromCp1252(kAmountTooLargeText));
  Beep();
}

void TFakturaDlgForm::RefuseCell(const QString& text, QLineEdit* editor) {
  refusing_ = true;
  shell::RefuseNumberField(editor, statusBar, ToCp1252(text));
  refusing_ = false;
}

void TFakturaDlgForm::CellStored() {
  statusBar->clearMessage();
  ShowSums();
  itemGrid->viewport()->update();
}

bool TFakturaDlgForm::LeavingForCancel() const {
  return QApplication::focusWidget() == cancelButton;
}

void TFakturaDlgForm::Refuse(const std::string& text, QLineEdit* field) {
  statusBar->showMessage(FromCp1252(text));
  if (field) {
    field->selectAll();
    field->setFocus();
  }
  Beep();
}

QLineEdit* TFakturaDlgForm::FieldOf(InvoiceEditor::Field field) const {
  switch (field) {
    case InvoiceEditor::Field::kDatum:
      return edDatum;
    case InvoiceEditor::Field::kFdatum:
      return edFdatum;
    case InvoiceEditor::Field::kFrakt:
      return edFrakt;
    case InvoiceEditor::Field::kForsakr:
      return edForsakr;
    case InvoiceEditor::Field::kFaktavg:
      return edFaktavg;
    case InvoiceEditor::Field::kKund:
      return cbKunder->lineEdit();
    case InvoiceEditor::Field::kNone:
      break;
  }
  return nullptr;
}

void TFakturaDlgForm::edDatumExit() {
  if (closing_) return;
  TakeFields();
  if (!editor_.DateLeft()) {
    // Selected, not focused: the user may be on the way to Avbryt.
    statusBar->showMessage(FromCp1252(editor_.refusal()));
    edDatum->selectAll();
    Beep();
    return;
  }
  edFdatum->setText(FromCp1252(editor_.fields().forfallodag));
  // Information only, on the status bar, and once.
  const std::string warning = editor_.YearWarning();
  if (!warning.empty()) statusBar->showMessage(FromCp1252(warning));
}

InvoiceEditor::Field TFakturaDlgForm::AmountFieldOf(const QLineEdit* field) const {
  if (field == edFrakt) return InvoiceEditor::Field::kFrakt;
  if (field == edForsakr) return InvoiceEditor::Field::kForsakr;
  return InvoiceEditor::Field::kFaktavg;
}

void TFakturaDlgForm::edAmountExit(QLineEdit* field) {
  if (closing_ || refusing_) return;
  TakeFields();
  switch (editor_.AmountLeft(AmountFieldOf(field))) {
    case InvoiceEditor::Edit::kTooLarge:
      TooLarge();
      return;
    case InvoiceEditor::Edit::kNotANumber:
      if (LeavingForCancel()) return;
      refusing_ = true;
      shell::RefuseNumberField(field, statusBar, editor_.refusal());
      refusing_ = false;
      return;
    default:
      // A refusal of this field is mended.
      statusBar->clearMessage();
      ShowSums();
  }
}

void TFakturaDlgForm::cbBetaldClick() {
  if (closing_) return;
  editor_.PaidClicked(cbBetald->isChecked());
}

void TFakturaDlgForm::okButtonClick() {
  TakeFields();
  switch (editor_.Accept(ToCp1252(cbKunder->currentText()))) {
    case InvoiceEditor::Ok::kAccepted: {
      QString shown = FromCp1252(editor_.customer_shown());
      if (!shown.isEmpty() && cbKunder->findText(shown) < 0) cbKunder->addItem(shown);
      closing_ = true;
      accept();
      return;
    }
    case InvoiceEditor::Ok::kDuplicateNumber:
      statusBar->showMessage(FromCp1252(editor_.refusal()));
      edNummer->selectAll();
      edNummer->setFocus();
      Beep();
      return;
    case InvoiceEditor::Ok::kTooLarge:
      TooLarge();
      return;
    case InvoiceEditor::Ok::kBadField:
      Refuse(editor_.refusal(), FieldOf(editor_.refused_field()));
      return;
    case InvoiceEditor::Ok::kNoCustomer:
      return;
  }
}

void TFakturaDlgForm::reject() {
  TakeFields();
  if (!closing_ && editor_.Changed(ToCp1252(cbKunder->currentText())) &&
      !common::AskDefaultNo(kDiscardInvoiceQuestion)) {
    return;
  }
  closing_ = true;
  editor_.Cancel();
  QDialog::reject();
}

void TFakturaDlgForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  setCursor(shell::ProgramCursor());
}

bool TFakturaDlgForm::event(QEvent* e) {
  // Hints show in the status bar.
  return shell::ShowStatusTip(e, statusBar) || QDialog::event(e);
}

bool RunFakturaDialog(QWidget* owner, bool add, data::DataSession& data) {
  TFakturaDlgForm dlg(owner, add, data);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace kv::invoicing
