// The customer and invoice registers over a real data directory (one company,
// year 1 selected, a fixed clock, scripted boxes), their edit dialogs
// answered through the registers' dialog runner: the lines in key order, add,
// change, cancelled change and delete through the dialogs, an invoice booked
// to its customer, the limits, and opening from the main window. After every
// test the keys of both files name exactly the records in use, and every file
// of the folder passes the engine's integrity check.
#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/own_store.h"
#include "core/data/register_ops.h"
#include "core/engine/engine.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"
#include "gui/invoicing/contact_dialog.h"
#include "gui/invoicing/customer_dialog.h"
#include "gui/invoicing/invoice_dialog.h"
#include "gui/registers/credit_dialog.h"
#include "gui/registers/customer_invoice_registers.h"
#include "gui/widgets/form_scale.h"
#include "support/invoice_dialog_parts.h"
#include "support/modal_window.h"
#include "support/no_flush_env.h"
#include "support/offscreen_main.h"
#include "support/one_company.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::registers;
using invoicing::TFakturaDlgForm;
using invoicing::TKundDlgForm;

namespace {

using NoFlushEnv = kv::test::NoFlushEnv;

QStringList Lines(const TERegList& reg) {
  QStringList out;
  for (const RegLine& line : reg.Lines()) out << QString::fromLatin1(line.text.str().c_str());
  return out;
}

int IndexOf(const TERegList& reg, const std::string& start) {
  for (int i = 0; i < reg.LineCount(); ++i)
    if (reg.Line(i).text.str().rfind(start, 0) == 0) return i;
  return -1;
}

// A register printer that records the job.
struct RecordingPrinter : RegisterPrinter {
  std::string title;
  std::vector<std::string> lines;
  std::vector<std::pair<int, int>> progress;
  bool Open(const std::string& t, void*) override {
    title = t;
    return true;
  }
  void Progress(int i, int n) override { progress.emplace_back(i, n); }
  void WriteLine(int column, const std::string& text) override {
    lines.push_back(std::string(size_t(column), ' ') + text);
  }
  void Close() override {}
};

void SelectOnly(TERegList& reg, int i) {
  for (int j = 0; j < reg.LineCount(); ++j) reg.SetSelected(j, j == i);
}

}  // namespace

class CustomerInvoiceRegistersTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  data::PlainCompanySettings settings_;
  std::unique_ptr<data::DataSession> session_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;
  NoFlushEnv no_flush_;
  int dialogs_ = 0;

  data::DataSession& s() { return *session_; }

  int32_t AddCustomer(const std::string& name, const std::string& nr = "") {
    data::PrepareNewKund(s());
    s().kund().set_Company(name);
    if (!nr.empty()) s().kund().set_KundNr(nr);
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

  // The next edit dialog is answered by `answer` (which presses OK or
  // Cancel); the runner returns the dialog's result as the modal run would.
  template <typename Dlg, typename Fn>
  void Answer(Fn answer) {
    SetEditDialogRunner([this, answer](QDialog& d) {
      ++dialogs_;
      auto* dlg = dynamic_cast<Dlg*>(&d);
      if (!dlg) {
        qWarning("unexpected dialog %s", d.metaObject()->className());
        return int(QDialog::Rejected);
      }
      answer(*dlg);
      return d.result();
    });
  }

  // Key 1 of an open file, walked in key order: record -> key text.
  static std::multimap<int32_t, std::string> Keys(engine::FileBlock* fb) {
    std::multimap<int32_t, std::string> keys;
    data::ClearKey(fb, 1);
    for (;;) {
      int32_t ref = 0;
      IsamKeyStr key;
      data::NextKey(fb, 1, ref, key);
      if (!engine::IsamSucceeded()) break;
      keys.emplace(ref, key.str());
    }
    engine::IsamClearStatus();
    return keys;
  }
  // Every record in use has exactly its one key, and nothing else has one.
  template <typename Rec, typename KeyOf>
  void CheckKeys(engine::FileBlock* fb, KeyOf key_of, const char* what) {
    std::multimap<int32_t, std::string> want;
    for (int32_t r = 1; r < data::FileLen(fb); ++r) {
      Rec rec;
      data::GetRec(fb, r, rec);
      if (rec.DataStatus() == 0) want.emplace(r, key_of(rec).substr(0, 30));
    }
    QVERIFY2(Keys(fb) == want, what);
  }

  void CheckDirectory() {
    bool own_engine = !engine::IsamInitialized();
    if (own_engine) QVERIFY(engine::InitIsam(0, 200) > 0);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_->path().toStdString())) {
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = char(std::toupper(uint8_t(c)));
      if (ext != ".DAT") continue;
      std::string base = (entry.path().parent_path() / entry.path().stem()).string();
      engine::FileBlock* fb = nullptr;
      engine::OpenOptions options;
      options.read_only = true;
      engine::OpenFileBlock(fb, base, options);
      QVERIFY2(engine::IsamSucceeded(), base.c_str());
      std::vector<std::string> problems = engine::CheckFileBlock(*fb);
      engine::CloseFileBlock(fb);
      QVERIFY2(problems.empty(), (base + ": " + (problems.empty() ? "" : problems[0])).c_str());
      ++checked;
    }
    if (own_engine) engine::ExitIsam();
    QVERIFY(checked >= 3);
  }

 private slots:
  void init() {
    shell::FormScale = 100;
    dialogs_ = 0;
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settings_ = {};
    settings_.saved_dir = dir_->path().toStdString();
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
    common::MyMsg().Assign("");
    common::LastMsg().Assign("");
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    platform::SetCurrentEnv(&no_flush_);
    session_ = std::make_unique<data::DataSession>(settings_);
    QVERIFY(kv::test::StartOneCompany(s(), [](data::InfoRec& i) { i.set_frakt(int16_t(0)); }));
  }

  void cleanup() {
    SetEditDialogRunner({});
    if (s().state().faktOpen) {
      CheckKeys<data::FakturaRec>(
          s().fakt_file(), [](const auto& f) { return f.fnr(); }, "invoice keys");
    }
    if (s().state().kundOpen) {
      CheckKeys<data::KundRec>(
          s().kund_file(), [](const auto& k) { return k.Company(); }, "customer keys");
    }
    kv::test::StopOneCompany(s());
    session_.reset();
    CheckDirectory();
    platform::SetCurrentEnv(nullptr);
    ui_.reset();
    common::SetClock({});
    dir_.reset();
  }

  // Customers are listed by number and name with full stops, in the order
  // of their numbers as text, deleted ones left out; a 30-character name
  // keeps one full stop.
  void customerLinesInNumberOrder() {
    AddCustomer("Berg AB", "00000003");
    int32_t gone = AddCustomer("Borta", "00000002");
    AddCustomer("Almqvist", "00000010");
    AddCustomer(std::string(30, 'N'), "00000001");
    data::KundDelete(s(), data::RcRtn, "", gone, data::Removal::kKeysAndRecord);
    TKundRegForm form(nullptr, s());
    QCOMPARE(Lines(form), (QStringList{
                              "00000001. " + QString(30, 'N') + ".",
                              "00000003. Berg AB........................",
                              "00000010. Almqvist.......................",
                          }));
    QCOMPARE(form.Line(0).text.size(), size_t(41));
    QCOMPARE(form.windowTitle(), QString("kundregister"));
  }

  // Invoices are listed by number, date and the name of their own customer,
  // read for every line; an invoice without a customer shows no name; only
  // the selected year's invoices are listed.
  void invoiceLinesNameTheirCustomers() {
    int32_t berg = AddCustomer("Berg AB");
    int32_t alm = AddCustomer("Almqvist");
    AddInvoice("F-2", berg, 100);
    AddInvoice("F-1", alm, 50);
    AddInvoice("F-3", 0, 10);
    {
      TFakturaRegForm form(nullptr, s());
      QCOMPARE(form.windowTitle(), QString("fakturaregister"));
      QCOMPARE(Lines(form), (QStringList{
                                "F-1.............. 2024-04-16. Almqvist",
                                "F-2.............. 2024-04-16. Berg AB",
                                "F-3.............. 2024-04-16. ",
                            }));
      // "e-posta faktura..." in the list's context menu takes the selected
      // invoices.
      QCOMPARE(form.ERegListBox()->contextMenuPolicy(), Qt::ActionsContextMenu);
      QVERIFY(form.ERegListBox()->actions().contains(form.emailAction()));
      QCOMPARE(form.emailAction()->objectName(), QString("epostaFakturaReg"));
      QCOMPARE(form.emailAction()->text(), QString("e-posta faktura..."));
      QVERIFY(form.ERegListBox()->actions().contains(form.peppolAction()));
      QCOMPARE(form.peppolAction()->objectName(), QString("peppolFakturaReg"));
      QCOMPARE(form.peppolAction()->text(), QString("e-faktura (Peppol)..."));
      form.ERegListBox()->clearSelection();
      form.ERegListBox()->item(1)->setSelected(true);
      QCOMPARE(form.SelectedRecords(), std::vector<int32_t>{form.Line(1).therec.rec});
    }
    s().CloseFaktFile();
    s().info().set_bokfval(2);
    s().OpenFaktFile(true);
    AddInvoice("G-1", berg, 5);
    TFakturaRegForm form(nullptr, s());
    QCOMPARE(Lines(form), QStringList{"G-1.............. 2024-04-16. Berg AB"});
  }

  // "mer...": the contact fields are checked on OK (a bad organisation
  // number keeps the page open with its message), stored with the customer
  // and shown again when it is changed; a customer without them makes no
  // store.
  void contactFieldsThroughMer() {
    TKundRegForm form(nullptr, s());
    Answer<TKundDlgForm>([&](TKundDlgForm& d) {
      d.edklubb->setText("Utan AB");
      d.okButtonClick();
    });
    form.EditEntry(data::RecordEdit::kNew);
    QVERIFY(!s().own_store().is_open());

    QString refused;
    Answer<TKundDlgForm>([&](TKundDlgForm& d) {
      d.edklubb->setText("Berg AB");
      kv::testing::WhenModal<invoicing::TKontaktDlg>([&](invoicing::TKontaktDlg* k) {
        k->edEpost->setText("info@berg.se");
        k->edTelefon->setText("08-123 456");
        k->edOrgnr->setText("556732-1708");
        k->okButtonClick();
        refused = k->statusBar->currentMessage();
        QVERIFY(k->isVisible());
        k->edOrgnr->setText("556732-1707");
        k->okButtonClick();
      });
      d.merButton->click();
      QVERIFY(d.contact_changed());
      d.okButtonClick();
    });
    form.EditEntry(data::RecordEdit::kNew);
    QVERIFY2(refused.contains("kontrollsiffra"), qPrintable("[" + refused + "]"));
    const int32_t berg = form.Line(IndexOf(form, "00000002")).therec.rec;
    const data::CustomerContact stored = data::GetCustomerContact(s().own_store(), berg);
    QCOMPARE(stored.epost, std::string("info@berg.se"));
    QCOMPARE(stored.orgnr, std::string("556732-1707"));

    QString shown;
    Answer<TKundDlgForm>([&](TKundDlgForm& d) {
      shown = QString::fromStdString(d.contact().telefon);
      d.okButtonClick();
    });
    form.SetSelected(IndexOf(form, "00000002"), true);
    form.EditEntry(data::RecordEdit::kExisting);
    QCOMPARE(shown, QString("08-123 456"));
  }

  // "kreditera..." credits the one selected invoice whole: a new invoice of
  // the negated amount, both paid, the link in the own store.
  void creditThroughTheRegister() {
    const int32_t berg = AddCustomer("Berg AB");
    const int32_t f1 = AddInvoice("F-1", berg, 100);
    TFakturaRegForm form(nullptr, s());
    QCOMPARE(form.creditAction()->objectName(), QString("krediteraFakturaReg"));
    QVERIFY(form.ERegListBox()->actions().contains(form.creditAction()));
    form.ERegListBox()->clearSelection();
    form.ERegListBox()->item(0)->setSelected(true);
    kv::testing::WhenModal<TKrediteraDlg>([](TKrediteraDlg* d) {
      QVERIFY(d->cbHela->isChecked());
      d->okButton->click();
    });
    form.creditAction()->trigger();
    QCOMPARE(form.LineCount(), 2);
    const int32_t credit = data::FileLen(s().fakt_file()) - 1;
    QCOMPARE(InvoiceOnDisk(credit).totals(), -100.0);
    QVERIFY(InvoiceOnDisk(credit).betald());
    QVERIFY(InvoiceOnDisk(f1).betald());
    data::CreditLink link;
    QVERIFY(data::GetCreditLink(s().own_store(), 1, InvoiceOnDisk(credit).fnr(), link));
    QCOMPARE(link.credited, std::string("F-1"));
  }

  // New, change, cancelled change and delete of customers through the
  // customer dialog; deleting a customer keeps its invoices.
  void customerAddChangeDelete() {
    AddCustomer("ALMQVIST");
    TKundRegForm form(nullptr, s());
    // New: the dialog opens on the proposed number; OK stores and selects.
    QString proposed;
    Answer<TKundDlgForm>([&](TKundDlgForm& d) {
      proposed = d.edNummer->text();
      d.edklubb->setText("Berg AB");
      d.okButtonClick();
    });
    form.SetSelected(0, true);
    form.EditEntry(data::RecordEdit::kNew);
    QCOMPARE(dialogs_, 1);
    QCOMPARE(proposed, QString("00000002"));
    QCOMPARE(Lines(form), (QStringList{"00000001. ALMQVIST.......................",
                                       "00000002. Berg AB........................"}));
    QVERIFY(!form.Selected(0));
    QVERIFY(form.Selected(1));
    int32_t berg = form.Line(1).therec.rec;
    QCOMPARE(CustomerOnDisk(berg).Company(), std::string("Berg AB"));

    // A name another customer has is refused; the user cancels.
    Answer<TKundDlgForm>([&](TKundDlgForm& d) {
      d.edklubb->setText("Almqvist");
      d.okButtonClick();
      QVERIFY(d.result() != QDialog::Accepted);
      ui_->AnswerBoxes({common::IDYES});  // throw the change away
      static_cast<QDialog&>(d).reject();
    });
    form.EditEntry(data::RecordEdit::kNew);
    QCOMPARE(form.LineCount(), 2);

    // Change: keeping its own name is accepted; the line is replaced.
    Answer<TKundDlgForm>([&](TKundDlgForm& d) {
      QCOMPARE(d.edklubb->text(), QString("Berg AB"));
      d.edNummer->setText("7");
      d.okButtonClick();
    });
    SelectOnly(form, 1);
    form.EditEntry(data::RecordEdit::kExisting);
    QCOMPARE(Lines(form), (QStringList{"00000001. ALMQVIST.......................",
                                       "7........ Berg AB........................"}));
    QCOMPARE(CustomerOnDisk(berg).KundNr(), std::string("7"));

    // A cancelled change leaves the record and its key as they were.
    Answer<TKundDlgForm>([&](TKundDlgForm& d) {
      d.edklubb->setText("Nytt namn");
      ui_->AnswerBoxes({common::IDYES});  // throw the change away
      static_cast<QDialog&>(d).reject();
    });
    form.EditEntry(data::RecordEdit::kExisting);
    QCOMPARE(CustomerOnDisk(berg).Company(), std::string("Berg AB"));
    QCOMPARE(form.LineCount(), 2);
    int32_t found = 0;
    data::FindKey(s().kund_file(), 1, found, "Berg AB");
    QCOMPARE(found, berg);

    // A customer with invoices is not deleted: an information box names
    // them, nothing is asked and nothing goes, so the invoice keeps its
    // recipient. With its invoice gone the customer can be deleted.
    int32_t inv = AddInvoice("F-9", berg, 7739);
    AddInvoice("F-10", berg, 250);
    SelectOnly(form, IndexOf(form, "7"));
    ui_->boxes.clear();
    QCOMPARE(form.EraseEntry(), 2);
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(ui_->boxes[0].code, common::kCodeInfoBox);
    QCOMPARE(ui_->boxes[0].text,
             std::string("Kunden har 2 fakturor, varav 2 obetalda p\xe5 7 989,00 kr.\r\n"
                         "Kunden raderas inte s\xe5 l\xe4nge fakturorna finns, s\xe5 att "
                         "varje utst\xe4lld faktura beh\xe5ller sin mottagare."));
    QCOMPARE(form.LineCount(), 2);
    QCOMPARE(CustomerOnDisk(berg).DataStatus(), 0);
    QCOMPARE(InvoiceOnDisk(inv).kundrec(), berg);
    // Both selected: every customer with invoices is named.
    for (int i = 0; i < form.LineCount(); ++i) form.SetSelected(i, true);
    ui_->boxes.clear();
    QCOMPARE(form.EraseEntry(), 2);
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QVERIFY(ui_->boxes[0].text.starts_with("Berg AB har 2 fakturor"));
    QCOMPARE(form.LineCount(), 2);

    for (int32_t rec : {inv, inv + 1}) {
      int32_t rc = rec;
      bool exists = false, end = false;
      data::FaktSelect(s(), data::RcRtn, "", rc, exists, end);
      data::FaktDelete(s(), data::RcRtn, "", rec, data::Removal::kKeysAndRecord);
    }
    SelectOnly(form, IndexOf(form, "7"));
    ui_->AnswerBoxes({common::IDYES});
    QCOMPARE(form.EraseEntry(), 1);
    QCOMPARE(ui_->boxes.back().text, std::string("Radera kund Berg AB?"));
    QCOMPARE(Lines(form), QStringList{"00000001. ALMQVIST......................."});
    QVERIFY(form.StatusText().find("raderad") != std::string::npos);
  }

  // A new invoice entered in the dialog is booked to the customer named in
  // it and advances the invoice counter; marking it paid in a change moves
  // the amount to kredit; deleting it takes the amount away again.
  void invoiceBookedToItsCustomer() {
    int32_t berg = AddCustomer("Berg AB");
    TFakturaRegForm form(nullptr, s());
    int16_t counter = s().info().fnr();
    Answer<TFakturaDlgForm>([&](TFakturaDlgForm& dlg) {
      kv::test::InvoiceDialogParts d(dlg);
      QCOMPARE(d.edNummer->text(), QString("FKT93-%1").arg(counter + 1, 4, 10, QChar('0')));
      d.SetCell(1, invoicing::kColText, "Konsult");
      d.SetCell(1, invoicing::kColPrice, "100");
      d.SetCell(1, invoicing::kColQuantity, "2");
      d.cbKunder->setEditText("Berg AB");
      d.okButtonClick();
    });
    form.EditEntry(data::RecordEdit::kNew);
    QCOMPARE(dialogs_, 1);
    QCOMPARE(form.LineCount(), 1);
    QVERIFY(form.Line(0).text.str().ends_with(". Berg AB"));
    int32_t inv = form.Line(0).therec.rec;
    QCOMPARE(InvoiceOnDisk(inv).kundrec(), berg);
    QCOMPARE(InvoiceOnDisk(inv).totals(), 250.0);
    QCOMPARE(CustomerOnDisk(berg).debet(), 250.0);
    QCOMPARE(CustomerOnDisk(berg).nfakturoro(), int16_t(1));
    QCOMPARE(s().info().fnr(), int16_t(counter + 1));

    // A customer typed that does not exist is added on Yes.
    ui_->AnswerBoxes({common::IDYES});
    Answer<TFakturaDlgForm>([&](TFakturaDlgForm& dlg) {
      kv::test::InvoiceDialogParts d(dlg);
      d.SetCell(1, invoicing::kColPrice, "10");
      d.SetCell(1, invoicing::kColQuantity, "1");
      d.cbKunder->setEditText("Ny kund");
      d.okButtonClick();
    });
    form.EditEntry(data::RecordEdit::kNew);
    QCOMPARE(form.LineCount(), 2);
    QVERIFY(form.Line(1).text.str().ends_with(". Ny kund"));
    QCOMPARE(s().info().fnr(), int16_t(counter + 2));

    // Change: the paid box books at once; OK keeps it.
    Answer<TFakturaDlgForm>([&](TFakturaDlgForm& dlg) {
      kv::test::InvoiceDialogParts d(dlg);
      QCOMPARE(d.cbKunder->currentText(), QString("Berg AB"));
      d.cbBetald->click();
      d.okButtonClick();
    });
    SelectOnly(form, 0);
    form.EditEntry(data::RecordEdit::kExisting);
    QCOMPARE(CustomerOnDisk(berg).debet(), 0.0);
    QCOMPARE(CustomerOnDisk(berg).kredit(), 250.0);
    QCOMPARE(CustomerOnDisk(berg).nfakturorb(), int16_t(1));
    QVERIFY(InvoiceOnDisk(inv).betald());
    QCOMPARE(s().info().fnr(), int16_t(counter + 2));
    QVERIFY(form.Line(0).text.str().ends_with(". Berg AB"));

    // A cancelled change with the paid box clicked leaves everything as it was.
    Answer<TFakturaDlgForm>([&](TFakturaDlgForm& dlg) {
      kv::test::InvoiceDialogParts d(dlg);
      d.cbBetald->click();
      ui_->AnswerBoxes({common::IDYES});  // throw the change away
      static_cast<QDialog&>(dlg).reject();
    });
    form.EditEntry(data::RecordEdit::kExisting);
    QCOMPARE(CustomerOnDisk(berg).kredit(), 250.0);
    QVERIFY(InvoiceOnDisk(inv).betald());

    // Another customer chosen in a change: the booking and the line's name
    // follow the invoice.
    int32_t ny = form.Line(1).therec.rec;
    int32_t ny_kund = InvoiceOnDisk(ny).kundrec();
    Answer<TFakturaDlgForm>([&](TFakturaDlgForm& dlg) {
      kv::test::InvoiceDialogParts d(dlg);
      d.cbKunder->setEditText("Berg AB");
      d.okButtonClick();
    });
    SelectOnly(form, 1);
    form.EditEntry(data::RecordEdit::kExisting);
    QVERIFY(form.Line(1).text.str().ends_with(". Berg AB"));
    QCOMPARE(InvoiceOnDisk(ny).kundrec(), berg);
    QCOMPARE(CustomerOnDisk(berg).debet(), InvoiceOnDisk(ny).totals());
    QCOMPARE(CustomerOnDisk(ny_kund).debet(), 0.0);
    QCOMPARE(CustomerOnDisk(ny_kund).nfakturoro(), int16_t(0));

    // Delete both: the customers' sums go back to nothing.
    form.SetSelected(0, true);
    form.SetSelected(1, true);
    ui_->AnswerBoxes({common::IDYES});
    QCOMPARE(form.EraseEntry(), 1);
    QCOMPARE(ui_->boxes.back().text, std::string("Radera 2 fakturor?"));
    QCOMPARE(form.LineCount(), 0);
    QCOMPARE(CustomerOnDisk(berg).kredit(), 0.0);
    QCOMPARE(CustomerOnDisk(berg).nfakturorb(), int16_t(0));
    QCOMPARE(CustomerOnDisk(berg).debet(), 0.0);
    QCOMPARE(CustomerOnDisk(berg).nfakturoro(), int16_t(0));
  }

  // "&Radera" asks first, naming the invoice, with No as the default: No
  // keeps the invoice and its booking, Yes deletes it.
  void deleteAsksFirstNoKeepsYesDeletes() {
    int32_t berg = AddCustomer("Berg AB");
    int32_t inv = AddInvoice("\xC5MC-1007", berg, 100);
    TFakturaRegForm form(nullptr, s());
    auto* list = form.findChild<QListWidget*>("ERegListBox");
    QCOMPARE(list->count(), 1);
    list->item(0)->setSelected(true);

    ui_->AnswerBoxes({common::IDNO});
    form.findChild<QPushButton*>("deletebtn")->click();
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(ui_->boxes[0].text, std::string("Radera faktura \xC5MC-1007?"));
    QCOMPARE(ui_->boxes[0].buttons, common::BoxButtons::kYesNo);
    QVERIFY(ui_->boxes[0].default_no);
    QCOMPARE(list->count(), 1);
    QCOMPARE(InvoiceOnDisk(inv).DataStatus(), 0);
    QCOMPARE(CustomerOnDisk(berg).nfakturoro(), int16_t(1));

    ui_->AnswerBoxes({common::IDYES});
    form.findChild<QPushButton*>("deletebtn")->click();
    QCOMPARE(list->count(), 0);
    QVERIFY(InvoiceOnDisk(inv).DataStatus() != 0);
    QCOMPARE(CustomerOnDisk(berg).nfakturoro(), int16_t(0));
  }

  // The window's buttons reach the dialogs: "&Ny" adds a line the list
  // shows, "&Radera" takes the selected one away.
  void windowButtonsRunTheDialogs() {
    TKundRegForm form(nullptr, s());
    auto* list = form.findChild<QListWidget*>("ERegListBox");
    QVERIFY(list);
    QCOMPARE(list->count(), 0);
    Answer<TKundDlgForm>([](TKundDlgForm& d) {
      d.edklubb->setText(QString::fromUtf8("Åberg"));
      d.okButtonClick();
    });
    form.findChild<QPushButton*>("newbtn")->click();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString::fromUtf8("00000001. Åberg.........................."));
    QVERIFY(list->item(0)->isSelected());
    ui_->AnswerBoxes({common::IDYES});
    form.findChild<QPushButton*>("deletebtn")->click();
    QCOMPARE(list->count(), 0);
    QCOMPARE(form.statusBar()->currentMessage(), QString::fromUtf8("Kunden \"Åberg\", raderad..."));
  }

  // The register refuses to add at the limit before the dialog opens: 1398
  // customers in use accept one more, 1399 refuse; likewise 1998 and 1999
  // invoices.
  void limitRefusesBeforeTheDialog() {
    for (int i = 1; i <= 1398; ++i) AddCustomer("K" + std::to_string(i));
    for (int i = 1; i <= 1998; ++i) AddInvoice("F" + std::to_string(i), 0, 1);
    QVERIFY(engine::IsamSucceeded());
    {
      TKundRegForm form(nullptr, s());
      QCOMPARE(form.LineCount(), 1398);
      Answer<TKundDlgForm>([](TKundDlgForm& d) {
        d.edklubb->setText("Sista");
        d.okButtonClick();
      });
      form.EditEntry(data::RecordEdit::kNew);
      QCOMPARE(dialogs_, 1);
      QCOMPARE(form.LineCount(), 1399);
      ui_->beeps.clear();
      form.EditEntry(data::RecordEdit::kNew);
      QCOMPARE(dialogs_, 1);
      QCOMPARE(form.LineCount(), 1399);
      QCOMPARE(form.StatusText(), std::string(kRegisterFullText));
      QCOMPARE(ui_->beeps.size(), size_t(1));
    }
    {
      TFakturaRegForm form(nullptr, s());
      QCOMPARE(form.LineCount(), 1998);
      Answer<TFakturaDlgForm>([](TFakturaDlgForm& dlg) {
        kv::test::InvoiceDialogParts d(dlg);
        d.edNummer->setText("X-1");
        d.cbKunder->setEditText("Saknas");  // added on Yes, but no room
        d.okButtonClick();
      });
      ui_->AnswerBoxes({common::IDYES});
      form.EditEntry(data::RecordEdit::kNew);
      QCOMPARE(dialogs_, 2);
      QCOMPARE(form.LineCount(), 1999);
      // The invoice is stored without a customer and its line names none.
      int i = IndexOf(form, "X-1");
      QVERIFY(i >= 0);
      QCOMPARE(form.Line(i).text.str(), std::string("X-1.............. 2024-04-16. "));
      QCOMPARE(InvoiceOnDisk(form.Line(i).therec.rec).kundrec(), 0);
      form.EditEntry(data::RecordEdit::kNew);
      QCOMPARE(dialogs_, 2);
      QCOMPARE(form.StatusText(), std::string(kRegisterFullText));
    }
  }

  // Printing the selected lines prints each record's line, an invoice with
  // its own customer's name.
  void printingSelectedLines() {
    int32_t berg = AddCustomer("Berg AB", "00000002");
    int32_t alm = AddCustomer("Almqvist", "00000001");
    AddInvoice("F-1", alm, 10);
    AddInvoice("F-2", berg, 10);
    RecordingPrinter printer;
    SetRegisterPrinter(&printer);
    {
      TKundRegForm form(nullptr, s());
      form.SetSelected(1, true);
      form.PrintSelected();
      QCOMPARE(printer.lines,
               std::vector<std::string>{"     00000002. Berg AB........................"});
      QVERIFY(printer.title.ends_with(": kundregister"));
    }
    printer.lines.clear();
    printer.progress.clear();
    {
      TFakturaRegForm form(nullptr, s());
      form.SetSelected(0, true);
      form.SetSelected(1, true);
      form.PrintSelected();
      QCOMPARE(printer.lines,
               (std::vector<std::string>{"     F-1.............. 2024-04-16. Almqvist",
                                         "     F-2.............. 2024-04-16. Berg AB"}));
      QCOMPARE(printer.progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    }
    SetRegisterPrinter(nullptr);
  }

  // The main window's commands open the window only when there is something
  // to show: a company for the customers, a company and a year for invoices.
  void openingFromTheMainWindow() {
    QString shown;
    auto close_when_shown = [&shown] {
      QTimer::singleShot(0, [&shown] {
        QWidget* w = QApplication::activeModalWidget();
        if (w) {
          shown = w->windowTitle();
          w->close();
        }
      });
    };
    close_when_shown();
    QVERIFY(OpenKundRegister(nullptr, s()));
    QCOMPARE(shown, QString("kundregister"));
    close_when_shown();
    QVERIFY(OpenFakturaRegister(nullptr, s()));
    QCOMPARE(shown, QString("fakturaregister"));

    s().CloseFaktFile();
    QVERIFY(!OpenFakturaRegister(nullptr, s()));
    s().CloseCompany();
    QVERIFY(!OpenKundRegister(nullptr, s()));
  }
};

KV_OFFSCREEN_TEST_MAIN(CustomerInvoiceRegistersTest)
#include "customer_invoice_registers_test.moc"
