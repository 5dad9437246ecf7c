// The invoice printout: invoices picked one by one, in as many copies as the
// company asks for ("Original", "Kopia 1", ...), and every invoice of picked
// customers, one copy each. Each copy is a print job of its own on the print
// engine: a centred title ("faktura.", "kvitto." for a paid invoice,
// "KREDITFAKTURA" for a credit invoice), a rule, and the boxed invoice form
// below it.
//
// The form prints the company, invoice and customer records as they are
// stored: the amounts were computed when the invoice was edited and are
// written here with the fixed-width number formats, never recomputed, each in
// its field through the engine's `prwritefit` (in a smaller font when it is
// too wide for the field). The one value the printout makes is the due date,
// the invoice date plus the company's payment terms, which it prints and
// writes into the invoice record in memory (not into the invoice file).
//
// The form, top to bottom (columns are character columns of the normal font;
// the right-hand amount columns are laid out from the right edge of the page
// column leftwards, each as wide as the wider of a sample value and its label):
//   header box   "Nummer" (col 38) and "Original"/"Kopia n" (col 66) in the
//                small font; the company's name and address at col 3, the
//                invoice number at col 38, with frame lines between the three
//   address box  "Datum:" and "Kund:", then the customer's name, reference
//                and three address lines at col 38
//   terms        "er referens:", "nn dagar netto", "Förfallodag:" (or
//                "BETALD" in the big font; a credit invoice has neither
//                terms nor due date, and may name the invoice it credits)
//   company      F-tax text, VAT number, giro numbers, PayPal and Swish, and
//                "OCR: " with the invoice's OCR reference when the company
//                chose one and the invoice is unpaid (ocr_reference.h)
//   items        "Specifikation" with the columns antal, pris and belopp, and
//                the 13 item lines (empty ones too)
//   interest     the late-payment interest text of an unpaid invoice
//   totals       summa, frakt, försäkr, faktavg, moms%, momskr, öre and
//                " ATT BETALA " (or "  s u m m a " when paid; a credit
//                invoice's " ATT KREDITERA ", the amount shown positive)
// Before each line the form makes room with `ensurespace`, so that a long
// invoice runs on over several pages.
//
// Below the form, in the free space above the closing pictures, an unpaid
// invoice with an amount to pay gets the QR code the company chose
// (payment_qr.h): every module a filled black square, the symbol at least
// 25 mm wide with a quiet zone of four modules, at the form's left edge, with
// a short caption to its right. The closing pictures keep clear of it; a page
// without room for it breaks first. With the payment options off (as for a
// company that has neither bankgiro nor plusgiro and never chose any) the
// printout is the form alone, as it always was.
//
// Invoices and customers are record numbers of the open invoice file and
// customer file of the session. Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/payment_options.h"
#include "core/data/records.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"

namespace kv::printing {

// The title of every invoice job, and of the continuation header of a long
// invoice.
inline constexpr const char* kInvoiceJobTitle = "faktura";

// The smallest width of a QR code's symbol (without its quiet zone), and
// the quiet zone in modules.
inline constexpr double kQrMinMillimetres = 25.0;
inline constexpr int kQrQuietModules = 4;
// The captions beside the codes.
inline constexpr const char* kBankQrCaption = "Betala med bankappen";
inline constexpr const char* kSwishQrCaption = "Betala med Swish";

// A record's text without the blanks around it (the invoice number and names
// as a file name or an e-mail quotes them).
std::string Unpadded(std::string_view text);

// A credit invoice: one whose amount to pay is below zero. It is printed
// titled kCreditInvoiceTitle, with the amount to credit, shown positive,
// under kToCreditLabel (kCreditedLabel once it is paid back) in place of the
// amount to pay, and without payment terms, due date, OCR reference, QR code
// or interest text.
bool IsCreditInvoice(const data::FakturaRec& faktura);
inline constexpr const char* kCreditInvoiceTitle = "KREDITFAKTURA";
inline constexpr const char* kToCreditLabel = " ATT KREDITERA ";
inline constexpr const char* kCreditedLabel = " KREDITERAT ";

// The centred title of an invoice's job: "faktura.", "kvitto." for a paid
// invoice, kCreditInvoiceTitle for a credit invoice.
std::string InvoiceTitle(const data::FakturaRec& faktura);

// The name of an invoice's document when it is written to a file: "Faktura
// <invoice number> <customer name>", "Kvitto ..." for a paid invoice,
// "Kreditfaktura ..." for a credit invoice;
// without the name when the invoice has no customer or the name is empty.
// Windows-1252, not yet made safe as a file name.
std::string InvoiceDocumentName(const data::FakturaRec& faktura, const data::KundRec& kund);

// Prints one invoice form into the open job: copy 1 is the original, copy k
// the copy k - 1. Writes the due date into `faktura`. `payment` decides the
// OCR line. A credit invoice names the invoice it credits when `credited`
// (that invoice's number) is given, in place of the due date.
void PrintInvoiceForm(PrintEngine& e, const data::InfoRec& info, data::FakturaRec& faktura,
                      const data::KundRec& kund, int copy, const data::PaymentOptions& payment = {},
                      std::string_view credited = {});

// Prints the invoice's QR code below what the job printed last (nothing when
// the invoice gets none), after the form has written its due date. Returns
// the text encoded ("" for none).
std::string PrintPaymentQr(PrintEngine& e, const data::InfoRec& info,
                           const data::FakturaRec& faktura, const data::PaymentOptions& payment);

// The invoices picked one by one (record numbers of the open invoice file, in
// pick order), each in the company's number of copies (at least one), every
// copy a job of its own on the printer `profile`. A number that is not an
// invoice in use is passed over. Stops after a job the user cancelled.
// Leaves the last invoice printed, with its due date, and its customer in the
// working records. Every job's document is named by InvoiceDocumentName.
// The company's payment options are read from KundVX64.ini
// of the session's data directory. Returns the number of jobs printed.
int32_t PrintPickedInvoices(data::DataSession& s, PrintEngine& e,
                            const framework::SkrivarProfil& profile,
                            const std::vector<int32_t>& picked, void* owner);

// The same with the original alone (one job per invoice), whatever number of
// copies the company prints: an invoice written to a PDF file to be sent.
int32_t PrintInvoiceOriginals(data::DataSession& s, PrintEngine& e,
                              const framework::SkrivarProfil& profile,
                              const std::vector<int32_t>& picked, void* owner);

// Every invoice of each picked customer (record numbers of the customer
// file), in the invoice file's key order, one copy each. Stops after a job
// the user cancelled. Returns the number of jobs printed.
int32_t PrintCustomerInvoices(data::DataSession& s, PrintEngine& e,
                              const framework::SkrivarProfil& profile,
                              const std::vector<int32_t>& customers, void* owner);

// The same on the program's print engine with the printer of the current
// print setting; nothing is printed while the settings are not started. The
// main window's "fakturor" commands call these with the record numbers the
// invoice or customer pick list returns, and the main window as owner.
int32_t PrintPickedInvoices(data::DataSession& s, const std::vector<int32_t>& picked, void* owner);
int32_t PrintCustomerInvoices(data::DataSession& s, const std::vector<int32_t>& customers,
                              void* owner);

}  // namespace kv::printing
