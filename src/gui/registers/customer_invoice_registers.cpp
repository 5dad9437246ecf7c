#include "gui/registers/customer_invoice_registers.h"

#include <string>
#include <vector>

#include <QAction>

#include "core/common/messages.h"
#include "core/data/customer_invoices.h"
#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/data/own_store.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "gui/invoicing/customer_dialog.h"
#include "gui/invoicing/invoice_dialog.h"
#include "gui/print/invoice_email.h"
#include "gui/registers/credit_dialog.h"
#include "gui/registers/peppol_export_command.h"

namespace kv::registers {

namespace {

EditDialogRunner g_runner;

int RunDialog(QDialog& dialog) {
  return g_runner ? g_runner(dialog) : dialog.exec();
}

}  // namespace

std::string PadDots(std::string_view t, size_t width) {
  std::string out(t);
  if (out.size() < width) out.append(width - out.size(), '.');
  return out;
}

allStrng KundRegLine(const data::KundRec& kund) {
  return allStrng(PadDots(kund.KundNr(), 9) + " " + PadDots(kund.Company(), 31));
}

allStrng FakturaRegLine(const data::FakturaRec& faktura, std::string_view customer) {
  return allStrng(PadDots(faktura.fnr(), 17) + " " + PadDots(faktura.tDatum(), 11) + " " +
                  std::string(customer));
}

void SetEditDialogRunner(EditDialogRunner runner) {
  g_runner = std::move(runner);
}

// ---- Customers ----

TKundRegForm::TKundRegForm(QWidget* owner, data::DataSession& session)
    : TERegFormDlg(owner, "kundregister"), s_(session) {
  FormCreate();
}

allStrng TKundRegForm::FormRegStr() {
  return KundRegLine(s_.kund());
}

bool TKundRegForm::CheckBeforeAdding() {
  return data::PrepareNewKund(s_);
}

int TKundRegForm::EraseEntry() {
  std::vector<std::string> standing;  // what each customer with invoices has
  for (int i = 0; i < LineCount(); ++i) {
    if (!Selected(i)) continue;
    int32_t rec = Line(i).therec.rec;
    bool exists = false, file_end = false;
    FixtSelect(data::RcRtn, IsamKeyStr(Line(i).text.view()), rec, exists, file_end);
    if (!exists) continue;
    const data::CustomerInvoices invoices = data::CountCustomerInvoices(s_, rec);
    if (!invoices.any()) continue;
    standing.push_back(SelectedCount() == 1
                           ? data::CustomerInvoicesText(invoices)
                           : data::CustomerInvoicesText(invoices, s_.kund().Company()));
  }
  if (standing.empty()) return TERegFormDlg::EraseEntry();
  std::string text;
  for (const std::string& line : standing) text += line + ".\r\n";
  text += standing.size() == 1
              ? "Kunden raderas inte s\xe5 l\xe4nge fakturorna finns, s\xe5 att varje "
                "utst\xe4lld faktura beh\xe5ller sin mottagare."
              : "Ingen kund raderas s\xe5 l\xe4nge deras fakturor finns, s\xe5 att varje "
                "utst\xe4lld faktura beh\xe5ller sin mottagare.";
  common::MsgBoxPlain(common::kCodeInfoBox, text);
  return 2;
}

std::string TKundRegForm::DeleteName() {
  return "kund " + s_.kund().Company();
}

std::string TKundRegForm::DeleteCountName(int n) {
  return std::to_string(n) + " kunder";
}

void TKundRegForm::DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) {
  invoicing::TKundDlgForm dlg(this, edit == data::RecordEdit::kNew, s_);
  DoTheDialogJob1(edit, rec);
  int ret = RunDialog(dlg);
  if (dlg.contact_changed()) pending_contact_ = dlg.contact();
  DoTheDialogJob2(edit, ix, ret, rec);
  pending_contact_.reset();
}

void TKundRegForm::FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc,
                              bool& Exst, bool& FileEnd) {
  data::KundSelect(s_, FixtRtn, sStri.view().substr(0, 30), Rc, Exst, FileEnd);
}

void TKundRegForm::PutRecSelect(int32_t dRec) {
  data::KundPut(s_, dRec);
}

void TKundRegForm::AddRecSelect(data::RecordEdit edit, int32_t& dRec) {
  // The customer and the contact fields changed through "mer..." are one
  // operation: a kill between the two leaves neither. A contact that cannot
  // be stored is told, and the customer stands.
  data::OperationBatch batch(s_);
  data::KundAdd(s_, edit, dRec);
  if (!engine::IsamSucceeded()) {
    // KundAdd has taken back its own part; its failure is the caller's.
    const data::EngineFailure failure = data::EngineFailure::Latest();
    batch.RollBack();
    failure.Restore();
    return;
  }
  if (pending_contact_ && dRec > 0 &&
      !data::PutCustomerContact(s_.own_store(), dRec, *pending_contact_)) {
    common::MsgBox(common::kCodeInfoBox,
                   platform::Utf8ToCp1252("Kontaktuppgifterna kunde inte sparas: ") +
                       data::EngineFailureText());
  }
  if (!batch.Commit()) {
    common::MsgBox(common::kCodeInfoBox, data::EngineFailureText());
  }
  engine::IsamClearStatus();
}

void TKundRegForm::DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                                data::Removal removal) {
  data::KundDelete(s_, delRtn, sStri.view(), dRec, removal);
}

// ---- Invoices ----

TFakturaRegForm::TFakturaRegForm(QWidget* owner, data::DataSession& session)
    : TERegFormDlg(owner, "fakturaregister"), s_(session) {
  FormCreate();
  email_action_ = new QAction("e-posta faktura...", this);
  email_action_->setObjectName("epostaFakturaReg");
  ERegListBox()->addAction(email_action_);
  ERegListBox()->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(email_action_, &QAction::triggered, this, [this] {
    const std::vector<int32_t> recs = SelectedRecords();
    if (!recs.empty()) printing::EmailInvoices(s_, recs, this);
  });
  peppol_action_ = new QAction("e-faktura (Peppol)...", this);
  peppol_action_->setObjectName("peppolFakturaReg");
  ERegListBox()->addAction(peppol_action_);
  connect(peppol_action_, &QAction::triggered, this,
          [this] { RunPeppolExport(this, s_, SelectedRecords()); });
  credit_action_ = new QAction("kreditera...", this);
  credit_action_->setObjectName("krediteraFakturaReg");
  ERegListBox()->addAction(credit_action_);
  connect(credit_action_, &QAction::triggered, this, [this] {
    const std::vector<int32_t> recs = SelectedRecords();
    if (recs.size() != 1) {
      common::MsgBox(common::kCodeInfoBox,
                     platform::Utf8ToCp1252("Välj en faktura att kreditera."));
      return;
    }
    if (!CreditInvoiceCommand(this, s_, recs.front())) return;
    ClearLines();
    LoadList();
    Repaint();
    ShowCounts();
  });
}

std::vector<int32_t> TFakturaRegForm::SelectedRecords() const {
  std::vector<int32_t> recs;
  for (const RegLine& line : Lines()) {
    if (line.selected) recs.push_back(line.therec.rec);
  }
  return recs;
}

allStrng TFakturaRegForm::FormRegStr() {
  // The customer buffer holds the invoice's customer when it is current; an
  // invoice without one (or whose customer could not be stored) shows no
  // name rather than the customer read before.
  const data::FakturaRec& f = s_.faktura();
  bool named = f.kundrec() > 0 && s_.state().curKund == f.kundrec();
  return FakturaRegLine(f, named ? s_.kund().Company() : std::string());
}

bool TFakturaRegForm::CheckBeforeAdding() {
  return data::PrepareNewFaktura(s_);
}

std::string TFakturaRegForm::DeleteName() {
  return "faktura " + s_.faktura().fnr();
}

std::string TFakturaRegForm::DeleteCountName(int n) {
  return std::to_string(n) + " fakturor";
}

void TFakturaRegForm::DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) {
  invoicing::TFakturaDlgForm dlg(this, edit == data::RecordEdit::kNew, s_);
  DoTheDialogJob1(edit, rec);
  int ret = RunDialog(dlg);
  DoTheDialogJob2(edit, ix, ret, rec);
}

void TFakturaRegForm::FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc,
                                 bool& Exst, bool& FileEnd) {
  data::FaktSelect(s_, FixtRtn, sStri.view().substr(0, 30), Rc, Exst, FileEnd);
}

void TFakturaRegForm::PutRecSelect(int32_t dRec) {
  data::FaktPut(s_, dRec);
}

void TFakturaRegForm::AddRecSelect(data::RecordEdit edit, int32_t& dRec) {
  data::FaktAdd(s_, edit, dRec);
}

void TFakturaRegForm::DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                                   data::Removal removal) {
  data::FaktDelete(s_, delRtn, sStri.view(), dRec, removal);
}

// ---- Opening ----

bool OpenKundRegister(QWidget* owner, data::DataSession& session) {
  if (!session.state().kundOpen) return false;
  TKundRegForm form(owner, session);
  form.exec();
  return true;
}

bool OpenFakturaRegister(QWidget* owner, data::DataSession& session) {
  if (!session.state().kundOpen || !session.state().faktOpen) return false;
  TFakturaRegForm form(owner, session);
  form.exec();
  return true;
}

}  // namespace kv::registers
