/*
 * Turns a camt.054 XML document into a PaymentFile in one pass. ReadCamt054 checks the root and
 * namespace, then walks accounts, entries and transactions, and its local add builds a Payment
 * from the entry's shared values plus what one transaction holds. References sorts out the
 * remittance references, and DecimalOre turns amount texts into öre. The first failed check
 * returns a fresh refusal, so payments gathered up to then are dropped. NumberPayments runs last,
 * because an id depends on the other payments of the file.
 */
#include "core/payments/camt054_file.h"

#include <string>

#include "core/common/messages.h"
#include "core/payments/xml_reader.h"
#include "core/platform/codepage.h"

namespace kv::payments {

namespace {

const char* const kFormat = "camt.054";

std::string W(std::string_view utf8) {
  return platform::Utf8ToCp1252(utf8);
}

// False for an empty text, so a missing reference does not count as a number.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The references of a transaction's remittance information.
void References(const XmlElement* rmt, Payment& p) {
  if (!rmt) return;
  bool first = true;
  for (const XmlElement* strd : rmt->All("Strd")) {
    const std::string ref = W(strd->TextOf("CdtrRefInf/Ref"));
    if (ref.empty()) continue;
    const XmlElement* tp = strd->Find("CdtrRefInf/Tp");
    int code = kAsGiven;
    // A given type decides alone: only SCOR makes the reference kOcr, and the digits are not
    // tried. The check digit is tried only when Tp is absent. So a bare "12344" becomes kOcr
    // (4+8+3+4+1 = 20, divisible by 10), while "12345" stays kAsGiven.
    if (tp) {
      if (tp->TextOf("CdOrPrtry/Cd") == "SCOR") code = kOcr;
    } else if (AllDigits(ref) && ref.size() >= 2 && common::LuhnValid(ref)) {
      code = kOcr;
    }
    // The first reference that is not empty becomes the payment's own; the later ones go to extra
    // in document order.
    if (first) {
      p.reference = ref;
      p.code = code;
      first = false;
    } else {
      ExtraReference e;
      e.reference = ref;
      e.code = code;
      const int64_t ore = DecimalOre(strd->TextOf("RfrdDocAmt/RmtdAmt"));
      // An amount that is absent or cannot be read is kept as 0, which MatchPayments takes as no
      // amount given.
      e.ore = ore < 0 ? 0 : ore;
      p.extra.push_back(std::move(e));
    }
  }
  if (first) p.code = kNone;
  for (const XmlElement* u : rmt->All("Ustrd")) p.info.push_back(W(u->text));
}

}  // namespace

// Works on the digits, not through a double, so no öre is lost to rounding. "1250.00" gives 125000
// and "3" gives 300; ".50", "5." and "1.005" give -1. A sign is refused like any other character,
// which leaves -1 free to mean no amount.
int64_t DecimalOre(std::string_view t) {
  if (t.empty() || t.size() > 18) return -1;
  int64_t whole = 0;
  size_t i = 0;
  for (; i < t.size() && t[i] != '.'; ++i) {
    if (t[i] < '0' || t[i] > '9') return -1;
    whole = whole * 10 + (t[i] - '0');
  }
  if (i == 0) return -1;
  int64_t cents = 0;
  if (i < t.size()) {
    const std::string_view dec = t.substr(i + 1);
    if (dec.empty() || dec.size() > 2) return -1;
    for (char c : dec) {
      if (c < '0' || c > '9') return -1;
    }
    // A single decimal counts tens of öre: "0.5" gives 5 * 10 + 0 = 50.
    cents = (dec[0] - '0') * 10 + (dec.size() == 2 ? dec[1] - '0' : 0);
  }
  return whole * 100 + cents;
}

PaymentFile ReadCamt054(std::string_view bytes) {
  XmlDocument doc = ReadXml(bytes);
  if (!doc.root) return Refused(kFormat, doc.error);
  const XmlElement& root = *doc.root;
  if (root.name != "Document" || root.ns.rfind("urn:iso:std:iso:20022:tech:xsd:", 0) != 0) {
    return Refused(kFormat, "XML-filen \xE4r ingen ISO 20022-fil (camt.054)");
  }
  if (root.ns != kCamt054Namespace) {
    // 31 is the length of the prefix checked above, so what is left is the version's name, such as
    // "camt.054.001.08". The two must change together.
    const std::string version = root.ns.substr(31);
    return Refused(kFormat,
                   "Filen \xE4r " + version + ", inte camt.054.001.02 som l\xE4ses h\xE4r");
  }
  const XmlElement* msg = root.Child("BkToCstmrDbtCdtNtfctn");
  if (!msg) return Refused(kFormat, "Filen saknar BkToCstmrDbtCdtNtfctn");
  PaymentFile file;
  file.format = kFormat;
  // Counts through all accounts of the file, so "Post 3" in a refusal is the third Ntry of the
  // document and not of its Ntfctn.
  int entry_no = 0;
  for (const XmlElement* nt : msg->All("Ntfctn")) {
    std::string account;
    if (const XmlElement* othr = nt->Find("Acct/Id/Othr")) {
      if (othr->TextOf("SchmeNm/Prtry") == "BGNR") {
        // Brought to the form DigitsOf in payment_matching.cpp gives the company's own number,
        // digits without leading zeros: "0123-4567" becomes "1234567". MatchPayments compares the
        // two as text. Any other kind of account stays "" and its payments end up unmatched.
        for (char c : othr->TextOf("Id")) {
          if (c >= '0' && c <= '9') account.push_back(c);
        }
        while (account.size() > 1 && account[0] == '0') account.erase(0, 1);
      }
    }
    for (const XmlElement* ntry : nt->All("Ntry")) {
      ++entry_no;
      const std::string where = "Post " + std::to_string(entry_no) + " (Ntry): ";
      const XmlElement* amt = ntry->Child("Amt");
      // A missing Amt gives -1 too and is refused on the next line, so amt is not null from there
      // on.
      const int64_t entry_ore = amt ? DecimalOre(amt->text) : -1;
      if (entry_ore < 0) return Refused(kFormat, where + "beloppet \xE4r inget belopp");
      const std::string currency = amt->Attribute("Ccy");
      std::string date = ntry->TextOf("BookgDt/Dt");
      // The first ten characters of a date and time are its date: "2024-03-15T10:00:00" gives
      // "2024-03-15".
      if (date.empty()) date = ntry->TextOf("BookgDt/DtTm").substr(0, 10);
      if (!PlausibleDate(date)) {
        return Refused(kFormat,
                       where + "bokf\xF6ringsdagen \"" + W(date) + "\" \xE4r inget rimligt datum");
      }
      std::string not_payment;
      const std::string sts = ntry->TextOf("Sts");
      const std::string cd = ntry->TextOf("CdtDbtInd");
      // The first reason that applies is kept, a reversal before direction and direction before
      // booking state. Such an entry is still read on, and its amounts and count can still refuse
      // the file.
      if (ntry->TextOf("RvslInd") == "true") {
        not_payment = "\xE5terf\xF6ring fr\xE5n banken";
      } else if (cd != "CRDT") {
        not_payment = "ingen ins\xE4ttning (" + W(cd) + ")";
      } else if (sts != "BOOK") {
        not_payment = "inte bokf\xF6rd (" + W(sts) + ")";
      }
      std::string deposit = W(ntry->TextOf("AcctSvcrRef"));
      if (deposit.empty()) deposit = W(ntry->TextOf("NtryRef"));
      std::vector<const XmlElement*> txs;
      if (const XmlElement* d = ntry->Child("NtryDtls")) {
        for (const XmlElement* nd : d->All("TxDtls")) txs.push_back(nd);
        if (const XmlElement* n = d->Find("Btch/NbOfTxs")) {
          // The count is held only against transactions that are listed. An entry giving a count
          // without any TxDtls is taken as one payment.
          if (!txs.empty() && n->text != std::to_string(txs.size())) {
            return Refused(kFormat, where + "antalet transaktioner st\xE4mmer inte");
          }
        }
      }
      // Adds one payment with the entry's account, date, deposit and reason. A null tx stands for
      // an entry without transactions, which has no serial, payer or reference.
      auto add = [&](const XmlElement* tx, int index, int64_t ore, std::string ccy) {
        Payment p;
        p.account = account;
        p.date = date;
        p.ore = ore;
        p.currency = W(ccy);
        p.deposit = deposit;
        p.not_payment = not_payment;
        if (tx) {
          p.serial = W(tx->TextOf("Refs/AcctSvcrRef"));
          if (p.serial.empty()) p.serial = W(tx->TextOf("Refs/TxId"));
          // The place in the entry, counted from 1, keeps transactions without a bank reference
          // apart; the serial is part of the payment's id.
          if (p.serial.empty()) p.serial = "#" + std::to_string(index);
          References(tx->Child("RmtInf"), p);
          p.payer = W(tx->TextOf("RltdPties/Dbtr/Nm"));
          if (p.payer.empty()) p.payer = W(tx->TextOf("RltdPties/UltmtDbtr/Nm"));
        } else {
          p.code = kNone;
        }
        file.payments.push_back(std::move(p));
      };
      if (txs.empty()) {
        add(nullptr, 0, entry_ore, currency);
        continue;
      }
      int64_t sum = 0;
      for (size_t i = 0; i < txs.size(); ++i) {
        const XmlElement* a = txs[i]->Find("AmtDtls/TxAmt/Amt");
        // A lone transaction without an amount takes the entry's. Among several, each must give
        // its own, since the split cannot be told from the sum.
        int64_t ore = entry_ore;
        std::string ccy = currency;
        if (a) {
          ore = DecimalOre(a->text);
          ccy = a->Attribute("Ccy");
          if (ore < 0) return Refused(kFormat, where + "en transaktions belopp \xE4r inget belopp");
        } else if (txs.size() > 1) {
          return Refused(kFormat, where + "en av flera transaktioner saknar belopp");
        }
        sum += ore;
        add(txs[i], int(i + 1), ore, ccy);
      }
      // An entry of 1250.00 with transactions of 800.00 and 450.00 passes: 80000 + 45000 = 125000
      // öre.
      if (sum != entry_ore) {
        return Refused(kFormat, where + "transaktionernas belopp st\xE4mmer inte med postens");
      }
    }
  }
  if (entry_no == 0) return Refused(kFormat, "Filen har inga poster (Ntry)");
  // Set only here, after every entry has passed, so ok means that the whole file was read.
  file.ok = true;
  NumberPayments(file);
  return file;
}

}  // namespace kv::payments
