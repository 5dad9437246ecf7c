// The customer register (`TKundRegForm`, "kundregister") and the invoice
// register (`TFakturaRegForm`, "fakturaregister") of the open company: the
// register window over the company's customer file and over the invoice file
// of its selected year. Their verbs are the register operations of the data
// layer (KundSelect, KundPut, KundAdd, KundDelete and the invoice ones), a new
// record is prepared by the limit check (PrepareNewKund, PrepareNewFaktura),
// and the edit dialogs are the customer and invoice dialogs.
//
// Lines, with P(t, w) the text t followed by full stops up to w characters (a
// longer text stays whole):
//   customer  P(KundNr, 9) + " " + P(Company, 31)
//   invoice   P(fnr, 17) + " " + P(tDatum, 11) + " " + Company of its customer
// An invoice without a customer that exists shows no name. As the list keeps
// its lines in alphabetical order, customers come in the order of their
// numbers as text and invoices in the order of their invoice numbers.
//
// The main window opens them with OpenKundRegister and OpenFakturaRegister.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/company_files.h"
#include "gui/registers/register_form.h"

class QAction;
class QWidget;

namespace kv::registers {

// t followed by full stops up to `width` characters; a longer t stays whole.
std::string PadDots(std::string_view t, size_t width);
// The line of a customer.
allStrng KundRegLine(const data::KundRec& kund);
// The line of an invoice; `customer` names it, or is empty for none.
allStrng FakturaRegLine(const data::FakturaRec& faktura, std::string_view customer);

// How the registers run their edit dialogs: the dialog is shown modally and
// its result (QDialog::Accepted is OK) returned. Tests put a runner in place
// that answers the dialog; none puts the modal run back.
using EditDialogRunner = std::function<int(QDialog& dialog)>;
void SetEditDialogRunner(EditDialogRunner runner);

class TKundRegForm : public TERegFormDlg {
  Q_OBJECT
 public:
  // The company's customer file must be open; the list is loaded at once.
  TKundRegForm(QWidget* owner, data::DataSession& session);

  allStrng FormRegStr() override;
  // Prepares a new customer (number proposed from the file's length); true
  // when the file already holds the most customers it may.
  bool CheckBeforeAdding() override;
  // "&Radera": a customer who has invoices in any year is not deleted, so
  // that every invoice issued keeps its recipient; an information box names
  // the invoices (and every such customer when several are selected) and
  // nothing is deleted. Otherwise the register's question and deletion.
  int EraseEntry() override;
  std::string DeleteName() override;
  std::string DeleteCountName(int n) override;
  // The customer dialog, in add or change mode, owned by this window.
  void DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) override;
  void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                  bool& FileEnd) override;
  void PutRecSelect(int32_t dRec) override;
  void AddRecSelect(data::RecordEdit edit, int32_t& dRec) override;
  // Deleting a customer leaves its invoices in the invoice files.
  void DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                    data::Removal removal) override;

 private:
  data::DataSession& s_;
  // The contact fields that the dialog's "mer..." changed, for AddRecSelect.
  std::optional<data::CustomerContact> pending_contact_;
};

class TFakturaRegForm : public TERegFormDlg {
  Q_OBJECT
 public:
  // The invoice file of the company's year must be open; the list is loaded
  // at once.
  TFakturaRegForm(QWidget* owner, data::DataSession& session);

  allStrng FormRegStr() override;
  // Prepares a new invoice (number from the company's mask and counter,
  // dates, freight); true when the year's file holds the most invoices it may.
  bool CheckBeforeAdding() override;
  std::string DeleteName() override;
  std::string DeleteCountName(int n) override;
  // The invoice dialog, in add or change mode, owned by this window.
  void DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) override;
  // Reads the invoice's customer into the customer buffer as well.
  void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                  bool& FileEnd) override;
  void PutRecSelect(int32_t dRec) override;
  void AddRecSelect(data::RecordEdit edit, int32_t& dRec) override;
  void DelRecSelect(FixtRtnTypes delRtn, const IsamKeyStr& sStri, int32_t dRec,
                    data::Removal removal) override;

  // "e-posta faktura..." in the list's context menu (object name
  // epostaFakturaReg): the selected invoices written as PDF files and handed
  // to the desktop's mail composer, as the main window's command does.
  QAction* emailAction() const { return email_action_; }
  // "e-faktura (Peppol)..." beside it (peppolFakturaReg): the selected
  // invoices as e-invoices in the text folder (peppol_export_command.h).
  QAction* peppolAction() const { return peppol_action_; }
  // "kreditera..." in the same menu (krediteraFakturaReg): a credit invoice
  // of the one selected invoice, whole or chosen lines (credit_dialog.h).
  QAction* creditAction() const { return credit_action_; }
  // The records of the selected lines, in the list's order.
  std::vector<int32_t> SelectedRecords() const;

 private:
  data::DataSession& s_;
  QAction* email_action_;
  QAction* peppol_action_;
  QAction* credit_action_;
};

// The main window's commands: when a company is open (for invoices: and a
// year is selected), the register window is created owned by `owner`, shown
// modally and freed; otherwise nothing happens. True when it was shown.
bool OpenKundRegister(QWidget* owner, data::DataSession& session);
bool OpenFakturaRegister(QWidget* owner, data::DataSession& session);

}  // namespace kv::registers
