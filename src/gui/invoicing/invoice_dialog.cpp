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

constexpr int kGridRows = kItemLines + 1;
constexpr int kLineTextLength = 48;
constexpr int kNumberLength = kInvoiceNumberLength;
constexpr int kNameLength = kCustomerNameLength;

void Beep() {
  common::CurrentUserInteraction().Beep(440, 100);
}

// A line total of a line with a text is drawn on the info colour: its cell
// carries that colour as its background.
void MarkTotal(QTableWidget* grid, int row) {
  QTableWidgetItem* total = grid->item(row, kColTotal);
  if (!total || row < 1 || row > kItemLines) return;
  const QTableWidgetItem* text = grid->item(row, kColText);
  const bool info = text && !text->text().isEmpty();
  total->setData(Qt::BackgroundRole,
                 info ? QVariant(grid->palette().brush(QPalette::ToolTipBase)) : QVariant());
}

const char* const kDiscardInvoiceQuestion =
    "Fakturan har \xe4ndrats. St\xe4nga utan att spara \xe4ndringarna?";

// The grid's cell editor and cell drawing: the editor starts with the
// cell's edit text and hands every change of its text to the dialog; a line
// total on the info colour is drawn in the tooltip's colours, unless it is
// selected or has the focus.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(TFakturaDlgForm* form) : QStyledItemDelegate(form), form_(form) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* e = new QLineEdit(parent);
    e->setObjectName("gridEditor");
    e->setFrame(false);
    if (index.column() == kColText) e->setMaxLength(kLineTextLength);
    const int row = index.row(), col = index.column();
    TFakturaDlgForm* form = form_;
    form->StringGrid1EditStarted(col, row);
    QObject::connect(e, &QLineEdit::textEdited, form, [form, row, col](const QString& t) {
      form->StringGrid1SetEditText(col, row, t);
    });
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(
        form_->StringGrid1GetEditText(index.column(), index.row()));
  }
  // The typed text was stored as it was typed; the cell shows the stored value.
  void setModelData(QWidget*, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, form_->StringGrid1CellText(index.column(), index.row()));
    if (index.column() == kColText) MarkTotal(form_->itemGrid, index.row());
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool marked = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (index.column() == kColTotal && background.isValid()) {
      if (marked) {
        // Drawn as the grid draws a marked cell, without the info colour.
        QStyleOptionViewItem plain(option);
        initStyleOption(&plain, index);
        plain.backgroundBrush = QBrush();
        const QWidget* grid = form_->itemGrid;
        grid->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, grid);
        return;
      }
      painter->save();
      painter->fillRect(option.rect, background.value<QBrush>());
      painter->setPen(option.palette.color(QPalette::ToolTipText));
      painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        index.data().toString());
      painter->restore();
      return;
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  TFakturaDlgForm* form_;
};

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
  edFrakt = shell::AddField(this, "edFrakt", 10);
  edForsakr = shell::AddField(this, "edForsakr", 10);
  edFaktavg = shell::AddField(this, "edFaktavg", 10);
  edSumma = shell::AddField(this, "edSumma", 32767, true);
  edMomspr = shell::AddField(this, "edMomspr", 32767, true);
  edMomskr = shell::AddField(this, "edMomskr", 32767, true);
  edOren = shell::AddField(this, "edOren", 32767, true);
  edAttbetala = shell::AddField(this, "edAttbetala", 32767, true);
  itemGrid = new QTableWidget(kGridRows, kGridColumns, this);
  itemGrid->setObjectName("StringGrid1");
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
    connect(e, &QLineEdit::editingFinished, this, [this] { edAmountExit(); });
  }
  for (QLineEdit* e : {edFrakt, edForsakr, edFaktavg}) {
    connect(e, &QLineEdit::textEdited, this, [this, e] { edAmountChange(e); });
  }
  connect(cbBetald, &QCheckBox::clicked, this, [this] { cbBetaldClick(); });
  cbKunder->setFocus();
}

TFakturaDlgForm::~TFakturaDlgForm() {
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
  edSumma->setText(FromCp1252(f.summa));
  edMomskr->setText(FromCp1252(f.momskr));
  edOren->setText(FromCp1252(f.oren));
  edAttbetala->setText(FromCp1252(f.attbetala));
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
  QTableWidget* g = itemGrid;
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setSelectionMode(QAbstractItemView::ContiguousSelection);
  g->setTabKeyNavigation(true);
  g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  auto* delegate = new GridDelegate(this);
  g->setItemDelegate(delegate);
  // Every keystroke has been stored; an editor left with Escape too, so the
  // grid shows what the record holds once an editor closes.
  connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] { ShowGrid(); });
  const int s = shell::FormScale;
  QFontMetrics fm(design_font);
  const int letters[kGridColumns] = {3, 49, 5, 10, 10};
  // The cells' own margins come on top of the measured text.
  const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
  int width = 2 * g->frameWidth();
  for (int c = 0; c < kGridColumns; ++c) {
    int w = fm.horizontalAdvance(QString(letters[c], QChar('X')));
    g->setColumnWidth(c, qRound(w * s / 100.0) + margin);
    width += g->columnWidth(c);
  }
  const int h = qRound(fm.boundingRect("gX").height() * s / 100.0);
  // Row 0 and column 0 are fixed: the header row and the row numbers.
  const QColor fixed = palette().color(QPalette::Button);
  for (int r = 0; r < kGridRows; ++r) {
    if (r >= 1) g->setRowHeight(r, h + h / 2);
    for (int c = 0; c < kGridColumns; ++c) {
      auto* item = new QTableWidgetItem(FromCp1252(editor_.CellText(r, c)));
      if (r == 0 || c == 0) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(fixed);
      }
      if (r >= 1 && c == 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      g->setItem(r, c, item);
    }
    MarkTotal(g, r);
  }
  // All thirteen lines in view.
  int height = 2 * g->frameWidth();
  for (int r = 0; r < kGridRows; ++r) height += g->rowHeight(r);
  g->setMinimumSize(width, height);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TFakturaDlgForm::ShowGrid() {
  for (int r = 1; r < kGridRows; ++r) {
    for (int c = 1; c < kGridColumns; ++c) ShowCell(r, c);
  }
}

void TFakturaDlgForm::ShowCell(int row, int col) {
  if (QTableWidgetItem* item = itemGrid->item(row, col)) {
    item->setText(FromCp1252(editor_.CellText(row, col)));
  }
  if (col == kColText) MarkTotal(itemGrid, row);
}

void TFakturaDlgForm::TakeFields() {
  InvoiceFields& f = editor_.fields();
  f.fakturanr = ToCp1252(edNummer->text());
  f.fakturadatum = ToCp1252(edDatum->text());
  f.forfallodag = ToCp1252(edFdatum->text());
  f.betald = cbBetald->isChecked();
  f.frakt = ToCp1252(edFrakt->text());
  f.forsakr = ToCp1252(edForsakr->text());
  f.faktavg = ToCp1252(edFaktavg->text());
  f.momsp = ToCp1252(edMomspr->text());
}

void TFakturaDlgForm::TooLarge() {
  statusBar->showMessage(FromCp1252(kAmountTooLargeText));
  Beep();
}

QString TFakturaDlgForm::StringGrid1CellText(int col, int row) const {
  return FromCp1252(editor_.CellText(row, col));
}

QString TFakturaDlgForm::StringGrid1GetEditText(int col, int row) const {
  return FromCp1252(editor_.EditText(row, col));
}

void TFakturaDlgForm::StringGrid1EditStarted(int col, int row) {
  editor_.CellEditStarted(row, col);
}

void TFakturaDlgForm::StringGrid1SetEditText(int col, int row, const QString& text) {
  if (closing_) return;
  TakeFields();
  InvoiceEditor::Edit result = editor_.SetEditText(row, col, ToCp1252(text));
  if (result == InvoiceEditor::Edit::kTooLarge) {
    TooLarge();
    return;
  }
  if (result == InvoiceEditor::Edit::kNotANumber) {
    // The cell keeps what was typed, selected, until it is typed over.
    if (auto* e = itemGrid->findChild<QLineEdit*>("gridEditor")) e->selectAll();
    Refuse(editor_.refusal(), nullptr);
    ShowCell(row, kColTotal);
    ShowSums();
    return;
  }
  // The cell under the editor shows the stored value when editing ends (a
  // change of its text now would reset the editor).
  if (result == InvoiceEditor::Edit::kRecalculated) {
    ShowCell(row, kColTotal);
    ShowSums();
    if (col == kColQuantity && editor_.quantity_clamped()) Beep();
  }
  itemGrid->viewport()->update();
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
}

void TFakturaDlgForm::edAmountExit() {
  if (closing_) return;
  TakeFields();
  switch (editor_.AmountLeft()) {
    case InvoiceEditor::Edit::kTooLarge:
      TooLarge();
      return;
    case InvoiceEditor::Edit::kNotANumber:
      statusBar->showMessage(FromCp1252(editor_.refusal()));
      FieldOf(editor_.refused_field())->selectAll();
      Beep();
      return;
    default:
      ShowSums();
  }
}

void TFakturaDlgForm::edAmountChange(QLineEdit* field) {
  if (closing_) return;
  if (!field->isModified()) return;
  const std::string text = ToCp1252(field->text());
  if (CheckAmountText(text) != AmountText::kNotANumber) return;
  Refuse(NotAnAmountText(text), field);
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
