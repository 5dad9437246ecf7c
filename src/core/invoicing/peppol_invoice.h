// E-invoices: an invoice of the register as a UBL 2.1 `Invoice`, or a credit
// invoice (amount to pay below zero) as a `CreditNote`, with the Peppol BIS
// Billing 3.0 customization and profile, which Swedish public buyers and more
// and more companies take in place of paper. The document is made from the
// invoice record, its customer, the company and its payment options, and its
// amounts are the stored ones, to the öre:
//
//   LineExtensionAmount    the sum of the item lines (`totalx`)
//   AllowanceCharge        freight, insurance and invoice fee, one charge each
//                          (an allowance when the amount is below zero)
//   TaxTotal               the VAT (`momsk`) at the company's rate (`momsp`)
//   PayableRoundingAmount  the öre rounding: amount to pay - gross amount
//   PayableAmount          the amount to pay (`totals`); 0 for a paid invoice,
//                          whose amount stands as PrepaidAmount
//
// A credit note carries the same amounts with their signs turned, so that a
// credit of -412.00 is a credit note of 412.00. Item lines are the lines 1..13
// with an amount or a quantity (quantity, unit code "EA", net price, line
// amount; a price below zero turns the quantity's sign, since a price may
// not be negative); a line with text alone goes to the document's note. Text
// is the records' Windows-1252 written as UTF-8.
//
// Seller: the company's name and address, its organisation number (scheme
// 0007) from its VAT number "SE" + 10 digits + "01", the VAT number, "Godkänd
// för F-skatt" when it holds F-tax, and as electronic address its Peppol id
// from KundVX64.ini (`peppol.id`, "scheme:identifier"), else 0007 and the
// organisation number. Buyer: the customer's name and address (street, postal
// code and city read from the address lines; country SE unless a line names
// another), VAT number, organisation number and electronic address: the
// Peppol id when it is known, else 0007 and the organisation number read
// from the customer's Swedish VAT number. The buyer reference is the
// customer's `referens`. Payment: bankgiro, else plusgiro, as payment means
// 30 with SE:BANKGIRO or SE:PLUSGIRO and the OCR reference (else the invoice
// number) as payment id.
//
// A company that invoices without VAT (rate 0 %) names its VAT category and
// the exemption text in KundVX64.ini (core/data/program_ini.h):
//
//   [companyN]
//   peppol.vatcategory=AE   Z zero rate, E exempt, AE reverse charge,
//                           G export outside the EU, O outside the scope of VAT
//   peppol.exemption=Omvänd skattskyldighet
//   peppol.id=0007:5566778899   the company's own Peppol id (optional)
//
// What the validation would refuse is refused before anything is written,
// each with a Swedish message naming the invoice and what to enter where.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/data/payment_options.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"

namespace kv::invoicing {

// The keys of KundVX64.ini.
inline constexpr const char* kPeppolVatCategoryKey = "peppol.vatcategory";
inline constexpr const char* kPeppolExemptionKey = "peppol.exemption";
inline constexpr const char* kPeppolIdKey = "peppol.id";

// The company's e-invoice settings (Windows-1252 texts).
struct PeppolSettings {
  std::string vat_category;  // for invoices at 0 %: Z, E, AE, G or O; "" none
  std::string exemption;     // the exemption text of that category
  std::string seller_id;     // the company's own Peppol id, "" for 0007:<org>
};
PeppolSettings ReadPeppolSettings(const data::ProgramIni& ini, int company);

// What the files of the register do not hold, when it is known (each may be
// empty): the customer's Peppol id ("0007:5566778899") and organisation
// number, and the invoice a credit invoice credits, with its date.
struct PeppolLinks {
  std::string buyer_peppol_id;
  std::string buyer_org_number;
  std::string credited_number;
  std::string credited_date;  // yyyy-mm-dd
};

struct PeppolInput {
  const data::FakturaRec& faktura;
  const data::KundRec& kund;  // cleared when the invoice has no customer
  const data::InfoRec& info;
  data::PaymentOptions payment;
  PeppolSettings settings;
  PeppolLinks links;
};

struct PeppolDocument {
  bool credit_note = false;
  std::string xml;                    // UTF-8; empty when refused
  std::vector<std::string> refusals;  // Windows-1252, one message each
  bool refused() const { return !refusals.empty(); }
};

// The document of one invoice, or its refusals.
PeppolDocument WritePeppolDocument(const PeppolInput& input);

// The file name of the document (Windows-1252): "Faktura <number>
// <customer>.xml" or "Kreditfaktura <number> <customer>.xml", made safe as
// every file name of the program is (platform::SafeFileName).
std::string PeppolFileName(const data::FakturaRec& faktura, const data::KundRec& kund);

// The organisation number (10 digits) in a Swedish VAT number ("SE" + 10
// digits + "01", blanks and dashes allowed) or in an organisation number
// written alone (556677-8899); "" when there is none or its check digit is
// wrong.
std::string OrgNumberOf(std::string_view text);

}  // namespace kv::invoicing
