/*
 * Turns one company's invoices for a year, plus the payments handed in, into the text of a SIE
 * type 4 file. BuildSieFile settles the VAT rate, accounts and financial year first, then walks
 * the invoice index and turns each live record into a balanced verification, with the payments
 * after them. The verification text is collected before the heading is made, because the #KONTO
 * lines need the set of accounts the transactions used. Every refusal returns its message before
 * the output arguments are touched. The caller then passes the bytes to WriteSieFile, and the
 * summary to SieFileName and SieSummaryText.
 */
#include "core/invoicing/sie_export.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/platform/atomic_file.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::invoicing {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kKeyIndex = 1;
// The range an account number must lie in. Since 0 is outside it, LoadSieAccounts can use 0 to
// mean that no usable value was given.
constexpr int32_t kFirstAccount = 1000;
constexpr int32_t kLastAccount = 9999;

// An account's role: its key in KundVX64.ini, its field and the name #KONTO
// gives it (Windows-1252, the BAS chart's name of the default account).
struct AccountRole {
  const char* key;
  // A pointer to member, so that one loop over kRoles can read or set any account with
  // accounts.*role.field.
  int32_t SieAccounts::*field;
  const char* name;
  const char* purpose;  // what the account is for, in a sentence
};

// One row per field of SieAccounts; an account without a row would be neither read from the
// settings, tested for double use nor named in #KONTO. The e after \xE5 is written \x65 because a
// hex escape takes in every hex digit that follows it.
constexpr AccountRole kRoles[] = {
    {"sie.kundfordringar", &SieAccounts::receivables, "Kundfordringar", "kundfordringar"},
    {"sie.forsaljning25", &SieAccounts::sales25, "F\xF6rs\xE4ljning inom Sverige, 25 % moms",
     "f\xF6rs\xE4ljning 25 %"},
    {"sie.forsaljning12", &SieAccounts::sales12, "F\xF6rs\xE4ljning inom Sverige, 12 % moms",
     "f\xF6rs\xE4ljning 12 %"},
    {"sie.forsaljning6", &SieAccounts::sales6, "F\xF6rs\xE4ljning inom Sverige, 6 % moms",
     "f\xF6rs\xE4ljning 6 %"},
    {"sie.forsaljning0", &SieAccounts::sales0, "F\xF6rs\xE4ljning inom Sverige, momsfri",
     "momsfri f\xF6rs\xE4ljning"},
    {"sie.utgaendemoms25", &SieAccounts::vat25,
     "Utg\xE5\x65nde moms p\xE5 f\xF6rs\xE4ljning inom Sverige, 25 %", "utg\xE5\x65nde moms 25 %"},
    {"sie.utgaendemoms12", &SieAccounts::vat12,
     "Utg\xE5\x65nde moms p\xE5 f\xF6rs\xE4ljning inom Sverige, 12 %", "utg\xE5\x65nde moms 12 %"},
    {"sie.utgaendemoms6", &SieAccounts::vat6,
     "Utg\xE5\x65nde moms p\xE5 f\xF6rs\xE4ljning inom Sverige, 6 %", "utg\xE5\x65nde moms 6 %"},
    {"sie.frakt", &SieAccounts::freight, "Fakturerade frakter", "frakt"},
    {"sie.fakturaavgift", &SieAccounts::fee, "Faktureringsavgifter", "fakturaavgift"},
    {"sie.forsakring", &SieAccounts::insurance, "\xD6vriga fakturerade kostnader",
     "f\xF6rs\xE4kring"},
    {"sie.oresavrundning", &SieAccounts::rounding, "\xD6res- och kronutj\xE4mning",
     "\xF6resavrundning"},
    {"sie.bank", &SieAccounts::bank, "F\xF6retagskonto/checkkonto/aff\xE4rskonto", "bank"},
};

std::string Int(int64_t v) {
  return std::to_string(v);
}

// A rate as the user typed it, with a decimal comma: "25,50".
std::string RateText(double momsp) {
  std::string t = common::FormatAmount(momsp, 0);
  std::replace(t.begin(), t.end(), '.', ',');
  return t;
}

// The date yyyy-mm-dd as yyyymmdd, and its year; empty when it is no date.
std::string SieDate(std::string_view date, int* year) {
  // The length and hyphens are tested first, so the substr calls below stay within the text.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return {};
  const std::optional<int> yy = common::DigitsNumber(date.substr(0, 4));
  const std::optional<int> mm = common::DigitsNumber(date.substr(5, 2));
  const std::optional<int> dd = common::DigitsNumber(date.substr(8, 2));
  // The order counts: the month is known to be 1..12 before DaysInMonth is asked about it.
  // "2024-02-29" gives "20240229", while "2023-02-29" gives the empty text and leaves *year as it
  // was.
  if (!yy || !mm || !dd || *yy < 1 || *mm < 1 || *mm > 12 || *dd < 1 ||
      *dd > common::DaysInMonth(*yy, *mm))
    return {};
  *year = *yy;
  return std::string(date.substr(0, 4)) + std::string(date.substr(5, 2)) +
         std::string(date.substr(8, 2));
}

// The organisation number in a VAT registration number: "SE" and twelve
// digits (the last two "01"), or the ten digits alone, with or without
// blanks and hyphens. Empty when the text holds no such number.
std::string OrgNumber(std::string_view momsreg) {
  // Collects the digits and drops a final "01" when there are twelve: "SE556036079301" gives
  // 5560360793 and then "556036-0793". Twelve digits with another ending, or any count other than
  // ten, give the empty text. The check digit is not tested here.
  std::string digits;
  size_t i = 0;
  if (momsreg.size() >= 2 && (momsreg[0] == 'S' || momsreg[0] == 's') &&
      (momsreg[1] == 'E' || momsreg[1] == 'e')) {
    i = 2;
  }
  for (; i < momsreg.size(); ++i) {
    char c = momsreg[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ' ' && c != '-') {
      // Any other character rejects the whole text, so that digits are not picked out of free
      // text.
      return {};
    }
  }
  if (digits.size() == 12 && digits.compare(10, 2, "01") == 0) digits.resize(10);
  if (digits.size() != 10) return {};
  return digits.substr(0, 6) + "-" + digits.substr(6);
}

// The name #KONTO gives an account: that of the first role that uses it.
std::string AccountName(const SieAccounts& accounts, int32_t account) {
  // In an export DoubleAccountText has already refused shared accounts, so the first match is also
  // the only one.
  for (const AccountRole& role : kRoles) {
    if (accounts.*role.field == account) return role.name;
  }
  return {};
}

// Tests the size of the amounts while they are still floating point. BuildSieFile calls it before
// VerificationOf turns them into whole öre, and the limit applies to both signs.
bool AmountsFit(const data::FakturaRec& f) {
  for (double v :
       {f.totals(), f.totalx(), f.frakt(), f.faktavg(), f.insurance(), f.momsk(), f.cents()}) {
    if (std::fabs(v) > kLargestAmount) return false;
  }
  return true;
}

// Removes blanks at the end only; leading blanks stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The name of customer `kundrec` as stored; empty for none. False when the
// customer file could not be read.
bool CustomerName(data::DataSession& s, int32_t kundrec, std::string* name) {
  name->clear();
  engine::FileBlock* fb = s.kund_file();
  // A record number outside the file counts as having no customer and is not an error: the invoice
  // is still exported, with its number alone as text. A deleted customer record gives the same
  // result further down.
  if (kundrec < 1 || !fb || kundrec >= data::FileLen(fb)) return true;
  data::KundRec k;
  data::GetRec(fb, kundrec, k);
  if (!engine::IsamSucceeded()) return false;
  data::ConvertLegacyText(k);
  if (k.DataStatus() == 0) *name = Trimmed(k.Company());
  return true;
}

}  // namespace

SieAccounts LoadSieAccounts(const data::ProgramIni& ini, int company,
                            std::vector<std::string>* bad_keys) {
  // Begins with the default accounts of the struct; a field is replaced only when its key holds a
  // usable number.
  SieAccounts accounts;
  for (const AccountRole& role : kRoles) {
    // 0 is no account: a value that is present but cannot be read.
    int64_t v = ini.GetInt(company, role.key, 0, kFirstAccount, kLastAccount);
    if (v != 0) {
      accounts.*role.field = int32_t(v);
    } else if (bad_keys && ini.Get(company, role.key)) {
      bad_keys->push_back(role.key);
    }
  }
  return accounts;
}

std::string DoubleAccountText(const SieAccounts& accounts) {
  // Compares every pair of roles after the defaults are filled in, so a setting can also collide
  // with a default: sie.frakt=3540 alone clashes with the default invoice fee account. Rates the
  // company does not use are compared too. The first pair in table order is the one named.
  for (size_t i = 0; i < std::size(kRoles); ++i) {
    for (size_t j = i + 1; j < std::size(kRoles); ++j) {
      const int32_t account = accounts.*kRoles[i].field;
      if (account != accounts.*kRoles[j].field) continue;
      // The literal is split after \xE5 because the d and e that follow are hex digits and would
      // be read as part of the escape.
      return "Kontot " + Int(account) +
             " anges b\xE5"
             "de som " +
             kRoles[i].purpose + " och " + kRoles[j].purpose + " (" + data::kProgramIniName + ", " +
             kRoles[i].key + " och " + kRoles[j].key +
             "): ge varje konto ett eget nummer. Ingen SIE-fil skriven.";
    }
  }
  return {};
}

int SieFirstMonth(const data::ProgramIni& ini, int company, std::vector<std::string>* bad_keys) {
  constexpr const char* kKey = "sie.forstamanad";
  const int64_t month = ini.GetInt(company, kKey, 0, 1, 12);
  // The value 13 is out of range and gives 0: the key is reported and January is used. A missing
  // key also gives January, but without a report.
  if (month == 0 && bad_keys && ini.Get(company, kKey)) bad_keys->push_back(kKey);
  return month == 0 ? 1 : int(month);
}

int FinancialYearOf(std::string_view date, int first_month) {
  int year = 0;
  if (SieDate(date, &year).empty()) return 0;
  const int month = *common::DigitsNumber(date.substr(5, 2));
  // With first_month 5, 2024-04-30 belongs to 2023 and 2024-05-01 to 2024. With first_month 1 the
  // result is simply the calendar year.
  return month >= first_month ? year : year - 1;
}

std::string FinancialYearStart(int year, int first_month) {
  return common::ZeroPadInt(year, 4) + common::ZeroPadInt(first_month, 2) + "01";
}

std::string FinancialYearEnd(int year, int first_month) {
  if (first_month == 1) return common::ZeroPadInt(year, 4) + "1231";
  // The year ends in the month before its first month, one calendar year later. Year 2023
  // beginning in March ends in month 2 of 2024, and DaysInMonth gives the leap day: "20240229".
  const int month = first_month - 1;
  return common::ZeroPadInt(year + 1, 4) + common::ZeroPadInt(month, 2) +
         common::ZeroPadInt(common::DaysInMonth(year + 1, month), 2);
}

int InvoicesFinancialYear(data::DataSession& s, int first_month, int32_t except) {
  engine::FileBlock* fb = s.fakt_file();
  if (!s.state().faktOpen || !fb) return 0;
  std::map<int, int> counts;
  data::FakturaRec f;
  // Records are numbered from 1, so the default `except` of 0 leaves nothing out. The file is read
  // in record order, since the order does not matter for counting.
  for (int32_t r = 1; r < data::FileLen(fb); ++r) {
    if (r == except) continue;
    engine::GetRec(fb, r, f.data());
    // A failed read ends the count, and the years counted so far decide. The status is cleared
    // below, so that this failure is not taken for one of the caller's own calls.
    if (!engine::IsamSucceeded()) break;
    if (f.DataStatus() != 0) continue;
    if (int year = FinancialYearOf(f.tDatum(), first_month)) ++counts[year];
  }
  engine::IsamClearStatus();
  int best = 0, most = 0;
  for (auto [year, n] : counts) {
    if (n > most) best = year, most = n;  // in year order: the earlier one on a tie
  }
  return best;
}

int SieVatPercent(double momsp) {
  // Written as a negated comparison so that a NaN is refused too, and placed before OreOf so that
  // an absurd rate is never converted.
  if (!(std::fabs(momsp) <= 100.0)) return -1;
  for (int percent : {25, 12, 6, 0}) {
    // Compares in hundredths of a percent: 25.00 becomes 2500 and matches 25 * 100, while 25.50
    // becomes 2550, matches no rate and gives -1.
    if (OreOf(momsp) == int64_t(percent) * 100) return percent;
  }
  return -1;
}

SieVerification VerificationOf(const data::FakturaRec& invoice, std::string_view customer,
                               int vat_percent, const SieAccounts& accounts) {
  SieVerification v;
  int year = 0;
  v.date = SieDate(invoice.tDatum(), &year);
  v.text = Trimmed(invoice.fnr());
  if (!customer.empty()) v.text += " " + std::string(customer);

  // These start values serve the 0 % rate. The VAT account is then only a placeholder:
  // BuildSieFile refuses an invoice with VAT at that rate, so its VAT row is zero and is dropped
  // below.
  int32_t sales = accounts.sales0, vat = accounts.vat25;
  switch (vat_percent) {
    case 25:
      sales = accounts.sales25;
      vat = accounts.vat25;
      break;
    case 12:
      sales = accounts.sales12;
      vat = accounts.vat12;
      break;
    case 6:
      sales = accounts.sales6;
      vat = accounts.vat6;
      break;
    default:
      break;
  }
  // Each amount becomes whole öre before anything is added, so the sums below are exact and the
  // balance does not depend on floating-point rounding.
  const int64_t totals = OreOf(invoice.totals());
  const int64_t totalx = OreOf(invoice.totalx());
  const int64_t frakt = OreOf(invoice.frakt());
  const int64_t faktavg = OreOf(invoice.faktavg());
  const int64_t insurance = OreOf(invoice.insurance());
  const int64_t momsk = OreOf(invoice.momsk());
  const int64_t cents = OreOf(invoice.cents());
  // What balances the verification goes on the rounding account.
  const int64_t rounding = totalx + frakt + faktavg + insurance + momsk - totals;
  // For example, totalx -249.90 and VAT -62.48 make -312.38; against totals of -312.00 the
  // rounding is -38 öre. A stored rounding of -0.38 leaves 0 here, while a stored -0.40 leaves 2
  // öre to report.
  v.uneven_ore = rounding - cents;

  // With all rows added, totals minus the parts plus the rounding is zero by the way the rounding
  // was computed. A row added here must also enter that sum, or the verification no longer
  // balances.
  v.transactions.push_back({accounts.receivables, totals});
  v.transactions.push_back({sales, -totalx});
  for (const SieTransaction& t :
       {SieTransaction{accounts.freight, -frakt}, SieTransaction{accounts.fee, -faktavg},
        SieTransaction{accounts.insurance, -insurance}, SieTransaction{vat, -momsk},
        SieTransaction{accounts.rounding, rounding}}) {
    if (t.ore != 0) v.transactions.push_back(t);
  }
  return v;
}

SieVerification VerificationOf(const SiePayment& payment, const SieAccounts& accounts) {
  SieVerification v;
  int year = 0;
  // An invalid date leaves v.date empty, which BuildSieFile checks before it writes the
  // verification.
  v.date = SieDate(payment.date, &year);
  v.text = "Inbetalning " + Trimmed(payment.fnr);
  if (const std::string payer = Trimmed(payment.payer); !payer.empty()) v.text += " " + payer;
  v.transactions = {{accounts.bank, payment.ore}, {accounts.receivables, -payment.ore}};
  return v;
}

std::string SieAmount(int64_t ore) {
  // The sign is kept apart from the digits: -5 öre gives "-0.05", where a plain division by 100
  // would give 0 and lose the minus. Negating as unsigned also keeps the lowest int64_t value well
  // defined.
  uint64_t magnitude = ore < 0 ? uint64_t(0) - uint64_t(ore) : uint64_t(ore);
  std::string cents = std::to_string(magnitude % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return (ore < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

std::string SieText(std::string_view ansi) {
  std::string text(ansi);
  for (char& c : text) {
    // The cast matters where char is signed: without it, letters such as \xE5 would be negative
    // and count as control characters.
    uint8_t b = uint8_t(c);
    if (b < 32 || b == 127) c = ' ';
    if (c == '\\') c = '/';
  }
  std::string out = "\"";
  // Quotation marks are escaped after the conversion, so that one produced by the conversion is
  // escaped as well. Backslashes are already gone by then, so each one in the result belongs to an
  // escaped quotation mark.
  for (char c : platform::AnsiToCp437(text)) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string SieTransLine(const SieTransaction& t) {
  return "#TRANS " + Int(t.account) + " {} " + SieAmount(t.ore);
}

// Returns at the first problem met, so the message names one invoice or payment even when several
// are wrong. The progress callback counts the invoices written, not the payments.
std::string BuildSieFile(data::DataSession& s, const SieProgram& program,
                         const SieProgress& progress, std::string* bytes, SieSummary* summary,
                         const std::vector<SiePayment>& payments) {
  engine::FileBlock* fb = s.fakt_file();
  if (!s.state().faktOpen || !fb) return "Inget \xE5r \xE4r valt: v\xE4lj \xE5r f\xF6rst.";
  const data::InfoRec& info = s.info();
  const int vat_percent = SieVatPercent(info.momsp());
  if (vat_percent < 0) {
    return "Momssatsen " + RateText(info.momsp()) +
           " % kan inte exporteras: SIE-exporten har konton f\xF6r 25, 12, 6 och 0 % moms.";
  }
  SieSummary sum;
  const int company = s.state().curCompany;
  data::ProgramIni ini = data::ProgramIni::Load(s.PathOf(data::kProgramIniName));
  const SieAccounts accounts = LoadSieAccounts(ini, company, &sum.bad_keys);
  // Tested before any invoice is read, because the result depends on the settings alone.
  if (std::string twice = DoubleAccountText(accounts); !twice.empty()) return twice;
  sum.rounding_account = accounts.rounding;
  sum.first_month = SieFirstMonth(ini, company, &sum.bad_keys);
  // The financial year of most of the invoices' dates, and the invoices
  // dated outside it (their numbers, in number order).
  const int year_declared = InvoicesFinancialYear(s, sum.first_month);

  const int total = s.InvoiceCount();
  const std::string file_name = data::FaktFileName(info.bokfval(), company);
  std::string verifications;
  std::set<int32_t> used;
  // Writes one verification and notes its accounts, so that #KONTO lists just the accounts that
  // occur in the file.
  auto write = [&verifications, &used](const SieVerification& v) {
    verifications += "#VER \"\" \"\" " + v.date + " " + SieText(v.text) + kLineEnd;
    verifications += std::string("{") + kLineEnd;
    for (const SieTransaction& t : v.transactions) {
      verifications += SieTransLine(t) + kLineEnd;
      used.insert(t.account);
    }
    verifications += std::string("}") + kLineEnd;
  };
  int32_t rc = 0, current = 0;
  bool file_end = false;
  // Clear names no record; the status tells whether the index can be read.
  (void)data::MoveByVerb(fb, kKeyIndex, data::ClearRtn, "", rc, file_end, current);
  if (!engine::IsamSucceeded())
    return file_name + " kan inte l\xE4sas: " + data::EngineFailureText();
  for (;;) {
    bool found = data::MoveByVerb(fb, kKeyIndex, data::NextRtn, "", rc, file_end, current);
    // file_end covers three cases: kNextKeyNone is the normal end of the index, a successful
    // status means that an entry points outside the file, and anything else is a failed read. Only
    // the first may end the loop, since otherwise a partial file would pass for a whole one.
    if (file_end) {
      if (engine::IsamError() == engine::err::kNextKeyNone) break;
      if (engine::IsamSucceeded()) {
        return file_name + " \xE4r skadad: indexet pekar p\xE5 post " + Int(rc) +
               " utanf\xF6r filen. K\xF6r indexbygg.";
      }
      return file_name + " kan inte l\xE4sas: " + data::EngineFailureText();
    }
    if (!found) continue;
    data::FakturaRec f;
    data::GetRec(fb, rc, f);
    if (!engine::IsamSucceeded()) {
      return file_name + " post " + Int(rc) + " kan inte l\xE4sas: " + data::EngineFailureText();
    }
    if (f.DataStatus() != 0) continue;  // an index entry of a deleted record
    // Comes before any text field of the record is used for a message or a verification.
    data::ConvertLegacyText(f);
    std::string customer;
    if (!CustomerName(s, f.kundrec(), &customer)) {
      return data::KundFileName(company) + " kan inte l\xE4sas: " + data::EngineFailureText();
    }
    int year = 0;
    // Makes sure that the date VerificationOf derives from the same field is not empty.
    if (SieDate(f.tDatum(), &year).empty()) {
      return "Faktura " + Trimmed(f.fnr()) + " har inget giltigt fakturadatum (\"" + f.tDatum() +
             "\"): r\xE4tta datumet (\xE5\xE5\xE5\xE5-mm-dd) och exportera igen.";
    }
    if (!AmountsFit(f)) {
      return "Faktura " + Trimmed(f.fnr()) +
             " har ett belopp som \xE4r f\xF6r stort f\xF6r bokf\xF6ringen: r\xE4tta fakturan.";
    }
    // OreOf is called here only after AmountsFit has accepted the amounts. VAT that comes to 0 öre
    // passes.
    if (vat_percent == 0 && OreOf(f.momsk()) != 0) {
      return "Faktura " + Trimmed(f.fnr()) + " har moms " + common::FormatAmount(f.momsk(), 0) +
             " men f\xF6retagets momssats \xE4r 0 %: r\xE4tta fakturan eller momssatsen.";
    }
    SieVerification v = VerificationOf(f, customer, vat_percent, accounts);
    write(v);

    ++sum.invoices;
    ++(f.betald() ? sum.paid : sum.unpaid);
    // Only reported: the verification has already been written with its own date.
    if (FinancialYearOf(f.tDatum(), sum.first_month) != year_declared) {
      sum.outside.push_back(Trimmed(f.fnr()));
    }
    if (v.uneven_ore != 0) {
      sum.uneven.push_back(Trimmed(f.fnr()));
      // The differences are added with their signs, so +2 and -2 öre sum to 0 although both
      // invoices are listed as uneven.
      sum.uneven_ore += v.uneven_ore;
    }
    if (progress) progress(sum.invoices, total);
  }
  for (const SiePayment& p : payments) {
    SieVerification v = VerificationOf(p, accounts);
    if (v.date.empty()) {
      return "Inbetalningen till faktura " + Trimmed(p.fnr) + " har inget giltigt datum (\"" +
             p.date + "\"): ingen SIE-fil skriven.";
    }
    write(v);
    ++sum.payments;
  }
  // Payments alone do not make a file: without a single live invoice the export is refused, even
  // if payment verifications were built.
  if (sum.invoices == 0) {
    return "F\xF6retaget har inga fakturor f\xF6r \xE5r " + Int(info.bokfval()) +
           ": ingen SIE-fil skriven.";
  }

  std::string out;
  auto line = [&out](const std::string& text) { out += text + kLineEnd; };
  line("#FLAGGA 0");
  line("#PROGRAM " + SieText(program.name) + " " + SieText(program.version));
  line("#FORMAT PC8");
  // NowText gives the date with hyphens, which are removed to get the yyyymmdd form.
  std::string today = common::NowText(common::kNowDate);
  today.erase(std::remove(today.begin(), today.end(), '-'), today.end());
  line("#GEN " + today);
  line("#SIETYP 4");
  line("#FNAMN " + SieText(Trimmed(info.Company())));
  std::string org = OrgNumber(info.momsreg());
  if (!org.empty()) line("#ORGNR " + org);
  const data::TAdress address = info.adress();
  line("#ADRESS \"\" " + SieText(Trimmed(address.line(1))) + " " +
       SieText(Trimmed(address.line(2))) + " \"\"");
  sum.first_year = year_declared;
  // A year that begins after January ends in the next calendar year; SieFileName shows both years
  // when they differ.
  sum.last_year = sum.first_month == 1 ? year_declared : year_declared + 1;
  line("#RAR 0 " + FinancialYearStart(year_declared, sum.first_month) + " " +
       FinancialYearEnd(year_declared, sum.first_month));
  line("#KPTYP EUBAS97");
  line("#VALUTA SEK");
  // A std::set runs in ascending order, which puts the #KONTO lines in account order without
  // sorting.
  for (int32_t account : used) {
    line("#KONTO " + Int(account) + " " + SieText(AccountName(accounts, account)));
  }
  *bytes = out + verifications;
  *summary = std::move(sum);
  return {};
}

std::string WriteSieFile(const std::string& path, std::string_view bytes) {
  // A return value of 0 means success; any other value is shown to the user as the system error
  // number.
  uint32_t rc = platform::WriteFileReplacing(platform::CurrentEnv(), path, bytes);
  if (rc == 0) return {};
  return "\"" + path + "\" kan inte skrivas (systemfel " + Int(rc) + "): ingen SIE-fil skriven.";
}

std::string SieFileName(std::string_view company, const SieSummary& summary) {
  std::string name = Trimmed(std::string(company));
  for (char& c : name) {
    // Each forbidden character becomes an underscore: "A/B" with the years 2024 and 2025 gives
    // "A_B 2024-2025.se". A company name of blanks alone is replaced by "SIE".
    if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos || uint8_t(c) < 32) {
      c = '_';
    }
  }
  std::string years = Int(summary.first_year);
  if (summary.last_year != summary.first_year) years += "-" + Int(summary.last_year);
  return (name.empty() ? std::string("SIE") : name) + " " + years + ".se";
}

std::string SieSummaryText(const SieSummary& summary) {
  std::string text = "SIE-fil skriven: " + Int(summary.invoices) +
                     (summary.invoices == 1 ? " verifikation (" : " verifikationer (") +
                     Int(summary.paid) + " betalda, " + Int(summary.unpaid) + " obetalda fakturor)";
  // Each of the parts from here on is added only when it has something to tell, so a plain export
  // gives just the first sentence. For lists, only the first entry is named, with "m.fl." when
  // there are more.
  if (summary.payments > 0) {
    text +=
        "; " + Int(summary.payments) + (summary.payments == 1 ? " inbetalning" : " inbetalningar");
  }
  if (!summary.outside.empty()) {
    text += "; " + Int(int64_t(summary.outside.size())) +
            (summary.outside.size() == 1 ? " faktura" : " fakturor") +
            " utanf\xF6r r\xE4kenskaps\xE5ret " +
            FinancialYearStart(summary.first_year, summary.first_month) + "-" +
            FinancialYearEnd(summary.first_year, summary.first_month) + " (" +
            summary.outside.front() + (summary.outside.size() > 1 ? " m.fl.)" : ")");
  }
  if (!summary.uneven.empty()) {
    text += "; " + Int(int64_t(summary.uneven.size())) +
            (summary.uneven.size() == 1 ? " faktura gick" : " fakturor gick") +
            " inte j\xE4mnt ut: differensen " + SieAmount(summary.uneven_ore) +
            " kr bokf\xF6rd p\xE5 " + Int(summary.rounding_account) + " (" +
            summary.uneven.front() + (summary.uneven.size() > 1 ? " m.fl.)" : ")");
  }
  if (!summary.bad_keys.empty()) {
    text += "; ogiltigt v\xE4rde i " + std::string(data::kProgramIniName) + ": " +
            summary.bad_keys.front() + (summary.bad_keys.size() > 1 ? " m.fl." : "");
  }
  return text;
}

}  // namespace kv::invoicing
