// "e-posta faktura...": each picked invoice is written as a PDF file (the
// original, one copy) into the text folder by the built-in "PDF" printer,
// with the paper, orientation and fonts of the current print setting, and
// handed to the desktop's mail composer through `xdg-email`: the PDF
// attached, the subject "Faktura <number> från <company>", a short Swedish
// body with the amount to pay, the due date and the OCR reference when there
// is one, and the recipient taken from the customer's address lines (the
// first that looks like an e-mail address; none: left for the user). The
// program sends nothing itself. When `xdg-email` is missing or fails, the
// message line says so and names the PDF, which stays.
//
// The composer is started as a program with an argument list, never through
// a shell: no text of a customer or an invoice can change the command. The
// mail programs get the message as one compose string (to='...',subject=
// '...',attachment='...', with the percent escapes and backslashes of the
// mailto URL decoded), which a quote, a comma or a backslash in a field
// could break or extend with a recipient. So every field is made safe for
// it first (PrepareHandOff): the recipient is only an address that passed
// the check, quotes in the subject and body become typographic apostrophes,
// backslashes slashes and control characters blanks, and the PDF is handed
// over as a copy under a plain name ("Faktura_123.pdf") in a private folder
// of the user's (the PDF keeps its readable name in the text folder); a copy
// whose path still holds anything but letters, digits and / . _ - is
// refused.
#pragma once

#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/payment_options.h"
#include "core/data/records.h"

class QWidget;

namespace kv::printing {

// One message to compose; UTF-8.
struct InvoiceMail {
  std::string recipient;  // "" to leave to the user
  std::string subject;
  std::string body;
  std::string attachment;  // the PDF file's path
};

// The customer's e-mail contact field (`contact_email`, from the company's
// own store) when it is an e-mail address as below, else the first address
// line of the customer that is an e-mail address
// (letters, digits and . _ % + - before one "@", a domain of letters,
// digits, . and - with a dot after the "@"; blanks around it ignored, and
// never starting with "-"); "" when none is. Windows-1252 in, UTF-8 out.
std::string CustomerEmailAddress(const data::KundRec& kund, std::string_view contact_email = {});

// The message for an invoice printed (its due date written) to `pdf_path`
// (Windows-1252), to CustomerEmailAddress(kund, contact_email).
InvoiceMail MakeInvoiceMail(const data::InfoRec& info, const data::FakturaRec& faktura,
                            const data::KundRec& kund, const data::PaymentOptions& payment,
                            const std::string& pdf_path, std::string_view contact_email = {});

// `text` (UTF-8) as a field of the compose string: ' becomes ’, \ becomes
// /, and control characters become blanks (line feeds stay in a
// `multiline` one).
std::string ComposeSafeText(std::string_view text, bool multiline);

// The plain name of the hand-off copy of a PDF file named `readable`
// ("Faktura 123 O'Brien.pdf" -> "Faktura_123.pdf"; "Kvitto ..." ->
// "Kvitto_..."): the first word, "_", the second word's letters, digits and
// - (others as _), ".pdf".
std::string HandOffName(std::string_view readable);

// The private folder of the hand-off copies (made with the user's access
// only): "KundVX64-epost" in the user's runtime folder.
std::string HandOffFolder();

// Makes `mail` safe to hand over (see above): the fields cleaned, the
// attachment replaced by its copy in `folder` (HandOffFolder() when empty).
// False with the reason in `why` (Windows-1252) when the copy cannot be
// made or its path is not plain; nothing is handed over then.
bool PrepareHandOff(InvoiceMail& mail, std::string* why, const std::string& folder = {});

// The arguments of `xdg-email` for a message.
QStringList XdgEmailArguments(const InvoiceMail& mail);

// Starts `xdg-email` (found on PATH) with the message and waits a few
// seconds for it to hand the message over; one still running then has
// started the mail program's composer and counts as handed over. False with
// the reason in `why` (Windows-1252) when it is missing or fails.
bool StartMailComposer(const InvoiceMail& mail, std::string* why);

// The command: the picked invoices (record numbers of the open invoice
// file) written and handed over one by one. Returns the number handed over.
int32_t EmailInvoices(data::DataSession& s, const std::vector<int32_t>& picked, QWidget* owner);

}  // namespace kv::printing
