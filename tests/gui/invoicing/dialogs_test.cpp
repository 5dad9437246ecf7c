// The customer dialog and the invoice dialog over a real data directory (one
// company, year 1 selected, a fixed clock, scripted boxes), driven as the
// customer and invoice registers drive them: OK and Cancel, the name and
// number checks, the item table read and recalculated as each cell is
// ended, typed numbers refused or stored as a person types them, the amount
// fields, the paid box booked at once, the customer look-up and amounts too
// large to store.
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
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
#include "gui/widgets/qt_user_interaction.h"
#include "support/invoice_dialog_parts.h"
#include "support/modal_window.h"
#include "support/no_flush_env.h"
#include "support/offscreen_main.h"
#include "support/one_company.h"
#include "support/scripted_user_interaction.h"
#include "support/typed_numbers.h"
#include "support/typing.h"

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
using Parts = kv::test::InvoiceDialogParts;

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

  // Types `text` into grid cell (row, col) as the user does, key by key
  // (`delay` ms apart); the editor stays open until CloseCell or the next
  // TypeCell.
  static QLineEdit* TypeCell(Parts& d, int row, int col, const QString& text, int delay = -1) {
    CloseCell(d);
    const QModelIndex index = d.Index(row, col);
    d.itemGrid->setCurrentIndex(index);
    d.itemGrid->edit(index);
    QLineEdit* e = OpenEditor(d);
    if (!e) return nullptr;
    e->setFocus();
    e->selectAll();
    if (delay < 0) {
      QTest::keyClicks(e, text);
    } else {
      kv::test::TypeLikeAPerson(e, text, delay);
    }
    return e;
  }
  // The dialog shown as the active window, as a person works in it.
  static bool ShowActive(Parts& d) {
    d.show();
    QApplication::setActiveWindow(&d.form);
    return QTest::qWaitForWindowActive(&d.form);
  }
  // The cell editor open now (one closed may wait for its deletion).
  static QLineEdit* OpenEditor(Parts& d) {
    for (QLineEdit* e : d.itemGrid->findChildren<QLineEdit*>("gridEditor")) {
      if (e->isVisible()) return e;
    }
    return nullptr;
  }
  // Enter in the open cell editor, as the user ends a cell.
  static void CloseCell(Parts& d) {
    if (QLineEdit* e = OpenEditor(d)) {
      QTest::keyClick(e, Qt::Key_Return);
      QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Escape in the open cell editor: what it holds is dropped.
  static void DropCell(Parts& d) {
    if (QLineEdit* e = OpenEditor(d)) {
      QTest::keyClick(e, Qt::Key_Escape);
      QCoreApplication::processEvents();
    }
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
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
    QCOMPARE(d.windowTitle(), QString("faktura"));
    QCOMPARE(d.edNummer->text(), QString("FKT93-0001"));
    QCOMPARE(d.edDatum->text(), QString("2024-04-16"));
    QCOMPARE(d.edFdatum->text(), QString("2024-05-06"));
    QCOMPARE(d.edFrakt->text(), QString("80.00"));
    QCOMPARE(d.edMomspr->text(), QString("25.00"));
    QCOMPARE(d.edAttbetala->text(), QString("0.00"));  // nothing recalculated on opening
    QCOMPARE(d.cbKunder->currentText(), QString());
    QCOMPARE(d.CustomerNames(), QStringList({"__", "almqvist", "Berg AB", U("östra IK")}));
    QCOMPARE(d.lines->rowCount(), 13);
    QCOMPARE(d.lines->columnCount(), 4);
    QCOMPARE(d.Cell(0, 1), QString("specifikation....."));
    QCOMPARE(d.Cell(7, 0), QString(" 7"));
    QCOMPARE(d.Cell(13, 3), QString("0.00"));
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
    TFakturaDlgForm d_form(nullptr, false, s());
    kv::test::InvoiceDialogParts d(d_form);
    QCOMPARE(d.edFdatum->text(), QString("2024-01-31"));
    QCOMPARE(d.cbKunder->currentText(), QString("Berg AB"));
    QCOMPARE(s().kund().Company(), std::string("Berg AB"));
    Enter(d.edDatum, "2024-02-01");
    QCOMPARE(d.edFdatum->text(), QString("2024-02-11"));
    QCOMPARE(s().faktura().fDatum(), std::string("2024-02-11"));
  }

  // The payments an invoice has received and what remains, under the sums,
  // only when there are any: a new invoice or one without payments shows
  // the dialog as it always was.
  void paymentsReceivedShowUnderTheSums() {
    data::PrepareNewFaktura(s());
    s().faktura().set_fnr("F-7");
    s().faktura().set_tDatum("2024-01-10");
    s().faktura().set_totals(1250.00);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    const int year = s().info().bokfval();
    struct Case {
      std::vector<InvoicePayment> payments;
      const char* line;  // nullptr: no line
    } cases[] = {
        {{}, nullptr},
        {{{"2027-01-04", 50000}}, "Inbetalt 500,00 kr (2027-01-04), återstår 750,00 kr"},
        {{{"2027-01-04", 50000}, {"2027-01-10", 80000}},
         "Inbetalt 500,00 kr (2027-01-04), 800,00 kr (2027-01-10), återstår 0,00 kr"},
    };
    BeginChange(rec);
    for (const Case& c : cases) {
      SetInvoicePaymentsSource([&](data::DataSession&, int y, std::string_view fnr) {
        return y == year && fnr.substr(0, 3) == "F-7" ? c.payments : std::vector<InvoicePayment>{};
      });
      TFakturaDlgForm d_form(nullptr, false, s());
      auto* label = d_form.findChild<QLabel*>("lbPayments");
      QVERIFY(label);
      QCOMPARE(!label->isHidden(), c.line != nullptr);
      if (c.line) QCOMPARE(label->text(), U(c.line));
    }
    // A new invoice asks for none.
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_new(nullptr, true, s());
    QVERIFY(d_new.findChild<QLabel*>("lbPayments")->isHidden());
    SetInvoicePaymentsSource({});
  }

  // A quantity or a price recalculates the line and the sums when its cell
  // is ended, not while it is typed; the stored sums at OK are those shown,
  // and the register books them to the customer looked up by name.
  void typingRecalculatesAndOkStoresWhatIsShown() {
    int32_t k = AddCustomer("Berg AB");
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
    d.show();
    QVERIFY(TypeCell(d, 1, kColText, "Konsult"));
    QVERIFY(TypeCell(d, 1, kColPrice, "100"));
    QLineEdit* e = TypeCell(d, 1, kColQuantity, "2");
    QVERIFY(e);
    QCOMPARE(d.Cell(1, kColTotal), QString("0.00"));
    CloseCell(d);
    QCOMPARE(d.Cell(1, kColTotal), QString("200.00"));
    QCOMPARE(d.edSumma->text(), QString("200.00"));
    QCOMPARE(d.Cell(1, kColQuantity), QString("2"));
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
  // a comma as the point; a quantity beyond 32767 is refused, not held.
  void cellsAndAmountFieldsReadTheirTexts() {
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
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
    QCOMPARE(d.Cell(4, kColTotal), QString("59.70"));
    QVERIFY(TypeCell(d, 4, kColQuantity, "70000"));
    CloseCell(d);
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(ui_->boxes[0].text, std::string(kQuantityTooLargeText));
    QCOMPARE(s().faktura().fsum(4).nn(), int16_t(3));
    QCOMPARE(d.Cell(4, kColTotal), QString("59.70"));
    QVERIFY(TypeCell(d, 4, kColQuantity, "-2", 0));  // a credit line
    CloseCell(d);
    QCOMPARE(d.Cell(4, kColTotal), QString("-39.80"));

    // Escape leaves the editor and drops what was typed in it.
    QVERIFY(TypeCell(d, 5, kColPrice, "2"));
    QVERIFY(TypeCell(d, 5, kColQuantity, "5"));
    DropCell(d);
    QVERIFY(d.isVisible());
    QCOMPARE(d.Cell(5, kColQuantity), QString("0"));
    QCOMPARE(d.Cell(5, kColTotal), QString("0.00"));
    QCOMPARE(s().faktura().fsum(5).aprice(), 2.0);
  }

  // A price typed with a comma is the price meant; a price, quantity or
  // amount field that cannot be read is refused when it is ended, with a
  // box that names the field, and keeps its text and the focus; the line
  // keeps what it had ("8o" is not 8), OK is refused until it is mended, and
  // the refusal leaves the status bar once it is.
  void commaPricesAndTextThatIsNoNumber() {
    QVERIFY(AddCustomer("Berg AB") > 0);
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
    d.show();
    QVERIFY(TypeCell(d, 1, kColPrice, "12,50"));
    QVERIFY(TypeCell(d, 1, kColQuantity, "2"));
    CloseCell(d);
    QCOMPARE(s().faktura().fsum(1).aprice(), 12.5);
    QCOMPARE(d.Cell(1, kColTotal), QString("25.00"));

    const struct {
      int col;
      const char* typed;
      const char* said;
    } cases[] = {
        {kColPrice, "8o",
         "Pris: \"8o\" är inget belopp. Skriv kronor med decimalkomma, t.ex. 3\u00a0450,00 eller "
         "-12,50."},
        {kColTotal, "12,5x",
         "Totalt: \"12,5x\" är inget belopp. Skriv kronor med decimalkomma, t.ex. 3\u00a0450,00 "
         "eller "
         "-12,50."},
        {kColQuantity, "3x", "Antal: \"3x\" är inget antal. Skriv ett heltal, t.ex. 12 eller -1."},
        {kColQuantity, "12,5",
         "Antal måste vara ett heltal. Ange t.ex. 12 och sätt priset per enhet, eller skriv delen "
         "i texten."}};
    for (const auto& c : cases) {
      ui_->boxes.clear();
      QLineEdit* e = TypeCell(d, 1, c.col, c.typed);
      QVERIFY(e);
      QVERIFY(ui_->boxes.empty());  // nothing is said while it is typed
      CloseCell(d);
      QCOMPARE(ui_->boxes.size(), size_t(1));
      QCOMPARE(ui_->boxes[0].code, common::kCodeInfoBox);
      QCOMPARE(QString::fromStdString(platform::Cp1252ToUtf8(ui_->boxes[0].text)), U(c.said));
      QCOMPARE(d.statusBar->currentMessage(), U(c.said));
      QCOMPARE(OpenEditor(d), e);  // still open
      QCOMPARE(e->text(), QString(c.typed));
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e));
      DropCell(d);
      QCOMPARE(s().faktura().fsum(1).aprice(), 12.5);
      QCOMPARE(s().faktura().fsum(1).nn(), int16_t(2));
      QCOMPARE(s().faktura().fsum(1).totprice(), 25.0);
      QCOMPARE(d.Cell(1, kColPrice), QString("12.50"));
    }
    // Mended: the cell takes it and the refusal goes from the status bar.
    QVERIFY(TypeCell(d, 1, kColQuantity, "3,5"));
    CloseCell(d);
    QVERIFY(!d.statusBar->currentMessage().isEmpty());
    QLineEdit* e = OpenEditor(d);
    QVERIFY(e);
    e->selectAll();
    QTest::keyClicks(e, "3");
    CloseCell(d);
    QCOMPARE(s().faktura().fsum(1).nn(), int16_t(3));
    QCOMPARE(d.statusBar->currentMessage(), QString());

    // The amount fields: refused on leaving and at OK.
    const struct {
      QLineEdit* field;
      const char* name;
    } fields[] = {
        {d.edFrakt, "Frakt"}, {d.edForsakr, "Försäkring"}, {d.edFaktavg, "Fakturaavgift"}};
    for (const auto& f : fields) {
      QLineEdit* field = f.field;
      const double before =
          s().faktura().frakt() + s().faktura().insurance() + s().faktura().faktavg();
      const QString said =
          U(f.name) +
          U(": \"8o\" är inget belopp. Skriv kronor med decimalkomma, t.ex. 3\u00a0450,00 "
            "eller -12,50.");
      ui_->boxes.clear();
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, "8o");
      QVERIFY(ui_->boxes.empty());
      emit field->editingFinished();
      QCOMPARE(ui_->boxes.size(), size_t(1));
      QCOMPARE(QString::fromStdString(platform::Cp1252ToUtf8(ui_->boxes[0].text)), said);
      QCOMPARE(field->selectedText(), QString("8o"));
      QCOMPARE(d.focusWidget(), static_cast<QWidget*>(field));
      QCOMPARE(s().faktura().frakt() + s().faktura().insurance() + s().faktura().faktavg(), before);
      d.cbKunder->setEditText("Berg AB");
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QCOMPARE(d.statusBar->currentMessage(), said);
      QCOMPARE(d.focusWidget(), static_cast<QWidget*>(field));
      Enter(field, "7,5");
      QCOMPARE(d.statusBar->currentMessage(), QString());
    }
    QCOMPARE(s().faktura().insurance(), 7.5);
    ui_->boxes.clear();
    d.okButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(ui_->boxes.empty());
    // 37.50 (3 at 12.50) + freight, fee and insurance 7.50 each = 60.00,
    // VAT 15.00, to pay 75.00; the register books it to the customer.
    QCOMPARE(s().faktura().totals(), 75.0);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    QVERIFY(engine::IsamSucceeded());
    QCOMPARE(CustomerOnDisk(s().faktura().kundrec()).debet(), 75.0);
  }

  // A date that is no calendar date (or outside 1900..2099) is refused on
  // leaving the field and at OK; the due date is not reckoned from it.
  void impossibleDatesAreRefused() {
    AddCustomer("Berg AB");
    s().info().set_betvillkor(20);
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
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
    ui_->boxes.clear();
    d.edFrakt->setText("8o");
    emit d.edFrakt->editingFinished();
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(s().faktura().frakt(), freight);
    QVERIFY(d.statusBar->currentMessage().startsWith(U("Frakt: \"8o\" är inget belopp.")));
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
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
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
      TFakturaDlgForm d_form(nullptr, false, s());
      kv::test::InvoiceDialogParts d(d_form);
      d.show();
      QCOMPARE(d.edMomskr->text(), QString("82.47"));
      Enter(d.edFrakt, "80.00");  // passed through, unchanged
      QCOMPARE(d.edMomskr->text(), QString("82.47"));
      QTest::keyClick(&d.form, Qt::Key_Escape);  // nothing changed: no question
      QVERIFY(ui_->boxes.empty());
      QVERIFY(d.isHidden());
    }
    {
      TFakturaDlgForm d_form(nullptr, false, s());
      kv::test::InvoiceDialogParts d(d_form);
      d.show();
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(s().faktura().momsk(), data::RoundToReal6(82.47));
      QCOMPARE(s().faktura().cents(), 0.375);
    }
    {
      TFakturaDlgForm d_form(nullptr, false, s());
      kv::test::InvoiceDialogParts d(d_form);
      d.show();
      QVERIFY(TypeCell(d, 3, kColText, "Resa"));  // a line changed
      QVERIFY(TypeCell(d, 3, kColQuantity, "1"));
      CloseCell(d);
      QCOMPARE(d.edMomskr->text(), QString("82.48"));
      d.okButton->click();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(s().faktura().momsk(), data::RoundToReal6(82.48));
      QCOMPARE(s().faktura().cents(), data::RoundToReal6(0.38));
    }
  }

  // The total of a line with a text is drawn on the info colour, a line
  // without a text on none; a text typed into a line, or taken out of it,
  // gives or takes the colour.
  void totalsOfLinesWithTextOnTheInfoColour() {
    data::PrepareNewFaktura(s());
    data::FakturaSumRec line;
    line.set_txt("Konsult");
    s().faktura().set_fsum(2, line);
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
    d.show();
    const QColor info = d.itemGrid->palette().color(QPalette::ToolTipBase);
    auto background = [&](int row) {
      const QRect cell = d.itemGrid->visualRect(d.Index(row, kColTotal));
      const QImage shown = d.itemGrid->viewport()->grab().toImage();
      return shown.pixelColor(cell.left() + 2, cell.top() + 2);
    };
    QCOMPARE(background(2), info);
    QVERIFY(background(1) != info);
    QVERIFY(background(3) != info);
    QVERIFY(TypeCell(d, 3, kColText, "Resa"));
    CloseCell(d);
    d.itemGrid->setCurrentIndex(d.Index(13, kColText));
    QCOMPARE(background(3), info);
    QLineEdit* e = TypeCell(d, 2, kColText, "");
    QVERIFY(e);
    QTest::keyClick(e, Qt::Key_Backspace);  // the whole text was selected
    CloseCell(d);
    d.itemGrid->setCurrentIndex(d.Index(13, kColText));
    QCOMPARE(s().faktura().fsum(2).txt(), std::string());
    QVERIFY(background(2) != info);
  }

  // The customer list shows its rows at full height: the rings and dots of
  // capital Å, Ä, Ö and É are not cut off (here in a dialog scaled to 150 %).
  void customerListRowsAtFullHeight() {
    for (const char* name : {"\xC5ke", "\xC4rla", "\xD6sten", "\xC9mile"}) AddCustomer(name);
    data::PrepareNewFaktura(s());
    shell::FormScale = 150;
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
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

  // A new invoice starts with the company's freight; once its lines come to
  // below zero (a credit invoice) the freight shown and stored is 0, and it
  // stays 0 when the lines turn positive again. An invoice opened from the
  // file keeps its freight.
  void newCreditInvoiceLosesTheDefaultFreight() {
    s().info().set_frakt(125);
    data::PrepareNewFaktura(s());
    {
      TFakturaDlgForm d_form(nullptr, true, s());
      kv::test::InvoiceDialogParts d(d_form);
      d.show();
      QCOMPARE(d.edFrakt->text(), QString("125.00"));
      QVERIFY(TypeCell(d, 1, kColPrice, "100"));
      QVERIFY(TypeCell(d, 1, kColQuantity, "-2"));
      CloseCell(d);
      QCOMPARE(d.edFrakt->text(), QString("0.00"));
      QCOMPARE(d.edAttbetala->text(), QString("-250.00"));
      QCOMPARE(s().faktura().frakt(), 0.0);
      QVERIFY(TypeCell(d, 1, kColQuantity, "2"));
      CloseCell(d);
      QCOMPARE(d.edFrakt->text(), QString("0.00"));
      QCOMPARE(d.edAttbetala->text(), QString("250.00"));
    }
    data::FakturaRec& f = s().faktura();
    f.Clear();
    f.set_frakt(125.0);
    TFakturaDlgForm d_form(nullptr, false, s());
    kv::test::InvoiceDialogParts d(d_form);
    d.show();
    QVERIFY(TypeCell(d, 1, kColPrice, "100"));
    QVERIFY(TypeCell(d, 1, kColQuantity, "-2"));
    CloseCell(d);
    QCOMPARE(d.edFrakt->text(), QString("125.00"));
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
      TFakturaDlgForm d_form(nullptr, true, s());
      kv::test::InvoiceDialogParts d(d_form);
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
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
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
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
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
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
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
      TFakturaDlgForm d_form(nullptr, false, s());
      kv::test::InvoiceDialogParts d(d_form);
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
      TFakturaDlgForm d_form(nullptr, true, s());
      kv::test::InvoiceDialogParts d(d_form);
      d.show();
      QTest::keyClick(&d.form, Qt::Key_Escape);
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(d.isHidden());
      QVERIFY(ui_->boxes.empty());
    }
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
    d.show();
    QVERIFY(TypeCell(d, 1, kColPrice, "10"));
    QVERIFY(TypeCell(d, 1, kColQuantity, "4"));
    CloseCell(d);
    const data::FakturaRec typed = s().faktura();
    QVERIFY(!(typed == before));
    ui_->AnswerBoxes({common::IDNO});
    QTest::keyClick(&d.form, Qt::Key_Escape);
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
      TFakturaDlgForm d_form(nullptr, true, s());
      kv::test::InvoiceDialogParts d(d_form);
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
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
    d.show();
    QVERIFY(TypeCell(d, 1, kColPrice, "9 000 000 000 000"));
    CloseCell(d);
    const data::FakturaRec before = s().faktura();
    QVERIFY(TypeCell(d, 1, kColQuantity, "9"));
    CloseCell(d);
    QCOMPARE(d.statusBar->currentMessage(), U("Beloppet är för stort för att kunna lagras"));
    QVERIFY(s().faktura() == before);

    d.statusBar->clearMessage();
    Enter(d.edFaktavg, "20 000 000 000 000");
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
    TFakturaDlgForm invoice_form(nullptr, true, s());
    kv::test::InvoiceDialogParts invoice(invoice_form);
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
    WhenModal<TFakturaDlgForm>(
        [](TFakturaDlgForm* d) { kv::test::InvoiceDialogParts(*d).cancelButton->click(); });
    QVERIFY(!RunFakturaDialog(nullptr, true, s()));
  }

  // Cancel puts the customer back as it was, its address included.
  void customerCancelRestoresTheAddress() {
    int32_t k = AddCustomer("Berg AB");
    data::KundDelete(s(), data::RcRtn, "", k,
                     data::Removal::kKeysOnly);  // the register's change path
    data::TAdress a;
    a.set_line(1, "Storgatan 1");
    a.set_line(2, "c/o Berg");
    a.set_line(3, "123 45 Lund");
    s().kund().set_adress(a);
    const data::KundRec before = s().kund();
    TKundDlgForm d(nullptr, false, s());
    d.show();
    // The three lines an address is written on show, the town among them.
    QCOMPARE(d.edAdress1->text(), QString("Storgatan 1"));
    QCOMPARE(d.edAdress2->text(), QString("c/o Berg"));
    QCOMPARE(d.edAdress3->text(), QString("123 45 Lund"));
    QCOMPARE(d.edDebet->text(), QString("0"));
    WhenModal<shell::TadressDlg>([](shell::TadressDlg* dlg) {
      dlg->adressMemo->setPlainText("Torget 2\nLund");
      dlg->okButton->click();
    });
    d.adressButton->click();
    QCOMPARE(d.edAdress1->text(), QString("Torget 2"));
    QCOMPARE(d.edAdress3->text(), QString());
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
    TFakturaDlgForm d_form(nullptr, false, s());
    kv::test::InvoiceDialogParts d(d_form);
    d.show();
    QApplication::setActiveWindow(&d.form);
    QVERIFY(QTest::qWaitForWindowActive(&d.form));
    d.edDatum->setFocus();
    d.edNummer->setFocus();
    QCOMPARE(d.edFdatum->text(), QString("2024-01-20"));
    QCOMPARE(s().faktura().fDatum(), std::string("2024-01-20"));

    d.SetCell(1, kColTotal, "150");
    QCOMPARE(d.edSumma->text(), QString("0.00"));
    d.edFaktavg->setFocus();
    d.edNummer->setFocus();
    QCOMPARE(d.edSumma->text(), QString("150.00"));
  }

  // Every entry of the typed-number table, typed key by key as a person
  // types, into a quantity cell, a price cell and the freight field, each
  // ended as a person ends it (Enter in a cell, Tab in a field): what reads
  // is stored as the amount it is, a quantity only when it is whole; what
  // does not is refused with a box, keeps its text and the focus, and stores
  // nothing.
  void typedNumbersAreStoredAsTyped() {
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_form(nullptr, true, s());
    Parts d(d_form);
    QVERIFY(ShowActive(d));
    constexpr int kKeyDelayMs = 15;
    for (const kv::test::TypedNumberCase& c : kv::test::kTypedNumbers) {
      const QString typed = U(c.typed);
      const bool whole_quantity = c.number && c.whole && std::llabs(c.hundredths) <= 3276700;
      const struct {
        int col;
        bool takes;
      } cells[] = {{kColQuantity, whole_quantity}, {kColPrice, c.number}};
      for (const auto& cell : cells) {
        const data::FakturaSumRec before = s().faktura().fsum(1);
        ui_->boxes.clear();
        QLineEdit* e = TypeCell(d, 1, cell.col, typed, kKeyDelayMs);
        QVERIFY(e);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        const data::FakturaSumRec after = s().faktura().fsum(1);
        if (cell.takes) {
          QVERIFY2(ui_->boxes.empty(), c.typed);
          if (cell.col == kColQuantity) QCOMPARE(int64_t(after.nn()) * 100, c.hundredths);
          if (cell.col == kColPrice) QCOMPARE(std::llround(after.aprice() * 100), c.hundredths);
        } else {
          QVERIFY2(ui_->boxes.size() == 1, c.typed);
          QCOMPARE(e->text(), typed);
          QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e));
          QVERIFY2(after == before, c.typed);
          DropCell(d);
        }
        CloseCell(d);
      }

      const double freight = s().faktura().frakt();
      ui_->boxes.clear();
      d.edFrakt->setFocus();
      d.edFrakt->selectAll();
      kv::test::TypeLikeAPerson(d.edFrakt, typed, kKeyDelayMs);
      QTest::keyClick(d.edFrakt, Qt::Key_Tab);
      if (c.number) {
        QVERIFY2(ui_->boxes.empty(), c.typed);
        QCOMPARE(std::llround(s().faktura().frakt() * 100), c.hundredths);
      } else {
        QVERIFY2(ui_->boxes.size() == 1, c.typed);
        QCOMPARE(d.edFrakt->text(), typed);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.edFrakt));
        QCOMPARE(s().faktura().frakt(), freight);
        d.edFrakt->setText("0");
        QTest::keyClick(d.edFrakt, Qt::Key_Tab);
      }
    }
  }

  // With the program's real message boxes: the box of a refused cell or
  // field comes up while the editor is being left, and once it is closed the
  // editor is still open with its text and the focus; mended, it stores.
  void refusalWithARealBoxKeepsTheCell() {
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_form(nullptr, true, s());
    Parts d(d_form);
    QVERIFY(ShowActive(d));
    shell::QtUserInteraction real;
    common::SetUserInteraction(&real);
    QString said;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      said = box->text();
      box->accept();
    });
    QLineEdit* e = TypeCell(d, 1, kColQuantity, "12,5", 15);
    QVERIFY(e);
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(said.startsWith(U("Antal måste vara ett heltal")));
    QCOMPARE(OpenEditor(d), e);
    QCOMPARE(e->text(), QString("12,5"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e));
    QCOMPARE(s().faktura().fsum(1).nn(), int16_t(0));
    e->selectAll();
    kv::test::TypeLikeAPerson(e, "12");
    CloseCell(d);
    QCOMPARE(s().faktura().fsum(1).nn(), int16_t(12));

    said.clear();
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      said = box->text();
      box->accept();
    });
    d.edFrakt->setFocus();
    d.edFrakt->selectAll();
    kv::test::TypeLikeAPerson(d.edFrakt, "80 kr");
    QTest::keyClick(d.edFrakt, Qt::Key_Tab);
    QVERIFY(said.startsWith(U("Frakt: \"80 kr\" är inget belopp")));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.edFrakt));
    QCOMPARE(d.edFrakt->text(), QString("80 kr"));
    common::SetUserInteraction(ui_.get());
  }

  // The customer list of the invoice dialog is in Swedish alphabetical
  // order, as the register lists are: Å, Ä and Ö after Z, without regard to
  // case. The order of one opening is kept for the next; a customer added
  // in between is sorted in at once.
  void customerListInSwedishOrder() {
    for (const char* name : {"\xD6sten", "\xC4rla", "zeta", "\xC5ke", "berg", "Adam"}) {
      AddCustomer(name);
    }
    data::PrepareNewFaktura(s());
    {
      TFakturaDlgForm d_form(nullptr, true, s());
      kv::test::InvoiceDialogParts d(d_form);
      QCOMPARE(d.CustomerNames(), QString::fromUtf8("Adam berg zeta Åke Ärla Östen").split(' '));
    }
    {
      TFakturaDlgForm d_form(nullptr, true, s());
      kv::test::InvoiceDialogParts d(d_form);
      QCOMPARE(d.CustomerNames(), QString::fromUtf8("Adam berg zeta Åke Ärla Östen").split(' '));
    }
    AddCustomer("\xE4ng");
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d_form(nullptr, true, s());
    kv::test::InvoiceDialogParts d(d_form);
    QCOMPARE(d.CustomerNames(), QString::fromUtf8("Adam berg zeta Åke äng Ärla Östen").split(' '));
  }
};

KV_OFFSCREEN_TEST_MAIN(InvoicingDialogsTest)
#include "dialogs_test.moc"
