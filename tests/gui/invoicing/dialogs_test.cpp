// The customer dialog and the invoice dialog over a real data directory (one
// company, year 1 selected, a fixed clock, scripted boxes), driven as the
// customer and invoice registers drive them: OK and Cancel, the name and
// number checks, the item grid recalculating as cells are typed, the amount
// fields, the paid box booked at once, the customer look-up and amounts too
// large to store.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "gui/invoicing/customer_dialog.h"
#include "gui/invoicing/invoice_dialog.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/form_scale.h"
#include "support/modal_window.h"
#include "support/no_flush_env.h"
#include "support/offscreen_main.h"
#include "support/one_company.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::invoicing;
using kv::testing::WhenModal;

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}
// Texts as the records hold them: Windows-1252.
std::string W(const char* utf8) {
  return platform::Utf8ToCp1252(utf8);
}

using NoFlushEnv = kv::test::NoFlushEnv;

}  // namespace

class InvoicingDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  data::PlainCompanySettings settings_;
  std::unique_ptr<data::DataSession> session_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;
  NoFlushEnv no_flush_;

  data::DataSession& s() { return *session_; }

  // Customers and invoices as the registers add them.
  int32_t AddCustomer(const std::string& name) {
    data::PrepareNewKund(s());
    s().kund().set_Company(name);
    int32_t rec = 0;
    data::KundAdd(s(), data::RecordEdit::kNew, rec);
    return rec;
  }
  int32_t AddInvoice(const std::string& number, int32_t kundrec, double totals) {
    data::PrepareNewFaktura(s());
    s().faktura().set_fnr(number);
    s().faktura().set_kundrec(kundrec);
    s().faktura().set_totals(totals);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    return rec;
  }
  // The invoice register's change path before the dialog: the invoice's key
  // is taken away and the record reloaded with its customer.
  void BeginChange(int32_t rec) {
    int32_t rc = rec;
    bool exists = false, end = false;
    data::FaktSelect(s(), data::RcRtn, "", rc, exists, end);
    data::FaktDelete(s(), data::RcRtn, "", rec, data::Removal::kKeysOnly);
  }
  data::KundRec CustomerOnDisk(int32_t rec) {
    data::KundRec k;
    data::GetRec(s().kund_file(), rec, k);
    return k;
  }
  data::FakturaRec InvoiceOnDisk(int32_t rec) {
    data::FakturaRec f;
    data::GetRec(s().fakt_file(), rec, f);
    return f;
  }

  // Types `text` into grid cell (row, col) as the user does; the editor
  // stays open until CloseCell or the next TypeCell.
  static QLineEdit* TypeCell(TFakturaDlgForm& d, int row, int col, const QString& text) {
    CloseCell(d);
    QTableWidget* g = d.itemGrid;
    g->setCurrentCell(row, col);
    g->editItem(g->item(row, col));
    auto* e = g->findChild<QLineEdit*>("gridEditor");
    if (!e) return nullptr;
    e->selectAll();
    QTest::keyClicks(e, text);
    return e;
  }
  static void CloseCell(TFakturaDlgForm& d) {
    d.itemGrid->setCurrentCell(0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Enter(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    emit field->editingFinished();
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settings_ = {};
    settings_.saved_dir = dir_->path().toStdString();
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
    common::MyMsg().Assign("");
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    platform::SetCurrentEnv(&no_flush_);
    session_ = std::make_unique<data::DataSession>(settings_);
    QVERIFY(kv::test::StartOneCompany(s()));
  }
  void cleanup() {
    kv::test::StopOneCompany(s());
    session_.reset();
    ui_.reset();
    common::SetClock({});
    platform::SetCurrentEnv(nullptr);
    dir_.reset();
  }

  // A new invoice opens with the number from the mask, today's date, the due
  // date after the company's payment days, no customer and the company's
  // freight; the customer list holds every customer in order, an old name
  // converted from the DOS code page and an empty name as "__".
  void newInvoiceOpens() {
    AddCustomer("Berg AB");
    AddCustomer("\x94stra IK");  // ö in the DOS code page
    AddCustomer("");
    AddCustomer("almqvist");
    s().info().set_betvillkor(20);
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    QCOMPARE(d.windowTitle(), QString("faktura"));
    QCOMPARE(d.edNummer->text(), QString("FKT93-0001"));
    QCOMPARE(d.edDatum->text(), QString("2024-04-16"));
    QCOMPARE(d.edFdatum->text(), QString("2024-05-06"));
    QCOMPARE(d.edFrakt->text(), QString("80.00"));
    QCOMPARE(d.edMomspr->text(), QString("25.00"));
    QCOMPARE(d.edAttbetala->text(), QString("0.00"));  // nothing recalculated on opening
    QCOMPARE(d.cbKunder->currentText(), QString());
    QCOMPARE(d.CustomerNames(), QStringList({"__", "almqvist", "Berg AB", U("östra IK")}));
    QCOMPARE(d.itemGrid->rowCount(), 14);
    QCOMPARE(d.itemGrid->columnCount(), 5);
    QCOMPARE(d.itemGrid->item(0, 1)->text(), QString("specifikation....."));
    QCOMPARE(d.itemGrid->item(7, 0)->text(), QString(" 7"));
    QCOMPARE(d.itemGrid->item(13, 3)->text(), QString("0.00"));
  }

  // An existing invoice opens with its stored due date and its customer; a
  // changed invoice date recomputes the due date from the current terms.
  void existingInvoiceKeepsDueDateUntilDateIsLeft() {
    int32_t k = AddCustomer("Berg AB");
    data::PrepareNewFaktura(s());
    s().faktura().set_fnr("F-7");
    s().faktura().set_tDatum("2024-01-10");
    s().faktura().set_fDatum("2024-01-31");
    s().faktura().set_kundrec(k);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    s().info().set_betvillkor(10);
    BeginChange(rec);
    TFakturaDlgForm d(nullptr, false, s());
    QCOMPARE(d.edFdatum->text(), QString("2024-01-31"));
    QCOMPARE(d.cbKunder->currentText(), QString("Berg AB"));
    QCOMPARE(s().kund().Company(), std::string("Berg AB"));
    Enter(d.edDatum, "2024-02-01");
    QCOMPARE(d.edFdatum->text(), QString("2024-02-11"));
    QCOMPARE(s().faktura().fDatum(), std::string("2024-02-11"));
  }

  // Typing a quantity or a price recalculates the line and the sums at once,
  // while the cell is still being edited; the stored sums at OK are those
  // shown, and the register books them to the customer looked up by name.
  void typingRecalculatesAndOkStoresWhatIsShown() {
    int32_t k = AddCustomer("Berg AB");
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    QVERIFY(TypeCell(d, 1, kColText, "Konsult"));
    QVERIFY(TypeCell(d, 1, kColPrice, "100"));
    QLineEdit* e = TypeCell(d, 1, kColQuantity, "2");
    QVERIFY(e);
    QCOMPARE(d.itemGrid->item(1, kColTotal)->text(), QString("200.00"));
    QCOMPARE(d.edSumma->text(), QString("200.00"));
    CloseCell(d);
    QCOMPARE(d.itemGrid->item(1, kColQuantity)->text(), QString("2"));
    QVERIFY(TypeCell(d, 2, kColPrice, "49.90"));
    QVERIFY(TypeCell(d, 2, kColQuantity, "1"));
    CloseCell(d);
    QCOMPARE(d.edSumma->text(), QString("249.90"));
    QCOMPARE(d.edMomskr->text(), QString("82.48"));  // 82.475 rounds up
    QCOMPARE(d.edOren->text(), QString("0.38"));
    QCOMPARE(d.edAttbetala->text(), QString("412.00"));
    QCOMPARE(s().faktura().fsum(1).txt(), std::string("Konsult"));

    d.cbKunder->setEditText("Berg AB");
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(ui_->boxes.empty());
    const data::FakturaRec& f = s().faktura();
    QCOMPARE(f.kundrec(), k);
    QCOMPARE(f.fnr(), std::string("FKT93-0001"));
    QCOMPARE(f.momsk(), data::RoundToReal6(82.48));
    QCOMPARE(f.totals(), 412.0);
    emit d.edFrakt->editingFinished();  // a field left as the window closes
    QCOMPARE(f.momsk(), data::RoundToReal6(82.48));
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    QVERIFY(engine::IsamSucceeded());
    QCOMPARE(CustomerOnDisk(k).debet(), 412.0);
  }

  // A total typed into its cell is stored (to the öre) and counts only at
  // the next recalculation (here: leaving the fee field); every amount reads
  // a comma as the point; a quantity holds at 32767.
  void cellsAndAmountFieldsReadTheirTexts() {
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    d.edFrakt->setText("0");
    QVERIFY(TypeCell(d, 3, kColTotal, "150"));
    CloseCell(d);
    QCOMPARE(s().faktura().fsum(3).totprice(), 150.0);
    QCOMPARE(d.edSumma->text(), QString("0.00"));
    Enter(d.edFaktavg, "12,50");
    QCOMPARE(d.edSumma->text(), QString("150.00"));
    QCOMPARE(s().faktura().faktavg(), 12.5);
    QCOMPARE(d.edAttbetala->text(), QString("203.00"));  // 162.50 + 40.63 = 203.13

    Enter(d.edFrakt, "12,50");
    QCOMPARE(s().faktura().frakt(), 12.5);
    QVERIFY(TypeCell(d, 4, kColPrice, "19,90"));
    QVERIFY(TypeCell(d, 4, kColQuantity, "3"));
    CloseCell(d);
    QCOMPARE(d.itemGrid->item(4, kColTotal)->text(), QString("59.70"));
    ui_->beeps.clear();
    QVERIFY(TypeCell(d, 4, kColQuantity, "70000"));
    CloseCell(d);
    QCOMPARE(s().faktura().fsum(4).nn(), int16_t(32767));
    QCOMPARE(d.itemGrid->item(4, kColTotal)->text(), QString("652063.30"));
    QVERIFY(!ui_->beeps.empty());
    QVERIFY(TypeCell(d, 4, kColQuantity, "-2"));  // a credit line
    CloseCell(d);
    QCOMPARE(d.itemGrid->item(4, kColTotal)->text(), QString("-39.80"));

    // Escape leaves the editor, not what was typed: the cell shows the record.
    QVERIFY(TypeCell(d, 5, kColPrice, "2"));
    QLineEdit* e = TypeCell(d, 5, kColQuantity, "5");
    QVERIFY(e);
    QTest::keyClick(e, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(d.isVisible());
    QCOMPARE(d.itemGrid->item(5, kColQuantity)->text(), QString("5"));
    QCOMPARE(d.itemGrid->item(5, kColTotal)->text(), QString("10.00"));
  }

  // A price typed with a comma is the price meant; a price, quantity or
  // amount field that is no number beeps, is selected, is named in the
  // status bar and never becomes a number: the line keeps the value its
  // editor found ("8o" is not 8), and OK is refused until it is mended.
  void commaPricesAndTextThatIsNoNumber() {
    QVERIFY(AddCustomer("Berg AB") > 0);
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    QVERIFY(TypeCell(d, 1, kColPrice, "12,50"));
    QVERIFY(TypeCell(d, 1, kColQuantity, "2"));
    CloseCell(d);
    QCOMPARE(s().faktura().fsum(1).aprice(), 12.5);
    QCOMPARE(d.itemGrid->item(1, kColTotal)->text(), QString("25.00"));

    const struct {
      int col;
      const char* typed;
      const char* said;
    } cases[] = {
        {kColPrice, "8o", "\"8o\" är inget belopp: skriv siffror med decimalkomma, t.ex. 12,50"},
        {kColPrice, "1,2,",
         "\"1,2,\" är inget belopp: skriv siffror med decimalkomma, t.ex. 12,50"},
        {kColTotal, "12,5x",
         "\"12,5x\" är inget belopp: skriv siffror med decimalkomma, t.ex. 12,50"},
        {kColQuantity, "3x", "\"3x\" är inget antal: skriv ett heltal, t.ex. 3 eller -1"}};
    for (const auto& c : cases) {
      ui_->beeps.clear();
      d.statusBar->clearMessage();
      QLineEdit* e = TypeCell(d, 1, c.col, c.typed);
      QVERIFY(e);
      QVERIFY2(!ui_->beeps.empty(), c.typed);
      QCOMPARE(d.statusBar->currentMessage(), U(c.said));
      QCOMPARE(e->selectedText(), QString(c.typed));
      CloseCell(d);
      QCOMPARE(s().faktura().fsum(1).aprice(), 12.5);
      QCOMPARE(s().faktura().fsum(1).nn(), int16_t(2));
      QCOMPARE(s().faktura().fsum(1).totprice(), 25.0);
      QCOMPARE(d.itemGrid->item(1, kColPrice)->text(), QString("12.50"));
    }

    // The amount fields: refused as typed, on leaving and at OK.
    for (QLineEdit* field : {d.edFrakt, d.edForsakr, d.edFaktavg}) {
      const double before =
          s().faktura().frakt() + s().faktura().insurance() + s().faktura().faktavg();
      ui_->beeps.clear();
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, "8o");
      QCOMPARE(ui_->beeps.size(), size_t(1));
      QCOMPARE(field->selectedText(), QString("8o"));
      emit field->editingFinished();
      QCOMPARE(s().faktura().frakt() + s().faktura().insurance() + s().faktura().faktavg(), before);
      d.cbKunder->setEditText("Berg AB");
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QCOMPARE(d.statusBar->currentMessage(),
               U("\"8o\" är inget belopp: skriv siffror med decimalkomma, t.ex. 12,50"));
      QCOMPARE(d.focusWidget(), static_cast<QWidget*>(field));
      Enter(field, "7,5");
    }
    QCOMPARE(s().faktura().insurance(), 7.5);
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(ui_->boxes.empty());
    // 25 + freight, fee and insurance 7.50 each = 47.50, VAT 11.88, to pay
    // 59.00; the register books it to the customer.
    QCOMPARE(s().faktura().totals(), 59.0);
    QCOMPARE(s().faktura().cents(), data::RoundToReal6(0.38));
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    QVERIFY(engine::IsamSucceeded());
    QCOMPARE(CustomerOnDisk(s().faktura().kundrec()).debet(), 59.0);
  }

  // A date that is no calendar date (or outside 1900..2099) is refused on
  // leaving the field and at OK; the due date is not reckoned from it.
  void impossibleDatesAreRefused() {
    AddCustomer("Berg AB");
    s().info().set_betvillkor(20);
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    d.cbKunder->setEditText("Berg AB");
    for (const char* date : {"2026-02-30", "2026-13-01", "1899-12-31", "2100-01-01", "2026-2-3"}) {
      ui_->beeps.clear();
      Enter(d.edDatum, date);
      QCOMPARE(d.edFdatum->text(), QString("2024-05-06"));
      QCOMPARE(s().faktura().tDatum(), std::string("2024-04-16"));
      QCOMPARE(d.statusBar->currentMessage(),
               "\"" + QString(date) + U("\" är inget datum: skriv åååå-mm-dd, åren 1900-2099"));
      QCOMPARE(ui_->beeps.size(), size_t(1));
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edDatum));
      QCOMPARE(d.edDatum->selectedText(), QString(date));
    }
    // A date still to be mended does not hide a bad amount: the freight
    // left as "8o" (put there whole, as a paste does) is refused on leaving
    // and nothing is reckoned from it.
    const double freight = s().faktura().frakt();
    ui_->beeps.clear();
    d.edFrakt->setText("8o");
    emit d.edFrakt->editingFinished();
    QCOMPARE(ui_->beeps.size(), size_t(1));
    QCOMPARE(s().faktura().frakt(), freight);
    QCOMPARE(d.statusBar->currentMessage(),
             U("\"8o\" är inget belopp: skriv siffror med decimalkomma, t.ex. 12,50"));
    QCOMPARE(d.edFrakt->selectedText(), QString("8o"));
    Enter(d.edFrakt, "80");
    Enter(d.edDatum, "2024-02-29");  // a leap day
    QCOMPARE(d.edFdatum->text(), QString("2024-03-20"));
    d.edFdatum->setText("2024-02-30");
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edFdatum));
    d.edFdatum->setText("2024-03-20");
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(s().faktura().tDatum(), std::string("2024-02-29"));
  }

  // An invoice without a customer name is refused before any question: no
  // customer without a name is added.
  void okRefusesAnEmptyCustomerName() {
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    for (const char* name : {"", "   "}) {
      d.cbKunder->setEditText(name);
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(ui_->boxes.empty());
      QCOMPARE(d.statusBar->currentMessage(), QString("kunden saknar namn: skriv kundens namn"));
      QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.cbKunder));
    }
    QCOMPARE(data::UsedRecs(s().kund_file()), 0);
  }

  // An invoice stored by an older reckoning (VAT 82.47 of 82.475, öre
  // 0.375) is shown and kept as stored while only passed through; once a
  // line is changed, it is reckoned again and its parts add up.
  void storedInvoiceShownAsStoredUntilChanged() {
    int32_t k = AddCustomer("Berg AB");
    data::PrepareNewFaktura(s());
    data::FakturaRec& f = s().faktura();
    f.set_fnr("F-9");
    f.set_kundrec(k);
    for (int row : {1, 2}) {
      data::FakturaSumRec line;
      line.set_nn(row == 1 ? 2 : 1);
      line.set_aprice(row == 1 ? 100.0 : 49.90);
      line.set_totprice(row == 1 ? 200.0 : 49.90);
      f.set_fsum(row, line);
    }
    f.set_frakt(80.0);
    f.set_totalx(249.90);
    f.set_momsk(82.47);
    f.set_cents(0.375);
    f.set_totals(412.0);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    BeginChange(rec);
    {
      TFakturaDlgForm d(nullptr, false, s());
      d.show();
      QCOMPARE(d.edMomskr->text(), QString("82.47"));
      Enter(d.edFrakt, "80.00");  // passed through, unchanged
      QCOMPARE(d.edMomskr->text(), QString("82.47"));
      QTest::keyClick(&d, Qt::Key_Escape);  // nothing changed: no question
      QVERIFY(ui_->boxes.empty());
      QVERIFY(d.isHidden());
    }
    {
      TFakturaDlgForm d(nullptr, false, s());
      d.show();
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(s().faktura().momsk(), data::RoundToReal6(82.47));
      QCOMPARE(s().faktura().cents(), 0.375);
    }
    {
      TFakturaDlgForm d(nullptr, false, s());
      d.show();
      QVERIFY(TypeCell(d, 2, kColQuantity, "1"));
      CloseCell(d);
      QCOMPARE(d.edMomskr->text(), QString("82.48"));
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(s().faktura().momsk(), data::RoundToReal6(82.48));
      QCOMPARE(s().faktura().cents(), data::RoundToReal6(0.38));
    }
  }

  // The total of a line with a text is drawn on the info colour: its cell
  // has that background, a line without a text none; a text typed into a
  // line, or taken out of it, gives or takes the colour.
  void totalsOfLinesWithTextOnTheInfoColour() {
    data::PrepareNewFaktura(s());
    data::FakturaSumRec line;
    line.set_txt("Konsult");
    s().faktura().set_fsum(2, line);
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    QTableWidget* g = d.itemGrid;
    const QColor info = g->palette().color(QPalette::ToolTipBase);
    auto background = [&](int row) { return g->item(row, kColTotal)->data(Qt::BackgroundRole); };
    QCOMPARE(background(2).value<QBrush>().color(), info);
    QVERIFY(!background(1).isValid());
    QVERIFY(!background(3).isValid());
    QVERIFY(TypeCell(d, 3, kColText, "Resa"));
    CloseCell(d);
    QCOMPARE(background(3).value<QBrush>().color(), info);
    QLineEdit* e = TypeCell(d, 2, kColText, "");
    QVERIFY(e);
    QTest::keyClick(e, Qt::Key_Backspace);  // the whole text was selected
    CloseCell(d);
    QCOMPARE(s().faktura().fsum(2).txt(), std::string());
    QVERIFY(!background(2).isValid());
  }

  // The customer list shows its rows at full height: the rings and dots of
  // capital Å, Ä, Ö and É are not cut off (here in a dialog scaled to 150 %).
  void customerListRowsAtFullHeight() {
    for (const char* name : {"\xC5ke", "\xC4rla", "\xD6sten", "\xC9mile"}) AddCustomer(name);
    data::PrepareNewFaktura(s());
    shell::FormScale = 150;
    TFakturaDlgForm d(nullptr, true, s());
    shell::FormScale = 100;
    d.show();
    d.cbKunder->showPopup();
    QAbstractItemView* view = d.cbKunder->view();
    QCOMPARE(view->font(), d.cbKunder->font());  // scaled with the dialog
    // The text of a row is drawn inside the focus frame's margins: the row
    // holds the font's full height (the rings above capitals) within them.
    const QFontMetrics fm(view->font());
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, view) + 1;
    for (int row = 0; row < d.cbKunder->count(); ++row) {
      const int height = view->visualRect(view->model()->index(row, 0)).height();
      QVERIFY2(height >= fm.height() + 2 * margin, qPrintable(d.cbKunder->itemText(row)));
    }
    d.cbKunder->hidePopup();
  }

  // The freight field is checked at every keystroke: a text that does not
  // read to its end beeps and is selected, and is left as typed.
  void freightInputCheck() {
    struct Case {
      const char* typed;
      bool beeps;
    } cases[] = {{"12,50", false}, {"0.5", false}, {"-7", false}, {"12a", true}, {"1,2,", true}};
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    for (const Case& c : cases) {
      ui_->beeps.clear();
      d.edFrakt->clear();
      d.edFrakt->setFocus();
      QTest::keyClicks(d.edFrakt, c.typed);
      QVERIFY2(ui_->beeps.empty() != c.beeps, c.typed);
      QCOMPARE(d.edFrakt->text(), QString(c.typed));
      if (c.beeps) {
        QCOMPARE(ui_->beeps.front(), std::make_pair(440, 100));
        QCOMPARE(d.edFrakt->selectedText(), QString(c.typed));
      }
    }
  }

  // The number of an invoice that exists is refused in any case of its
  // letters (and as typed when it was stored in small letters); the dialog
  // stays open and nothing is asked.
  void okRefusesATakenNumber() {
    AddInvoice("FKT93-0005", 0, 10);
    AddInvoice("fkt-9", 0, 10);
    AddCustomer("Berg AB");
    for (const char* number : {"fkt93-0005", "FKT93-0005", "fkt-9"}) {
      data::PrepareNewFaktura(s());
      TFakturaDlgForm d(nullptr, true, s());
      d.show();
      ui_->beeps.clear();
      d.edNummer->setText(number);
      d.cbKunder->setEditText("Berg AB");
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(d.isVisible());
      QString upper = QString(number).toUpper();
      QCOMPARE(d.statusBar->currentMessage(),
               U("fakturanumret finns redan registrerad. \"") + upper + U("\" Måste vara unik."));
      QCOMPARE(d.edNummer->selectedText(), QString(number));
      QCOMPARE(ui_->beeps.size(), size_t(1));
      QVERIFY(ui_->boxes.empty());
    }
  }

  // A customer that is missing leads to the question: No keeps the dialog
  // open; Yes adds the customer with only its name and the invoice names it.
  void okOffersToAddAMissingCustomer() {
    AddCustomer("Berg AB");
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    d.cbKunder->setEditText(U("Nöje & Co"));
    ui_->AnswerBoxes({common::IDNO});
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(ui_->boxes[0].code, 101);
    QCOMPARE(ui_->boxes[0].text, W("Kunden \"Nöje & Co\" saknas.\r\nAddera till registret"));
    QCOMPARE(data::UsedRecs(s().kund_file()), 1);

    ui_->AnswerBoxes({common::IDYES});
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(data::UsedRecs(s().kund_file()), 2);
    int32_t k = s().faktura().kundrec();
    QVERIFY(k > 1);
    data::KundRec added = CustomerOnDisk(k);
    QCOMPARE(added.Company(), W("Nöje & Co"));
    QCOMPARE(added.KundNr(), std::string());
    QVERIFY(d.CustomerNames().contains(U("Nöje & Co")));
    int32_t rc = 0;
    data::FindKey(s().kund_file(), 1, rc, std::string_view(W("Nöje & Co")));
    QCOMPARE(rc, k);
  }

  // With the customer file full, Yes adds nothing: the message line has the
  // limit text and the invoice is stored without a customer.
  void okWithTheCustomerFileFull() {
    for (int i = 1; i <= data::kMaxKundInUse + 1; ++i) {
      QVERIFY(AddCustomer("Kund " + std::to_string(i)) > 0);
    }
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    QCOMPARE(d.CustomerNames().size(), data::kMaxKundInUse + 1);
    d.cbKunder->setEditText("En till");
    ui_->AnswerBoxes({common::IDYES});  // add the missing customer
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(common::MyMsg().str(), W("Maxantalet [1400] uppnått. Kan ej addera!"));
    QCOMPARE(s().faktura().kundrec(), 0);
    QCOMPARE(data::UsedRecs(s().kund_file()), data::kMaxKundInUse + 1);
  }

  // An old customer whose name is stored in the DOS code page is picked from
  // the list by its converted name and found, not added a second time.
  void okFindsAnOldNamePickedFromTheList() {
    int32_t k = AddCustomer("\x94stra IK");
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.cbKunder->setCurrentIndex(d.cbKunder->findText(U("östra IK")));
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(ui_->boxes.empty());
    QCOMPARE(s().faktura().kundrec(), k);
  }

  // The paid box of an invoice on disk books at once; Cancel puts the
  // invoice and its customer's sums back as they were.
  void paidBoxBooksAtOnceAndCancelUndoes() {
    int32_t k = AddCustomer("Berg AB");
    int32_t rec = AddInvoice("F-1", k, 1250);
    QCOMPARE(CustomerOnDisk(k).debet(), 1250.0);
    BeginChange(rec);
    {
      TFakturaDlgForm d(nullptr, false, s());
      d.show();
      d.cbBetald->click();
      data::KundRec booked = CustomerOnDisk(k);
      QCOMPARE(booked.debet(), 0.0);
      QCOMPARE(booked.kredit(), 1250.0);
      QCOMPARE(booked.nfakturorb(), int16_t(1));
      QVERIFY(InvoiceOnDisk(rec).betald());
      ui_->AnswerBoxes({common::IDYES});  // throw the change away
      d.cancelButton->click();
      QCOMPARE(d.result(), int(QDialog::Rejected));
    }
    QVERIFY(!s().faktura().betald());
    QVERIFY(!InvoiceOnDisk(rec).betald());
    data::KundRec after = CustomerOnDisk(k);
    QCOMPARE(after.debet(), 1250.0);
    QCOMPARE(after.kredit(), 0.0);
    QCOMPARE(after.nfakturoro(), int16_t(1));
    data::FaktAdd(s(), data::RecordEdit::kExisting, rec);  // the register stores it back
    QVERIFY(engine::IsamSucceeded());
    QCOMPARE(CustomerOnDisk(k).debet(), 1250.0);
  }

  // Escape on an invoice that was changed asks before throwing the changes
  // away: No keeps the dialog open with what was typed, Yes puts back every
  // cell and sum. An invoice left as it opened closes without a question.
  void escapeAsksBeforeDiscardingAChangedInvoice() {
    data::PrepareNewFaktura(s());
    const data::FakturaRec before = s().faktura();
    {
      TFakturaDlgForm d(nullptr, true, s());
      d.show();
      QTest::keyClick(&d, Qt::Key_Escape);
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(d.isHidden());
      QVERIFY(ui_->boxes.empty());
    }
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    QVERIFY(TypeCell(d, 1, kColPrice, "10"));
    QVERIFY(TypeCell(d, 1, kColQuantity, "4"));
    CloseCell(d);
    const data::FakturaRec typed = s().faktura();
    QVERIFY(!(typed == before));
    ui_->AnswerBoxes({common::IDNO});
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(ui_->boxes[0].code, common::kCodeQuestion);
    QCOMPARE(ui_->boxes[0].text, W("Fakturan har ändrats. Stänga utan att spara ändringarna?"));
    QVERIFY(ui_->boxes[0].default_no);  // Enter keeps the edits
    QVERIFY(d.isVisible());
    QVERIFY(s().faktura() == typed);
    QCOMPARE(d.edAttbetala->text(), QString("150.00"));  // 40 + freight 80, taxed

    ui_->AnswerBoxes({common::IDYES});
    d.cancelButton->click();
    QCOMPARE(ui_->boxes.size(), size_t(2));
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.isHidden());
    QVERIFY(s().faktura() == before);
  }

  // A customer typed into the list, or an amount field, counts as a change.
  void escapeAsksAfterAFieldOrTheCustomerChanged() {
    for (int which = 0; which < 2; ++which) {
      data::PrepareNewFaktura(s());
      TFakturaDlgForm d(nullptr, true, s());
      d.show();
      if (which == 0) d.cbKunder->setEditText("Berg AB");
      if (which == 1) d.edForsakr->setText("25");
      ui_->AnswerBoxes({common::IDNO});
      d.cancelButton->click();
      QCOMPARE(ui_->boxes.size(), size_t(which + 1));
      QVERIFY(d.isVisible());
    }
  }

  // Amounts too large for a six-byte real are refused with a message and
  // leave the invoice as it was; OK stays open and asks nothing.
  void amountsTooLargeAreRefused() {
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    d.show();
    QVERIFY(TypeCell(d, 1, kColPrice, "1e38"));
    CloseCell(d);
    const data::FakturaRec before = s().faktura();
    QVERIFY(TypeCell(d, 1, kColQuantity, "9"));
    CloseCell(d);
    QCOMPARE(d.statusBar->currentMessage(), U("Beloppet är för stort för att kunna lagras"));
    QVERIFY(s().faktura() == before);

    d.statusBar->clearMessage();
    Enter(d.edFaktavg, "1e39");
    QCOMPARE(d.statusBar->currentMessage(), U("Beloppet är för stort för att kunna lagras"));
    QVERIFY(s().faktura() == before);
    d.cbKunder->setEditText("Ny kund");
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(ui_->boxes.empty());
    QCOMPARE(data::UsedRecs(s().kund_file()), 0);
  }

  // The customer dialog: OK stores the typed fields cut to their widths; a
  // name stored in any capitals (Swedish letters too) is refused.
  void customerOkStoresAndRefusesTakenNames() {
    AddCustomer("BERG AB");
    AddCustomer("Lund AB");
    AddCustomer(platform::Utf8ToCp1252("Åsa Öberg"));
    struct Case {
      const char* name;
      const char* refused_as;  // nullptr: accepted
    } cases[] = {{"Berg AB", "BERG AB"},
                 {"Lund AB", "LUND AB"},
                 {"Lund ab", "LUND AB"},
                 {"\xe5"
                  "sa \xf6"
                  "BERG",
                  "\xc5"
                  "SA \xd6"
                  "BERG"},
                 {"Lundby AB", nullptr}};
    for (const Case& c : cases) {
      data::PrepareNewKund(s());
      TKundDlgForm d(nullptr, true, s());
      d.show();
      QCOMPARE(d.edNummer->text(), QString("00000004"));
      QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edklubb));
      ui_->beeps.clear();
      d.edklubb->setText(QString::fromLatin1(c.name));
      d.edKontakt->setText(QString(23, 'k'));
      d.edPostgiro->setText("12345-6");
      d.okButton->click();
      if (c.refused_as) {
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(d.statusBar->currentMessage(), U("kunden finns redan registrerad. \"") +
                                                    QString::fromLatin1(c.refused_as) +
                                                    U("\" Måste vara unik."));
        QCOMPARE(d.edklubb->selectedText(), QString::fromLatin1(c.name));
        QCOMPARE(ui_->beeps.size(), size_t(1));
      } else {
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(s().kund().Company(), std::string(c.name));
        QCOMPARE(s().kund().referens(), std::string(22, 'k'));
        QCOMPARE(s().kund().egetPg(), std::string("12345-6"));
        QCOMPARE(s().kund().KundNr(), std::string("00000004"));
      }
    }
  }

  // A customer without a name is refused as a taken name is; every field
  // takes at most what the record stores, so nothing is cut unseen.
  void customerNeedsANameAndFieldsTakeWhatIsStored() {
    data::PrepareNewKund(s());
    TKundDlgForm d(nullptr, true, s());
    d.show();
    for (const char* name : {"", "  "}) {
      ui_->beeps.clear();
      d.edklubb->setText(name);
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QCOMPARE(d.statusBar->currentMessage(), QString("kunden saknar namn: skriv kundens namn"));
      QCOMPARE(ui_->beeps.size(), size_t(1));
    }
    const struct {
      QLineEdit* field;
      int stored;
    } widths[] = {{d.edNummer, 8},    {d.edklubb, 30},    {d.edKontakt, 22}, {d.edAdress1, 22},
                  {d.edPostgiro, 14}, {d.edBankgiro, 14}, {d.edMomsreg, 18}};
    for (const auto& w : widths) {
      QCOMPARE(w.field->maxLength(), w.stored);
    }
    d.edklubb->clear();
    QTest::keyClicks(d.edklubb, QString(35, 'n'));
    QCOMPARE(d.edklubb->text(), QString(30, 'n'));
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(s().kund().Company(), std::string(30, 'n'));

    data::PrepareNewFaktura(s());
    TFakturaDlgForm invoice(nullptr, true, s());
    QCOMPARE(invoice.edNummer->maxLength(), 16);
    QCOMPARE(invoice.cbKunder->lineEdit()->maxLength(), 30);
  }

  // A customer changed without renaming is accepted: the register took its
  // key away before the dialog opened.
  void customerChangedKeepsItsName() {
    int32_t k = AddCustomer("Berg AB");
    data::KundDelete(s(), data::RcRtn, "", k, data::Removal::kKeysOnly);
    TKundDlgForm d(nullptr, false, s());
    QCOMPARE(d.edklubb->text(), QString("Berg AB"));
    d.edMomsreg->setText("SE556677889901");
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    int32_t rec = k;
    data::KundAdd(s(), data::RecordEdit::kExisting, rec);
    QVERIFY(engine::IsamSucceeded());
    QCOMPARE(CustomerOnDisk(k).momsreg(), std::string("SE556677889901"));
  }

  // The registers' runners show the dialogs modally and answer OK or not.
  void runnersAnswerTheResult() {
    data::PrepareNewKund(s());
    WhenModal<TKundDlgForm>([](TKundDlgForm* d) {
      d->edklubb->setText("Berg AB");
      d->okButton->click();
    });
    QVERIFY(RunKundDialog(nullptr, true, s()));
    QCOMPARE(s().kund().Company(), std::string("Berg AB"));

    data::PrepareNewFaktura(s());
    WhenModal<TFakturaDlgForm>([](TFakturaDlgForm* d) { d->cancelButton->click(); });
    QVERIFY(!RunFakturaDialog(nullptr, true, s()));
  }

  // Cancel puts the customer back as it was, its address included.
  void customerCancelRestoresTheAddress() {
    int32_t k = AddCustomer("Berg AB");
    data::KundDelete(s(), data::RcRtn, "", k,
                     data::Removal::kKeysOnly);  // the register's change path
    data::TAdress a;
    a.set_line(1, "Storgatan 1");
    s().kund().set_adress(a);
    const data::KundRec before = s().kund();
    TKundDlgForm d(nullptr, false, s());
    d.show();
    QCOMPARE(d.edAdress1->text(), QString("Storgatan 1"));
    QCOMPARE(d.edDebet->text(), QString("0"));
    WhenModal<shell::TadressDlg>([](shell::TadressDlg* dlg) {
      dlg->adressMemo->setPlainText("Torget 2\nLund");
      dlg->okButton->click();
    });
    d.adressButton->click();
    QCOMPARE(d.edAdress1->text(), QString("Torget 2"));
    QCOMPARE(s().kund().adress().line(2), std::string("Lund"));
    d.edklubb->setText("Annat namn");
    ui_->AnswerBoxes({common::IDYES});
    d.cancelButton->click();
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(ui_->boxes[0].text, W("Kunden har ändrats. Stänga utan att spara ändringarna?"));
    QVERIFY(ui_->boxes[0].default_no);
    QVERIFY(s().kund() == before);
    int32_t rec = k;
    data::KundAdd(s(), data::RecordEdit::kExisting, rec);
    QVERIFY(engine::IsamSucceeded());
    QCOMPARE(CustomerOnDisk(k).adress().line(1), std::string("Storgatan 1"));
  }

  // Passing through the date field recomputes the due date from the
  // company's current terms, and passing through an amount field
  // recalculates the sums (here after a total typed into its cell), also
  // when the field's text was not changed.
  void fieldsLeftUnchangedStillDoTheirWork() {
    int32_t k = AddCustomer("Berg AB");
    data::PrepareNewFaktura(s());
    s().faktura().set_fnr("F-7");
    s().faktura().set_tDatum("2024-01-10");
    s().faktura().set_fDatum("2024-01-31");
    s().faktura().set_kundrec(k);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    s().info().set_betvillkor(10);
    s().info().set_momsp(0.0);
    int32_t rc = rec;
    bool exists = false, end = false;
    data::FaktSelect(s(), data::RcRtn, "", rc, exists, end);
    data::FaktDelete(s(), data::RcRtn, "", rec, data::Removal::kKeysOnly);
    TFakturaDlgForm d(nullptr, false, s());
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.edDatum->setFocus();
    d.edNummer->setFocus();
    QCOMPARE(d.edFdatum->text(), QString("2024-01-20"));
    QCOMPARE(s().faktura().fDatum(), std::string("2024-01-20"));

    d.StringGrid1SetEditText(kColTotal, 1, "150");
    QCOMPARE(d.edSumma->text(), QString("0.00"));
    d.edFaktavg->setFocus();
    d.edNummer->setFocus();
    QCOMPARE(d.edSumma->text(), QString("150.00"));
  }

  // The customer list of the invoice dialog is in Swedish alphabetical
  // order, as the register lists are: Å, Ä and Ö after Z, without regard to
  // case.
  void customerListInSwedishOrder() {
    for (const char* name : {"\xD6sten", "\xC4rla", "zeta", "\xC5ke", "berg", "Adam"}) {
      AddCustomer(name);
    }
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    QCOMPARE(d.CustomerNames(), QString::fromUtf8("Adam berg zeta Åke Ärla Östen").split(' '));
  }
};

KV_OFFSCREEN_TEST_MAIN(InvoicingDialogsTest)
#include "dialogs_test.moc"
