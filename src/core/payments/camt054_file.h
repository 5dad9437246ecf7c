// The reader of a bank's credit notification ISO 20022 camt.054.001.02
// (BankToCustomerDebitCreditNotificationV02): the incoming payments to the
// company's accounts, read into payments (payment_file.h) or refused whole.
//
// Format. UTF-8 XML (xml_reader.h), namespace
// urn:iso:std:iso:20022:tech:xsd:camt.054.001.02 and no other (other
// versions of camt.054 are refused by name). The paths read, under
// Document/BkToCstmrDbtCdtNtfctn:
//   Ntfctn                    one account (repeats)
//     Acct/Id/Othr/Id         the account; a bankgiro number when
//     Acct/Id/Othr/SchmeNm/Prtry  is "BGNR" (an IBAN names no bankgiro)
//     Ntry                    one booked entry (repeats)
//       Amt @Ccy              decimal text, at most two decimals ("1250.00")
//       CdtDbtInd             CRDT incoming, DBIT outgoing
//       RvslInd               "true": a reversal
//       Sts                   BOOK, PDNG, INFO
//       BookgDt/Dt or /DtTm   the payment date
//       AcctSvcrRef, NtryRef  the bank's reference of the entry
//       NtryDtls/Btch/NbOfTxs the number of transactions, when given
//       NtryDtls/TxDtls       one payment each (repeats); none: the entry is one
//         AmtDtls/TxAmt/Amt   its amount (absent: the entry's, when it is alone);
//                             the amounts add up to the entry's
//         Refs/AcctSvcrRef    the bank's reference of the payment (else TxId,
//                             else its place in the entry)
//         RmtInf/Strd/CdtrRefInf/Ref  the reference; Tp/CdOrPrtry/Cd "SCOR"
//                             makes it an OCR reference, as does a bare
//                             reference of digits that passes the check digit
//         RmtInf/Strd (more)  further references, RfrdDocAmt/RmtdAmt their amounts
//         RmtInf/Ustrd        free text (repeats)
//         RltdPties/Dbtr/Nm   the payer's name
// Only a BOOK entry that is CRDT and no reversal is a payment to settle
// invoices with; the others are kept with the reason they are not
// (`not_payment`). A file is refused whole when it is not well-formed XML, has
// another root or namespace, an amount is not a decimal amount, a date is no
// plausible date, or the transactions' amounts or count are not the entry's.
#pragma once

#include <string_view>

#include "core/payments/payment_file.h"

namespace kv::payments {

inline constexpr const char* kCamt054Namespace = "urn:iso:std:iso:20022:tech:xsd:camt.054.001.02";

PaymentFile ReadCamt054(std::string_view bytes);

// The öre of a decimal amount text ("1250.00", "3", "0.5"); -1 when it is no
// such amount.
int64_t DecimalOre(std::string_view text);

}  // namespace kv::payments
