/*
 * Makes one invoice into a UBL Invoice or CreditNote as Peppol BIS Billing wants it, or into a
 * list of Swedish reasons why it cannot be made. WritePeppolDocument reads the amounts as whole
 * öre, checks lines, customer, company, VAT and dates, and gathers the refusals so that the user
 * sees them together. The XML is begun only when there are none. Record text is Windows-1252 and
 * becomes UTF-8 on its way into the document, while refusals stay Windows-1252. The schema fixes
 * the order of elements, so the writer calls cannot be reordered freely.
 */
#include "core/invoicing/peppol_invoice.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/number_text.h"
#include "core/common/xml_writer.h"
#include "core/data/real6.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/printing/invoice_printout.h"
#include "core/printing/payment_qr.h"

namespace kv::invoicing {

namespace {

using common::XmlWriter;
using platform::Cp1252ToUtf8;

// Receivers choose the validation rules by these two identifiers, compared as plain text, so they
// must stay exact to the character.
constexpr const char* kCustomizationId =
    "urn:cen.eu:en16931:2017#compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0";
constexpr const char* kProfileId = "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0";
constexpr const char* kCurrency = "SEK";
constexpr const char* kUnitCode = "EA";  // each (UN/ECE recommendation 20)
// Windows-1252: "Godkänd för F-skatt".
constexpr const char* kFTaxText = "Godk\xE4nd f\xF6r F-skatt";
constexpr const char* kReverseChargeText = "Omv\xE4nd skattskyldighet";

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// UTF-8 of a record's text, without the blanks around it.
std::string T(std::string_view cp1252) {
  return Cp1252ToUtf8(Trimmed(cp1252));
}

// Upper case, without blanks, dashes and dots.
std::string Compact(std::string_view s) {
  // "se 556677-8899.01" gives "SE556677889901". The cast to uint8_t below matters because toupper
  // is undefined for the negative values that å, ä and ö have as plain char.
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '-' || c == '.' || c == '\t') continue;
    out += char(std::toupper(uint8_t(c)));
  }
  return out;
}

bool AllDigits(std::string_view s) {
  // An empty text is not a number; without this line the loop would pass it.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Öre as a decimal amount with two decimals ("-412.38").
std::string Amount(int64_t ore) {
  const bool negative = ore < 0;
  // Negating as unsigned also holds for the smallest int64_t, whose positive value does not fit in
  // the signed type. For -5 the parts are 0 and 05, giving "-0.05".
  const uint64_t a = negative ? uint64_t(0) - uint64_t(ore) : uint64_t(ore);
  std::string s = std::to_string(a / 100);
  const unsigned cents = unsigned(a % 100);
  s += '.';
  s += char('0' + cents / 10);
  s += char('0' + cents % 10);
  return negative ? "-" + s : s;
}

// One address as the document has it (UTF-8).
struct Address {
  std::string street, additional, city, postal_zone, country = "SE";
  std::vector<std::string> other;  // lines that fit nowhere else
};

struct Country {
  const char* name;  // upper case, Windows-1252
  const char* code;
};
// ParseAddress compares these with a whole line put through UpperSe, so a new name must be written
// in upper case with Windows-1252 bytes, or it will never match.
constexpr Country kCountries[] = {
    {"SVERIGE", "SE"},
    {"SWEDEN", "SE"},
    {"NORGE", "NO"},
    {"NORWAY", "NO"},
    {"DANMARK", "DK"},
    {"DENMARK", "DK"},
    {"FINLAND", "FI"},
    {"SUOMI", "FI"},
    {"ISLAND", "IS"},
    {"ICELAND", "IS"},
    {"TYSKLAND", "DE"},
    {"GERMANY", "DE"},
    {"DEUTSCHLAND", "DE"},
    {"FRANKRIKE", "FR"},
    {"FRANCE", "FR"},
    {"ENGLAND", "GB"},
    {"STORBRITANNIEN", "GB"},
    {"UNITED KINGDOM", "GB"},
    {"UK", "GB"},
    {"NEDERL\xC4NDERNA", "NL"},
    {"NETHERLANDS", "NL"},
    {"HOLLAND", "NL"},
    {"BELGIEN", "BE"},
    {"BELGIUM", "BE"},
    {"POLEN", "PL"},
    {"POLAND", "PL"},
    {"ESTLAND", "EE"},
    {"ESTONIA", "EE"},
    {"LETTLAND", "LV"},
    {"LATVIA", "LV"},
    {"LITAUEN", "LT"},
    {"LITHUANIA", "LT"},
    {"SPANIEN", "ES"},
    {"SPAIN", "ES"},
    {"ITALIEN", "IT"},
    {"ITALY", "IT"},
    {"\xD6STERRIKE", "AT"},
    {"AUSTRIA", "AT"},
    {"SCHWEIZ", "CH"},
    {"SWITZERLAND", "CH"},
    {"USA", "US"},
    {"IRLAND", "IE"},
    {"IRELAND", "IE"},
    {"PORTUGAL", "PT"},
};

std::string UpperSe(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    const uint8_t b = uint8_t(c);
    if (b >= 'a' && b <= 'z') c = char(b - 32);
    // In Windows-1252 the accented small letters lie 32 above their capitals, as in ASCII: 0xE5
    // (å) becomes 0xC5 (Å). 0xF7 is the division sign, not a letter, and 0xFF is left out because
    // 32 below it is ß.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) c = char(b - 32);
  }
  return out;
}

// A Swedish postal code with its city: "123 45 Stad", "12345 Stad", "S-123 45
// Stad" or "SE-12345 Stad".
bool ReadPostalLine(std::string_view line, std::string& zone, std::string& city) {
  // The prefix is looked for in the upper-case copy but cut from the original, which works because
  // UpperSe keeps the length. The city thus keeps its own letter case.
  std::string_view s = line;
  const std::string up = UpperSe(line);
  if (up.rfind("SE-", 0) == 0)
    s.remove_prefix(3);
  else if (up.rfind("S-", 0) == 0)
    s.remove_prefix(2);
  std::string digits;
  size_t i = 0;
  while (i < s.size() && digits.size() < 5 && (std::isdigit(uint8_t(s[i])) || s[i] == ' ')) {
    if (s[i] != ' ') digits += s[i];
    ++i;
  }
  // The loop stops at five digits, so a sixth one directly after means a longer number, not a
  // postal code. `zone` and `city` are set only when the whole line has been accepted.
  if (digits.size() != 5 || (i < s.size() && std::isdigit(uint8_t(s[i])))) return false;
  const std::string rest = Trimmed(s.substr(i));
  if (rest.empty()) return false;
  // "S-123 45 Lund" has the digits 12345 and the rest "Lund", giving zone "123 45" and city
  // "Lund".
  zone = digits.substr(0, 3) + " " + digits.substr(3);
  city = rest;
  return true;
}

// Sorts free address lines into fields: blank lines are dropped, a country is taken off the end,
// and the first Swedish postal line splits the rest. "Storgatan 1", "Box 2", "123 45 Lund" gives
// street, additional line, and postal code with city. Lines after the postal line, and a third or
// later one before it, go to `other` so that no text is lost.
Address ParseAddress(const data::TAdress& adress) {
  std::vector<std::string> lines;
  for (int k = 1; k <= data::TAdress::kLines; ++k) {
    std::string line = Trimmed(adress.line(k));
    if (!line.empty()) lines.push_back(line);
  }
  Address a;
  // A last line that names a country is the country.
  if (!lines.empty()) {
    const std::string up = UpperSe(lines.back());
    for (const Country& c : kCountries) {
      if (up == c.name) {
        a.country = c.code;
        lines.pop_back();
        break;
      }
    }
  }
  std::vector<std::string> before;
  bool postal = false;
  for (const std::string& line : lines) {
    std::string zone, city;
    if (!postal && a.country == "SE" && ReadPostalLine(line, zone, city)) {
      a.postal_zone = zone;
      a.city = Cp1252ToUtf8(city);
      postal = true;
      continue;
    }
    if (!postal)
      before.push_back(line);
    else
      a.other.push_back(Cp1252ToUtf8(line));
  }
  if (!postal && a.country != "SE" && !before.empty()) {
    // A foreign address: the line before the country is the city.
    a.city = Cp1252ToUtf8(before.back());
    // Taken out so that the city is not written again as the street. "Storgata 1", "0150 Oslo",
    // "NORGE" gives street "Storgata 1" and city "0150 Oslo"; the foreign postal code stays in the
    // city text and postal_zone is empty.
    before.pop_back();
  }
  if (!before.empty()) a.street = Cp1252ToUtf8(before[0]);
  if (before.size() > 1) a.additional = Cp1252ToUtf8(before[1]);
  for (size_t k = 2; k < before.size(); ++k) a.other.push_back(Cp1252ToUtf8(before[k]));
  return a;
}

void WriteAddress(XmlWriter& w, const Address& a) {
  w.Open("cac:PostalAddress");
  w.Element("cbc:StreetName", a.street);
  w.Element("cbc:AdditionalStreetName", a.additional);
  w.Element("cbc:CityName", a.city);
  w.Element("cbc:PostalZone", a.postal_zone);
  if (!a.other.empty()) {
    std::string line;
    // The leftover lines share one cbc:Line, parted by commas.
    for (const std::string& o : a.other) line += (line.empty() ? "" : ", ") + o;
    w.Open("cac:AddressLine");
    w.Element("cbc:Line", line);
    w.Close();
  }
  w.Open("cac:Country");
  w.Element("cbc:IdentificationCode", a.country);
  w.Close();
  w.Close();
}

// A party's tax registration: `company_id` (UTF-8) under `scheme`.
void WritePartyTaxScheme(XmlWriter& w, std::string_view company_id, const char* scheme) {
  w.Open("cac:PartyTaxScheme");
  w.Element("cbc:CompanyID", company_id);
  w.Open("cac:TaxScheme");
  w.Element("cbc:ID", scheme);
  w.Close();
  w.Close();
}

// A party's registered name (UTF-8) and organisation number (scheme 0007;
// none when empty).
void WriteLegalEntity(XmlWriter& w, std::string_view name, std::string_view org) {
  w.Open("cac:PartyLegalEntity");
  w.Element("cbc:RegistrationName", name);
  w.Element("cbc:CompanyID", org, {{"schemeID", "0007"}});
  w.Close();
}

// A Peppol id "scheme:identifier", split; false when it is not one.
bool SplitPeppolId(std::string_view id, std::string& scheme, std::string& value) {
  const std::string s = Trimmed(id);
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  scheme = s.substr(0, colon);
  value = Trimmed(s.substr(colon + 1));
  if (scheme.size() != 4 || !AllDigits(scheme) || value.empty()) return false;
  // Under scheme 0007 the identifier must already be the bare ten digits: "556677-8899" is turned
  // down, because the document would carry it as typed.
  if (scheme == "0007" && OrgNumberOf(value) != value) return false;
  return true;
}

// A VAT number as the document writes it (two letters first), "" for none.
std::string VatNumberOf(std::string_view text) {
  const std::string v = Compact(text);
  // The length is tested first, so that v[0] and v[1] exist when they are read.
  if (v.size() < 4 || !std::isalpha(uint8_t(v[0])) || !std::isalpha(uint8_t(v[1]))) return "";
  for (char c : v)
    if (!std::isalnum(uint8_t(c))) return "";
  // A Swedish number is SE and twelve digits, 14 characters in all. For other countries only
  // letters and digits are asked for, with no check of the length.
  if (v.rfind("SE", 0) == 0 && (v.size() != 14 || !AllDigits(v.substr(2)))) return "";
  return v;
}

struct Tax {
  std::string category;   // S, Z, E, AE, G, O
  int64_t percent = 0;    // hundredths of a percent
  std::string exemption;  // UTF-8
};

struct Charge {
  // Points at a string literal, so the struct owns nothing.
  const char* reason;  // UTF-8
  int64_t ore;
};

// Gathers the reasons for one invoice, each opened with its number, so that lists from several
// invoices can be joined and still be told apart. list_ is public because WritePeppolDocument
// moves it into the result.
class Refusals {
 public:
  explicit Refusals(std::string invoice) : invoice_(std::move(invoice)) {}
  void Add(std::string_view what) {
    list_.push_back("Faktura " + invoice_ + ": " + std::string(what));
  }
  std::vector<std::string> list_;

 private:
  std::string invoice_;
};

std::string Quote(std::string_view s) {
  return "\"" + Trimmed(s) + "\"";
}

}  // namespace

PeppolSettings ReadPeppolSettings(const data::ProgramIni& ini, int company) {
  PeppolSettings s;
  // Compact lets "ae" or " AE " in the ini file count as "AE". A missing key gives "", which
  // matches no category and is refused when the VAT rate is 0.
  s.vat_category = Compact(ini.Get(company, kPeppolVatCategoryKey).value_or(""));
  s.exemption = Trimmed(ini.Get(company, kPeppolExemptionKey).value_or(""));
  // Held as Windows-1252 like the record texts, since WritePeppolDocument converts it to UTF-8
  // when it fills in the exemption.
  s.exemption = platform::Utf8ToCp1252(s.exemption);
  s.seller_id = Trimmed(ini.Get(company, kPeppolIdKey).value_or(""));
  return s;
}

std::string OrgNumberOf(std::string_view text) {
  const std::string org = common::DigitsOf(printing::OrganisationNumber(text));
  // The Luhn check catches most typing errors. 5566778899 gives 1+5+3+6+5+7+7+8+9+9 = 60, with
  // every other digit doubled from the first and its digits added; 60 is a multiple of 10, so the
  // number stands.
  return org.size() == 10 && common::LuhnValid(org) ? org : std::string();
}

// The name always ends in ".xml"; WritePeppolFiles cuts those four characters off when it has to
// number a name. The customer is used only when the invoice refers to one, since `kund` says
// nothing about the invoice otherwise.
std::string PeppolFileName(const data::FakturaRec& faktura, const data::KundRec& kund) {
  std::string name = printing::IsCreditInvoice(faktura) ? "Kreditfaktura" : "Faktura";
  const std::string number = printing::Unpadded(faktura.fnr());
  const std::string customer =
      faktura.kundrec() > 0 ? printing::Unpadded(kund.Company()) : std::string();
  if (!number.empty()) name += " " + number;
  if (!customer.empty()) name += " " + customer;
  return platform::SafeFileName(name, "Faktura") + ".xml";
}

PeppolDocument WritePeppolDocument(const PeppolInput& in) {
  const data::FakturaRec& f = in.faktura;
  const data::KundRec& k = in.kund;
  const data::InfoRec& info = in.info;
  PeppolDocument doc;
  doc.credit_note = printing::IsCreditInvoice(f);
  const std::string number = printing::Unpadded(f.fnr());
  Refusals refuse(number.empty() ? std::string("utan nummer") : number);
  const bool has_customer = f.kundrec() > 0 && !Trimmed(k.Company()).empty();
  const std::string customer = Quote(k.Company());

  // Amounts in öre, as stored.
  struct Line {
    // The row's place in the invoice, 1 to 13. It becomes the line id, so ids are unique but have
    // gaps where a row was skipped.
    int index;
    std::string text;  // UTF-8
    int64_t quantity, price, amount;
  };
  std::vector<Line> lines;
  std::string note;
  int64_t lines_sum = 0, totalx = 0, frakt = 0, insurance = 0, fee = 0, vat = 0, totals = 0;
  try {
    for (int i = 1; i <= 13; ++i) {
      const data::FakturaSumRec l = f.fsum(i);
      const std::string text = Trimmed(l.txt());
      const int64_t amount = OreOf(l.totprice());
      const int64_t price = OreOf(l.aprice());
      const int64_t nn = l.nn();
      if (nn == 0 && amount == 0) {
        // A row with neither quantity nor amount is free text and goes into the document's note,
        // one row per text line, because a document line needs an amount.
        if (!text.empty()) note += (note.empty() ? "" : "\n") + Cp1252ToUtf8(text);
        continue;
      }
      if (text.empty()) {
        refuse.Add("rad " + std::to_string(i) +
                   " har antal eller belopp men ingen text; skriv vad raden g\xE4ller i fakturan");
        // The skipped row's amount is not in lines_sum, so the comparison with totalx below may
        // add a second refusal for the same row.
        continue;
      }
      Line line{i, Cp1252ToUtf8(text), nn, price, amount};
      // Quantity times net price must give the line amount; a line whose
      // total was typed is one of its amount.
      if (nn == 0 || nn * price != amount) {
        // 3 at 33.33 with a stored total of 100.00 gives 9999 öre against 10000, so the line
        // becomes 1 at 100.00. A total of -50.00 becomes -1 at 50.00.
        line.quantity = amount < 0 ? -1 : 1;
        line.price = amount < 0 ? -amount : amount;
      } else if (price < 0) {
        // A net price may not be negative in the document, so the sign moves to the quantity: 2 at
        // -50.00 becomes -2 at 50.00, and the amount is still -100.00.
        line.quantity = -nn;
        line.price = -price;
      }
      lines_sum += amount;
      lines.push_back(std::move(line));
    }
    totalx = OreOf(f.totalx());
    frakt = OreOf(f.frakt());
    insurance = OreOf(f.insurance());
    fee = OreOf(f.faktavg());
    vat = OreOf(f.momsk());
    totals = OreOf(f.totals());
  } catch (const data::FloatOverflowError&) {
    // Returns at once, because the checks below would compare amounts that were never read.
    // Refusals found on earlier rows go along.
    refuse.Add("ett belopp \xE4r f\xF6r stort; r\xE4tta beloppen i fakturan");
    doc.refusals = std::move(refuse.list_);
    return doc;
  }
  // Said only when nothing else has been refused: a row turned down for its missing text would
  // otherwise also be reported as no rows at all.
  if (lines.empty() && refuse.list_.empty())
    refuse.Add("fakturan har inga rader med belopp; l\xE4gg till en rad i fakturan");
  // The document gives totalx as the sum of its lines, and a receiver adds them up again.
  if (lines_sum != totalx)
    refuse.Add(
        "radernas summa st\xE4mmer inte med fakturans summa; \xF6ppna fakturan och spara "
        "den igen");

  // The customer.
  std::string buyer_scheme, buyer_id;
  std::string buyer_org = OrgNumberOf(in.links.buyer_org_number);
  // The number from the links goes first; the customer's VAT number is used only when that one is
  // missing or invalid.
  if (buyer_org.empty()) buyer_org = OrgNumberOf(k.momsreg());
  if (!has_customer) {
    refuse.Add("fakturan har ingen kund; v\xE4lj kunden i fakturan");
  } else {
    // A Peppol id that has been filled in decides alone. If it is malformed the invoice is refused
    // rather than sent to the organisation number, which could be another address than the one
    // meant.
    if (!Trimmed(in.links.buyer_peppol_id).empty()) {
      if (!SplitPeppolId(in.links.buyer_peppol_id, buyer_scheme, buyer_id))
        refuse.Add("kunden " + customer + " har Peppol-id " + Quote(in.links.buyer_peppol_id) +
                   " som inte \xE4r giltigt; skriv det som schema:id (0007:5566778899) i "
                   "kundregistret");
    } else if (!buyer_org.empty()) {
      buyer_scheme = "0007";
      buyer_id = buyer_org;
    } else {
      refuse.Add("kunden " + customer +
                 " saknar elektronisk adress; ange kundens Peppol-id eller momsreg.nr (SE + "
                 "organisationsnummer + 01) i kundregistret");
    }
    // Peppol demands a buyer reference or an order reference, and no order reference is written
    // here.
    if (Trimmed(k.referens()).empty())
      refuse.Add("kunden " + customer +
                 " saknar k\xF6parens referens; ange den under referens i kundregistret");
  }

  // The company.
  const std::string seller_org = OrgNumberOf(info.momsreg());
  if (seller_org.empty())
    refuse.Add(
        "f\xF6retagets organisationsnummer saknas; ange momsreg.nr (SE + "
        "organisationsnummer + 01) i f\xF6retagsuppgifterna");
  if (Trimmed(info.Company()).empty())
    refuse.Add("f\xF6retagets namn saknas; ange det i f\xF6retagsuppgifterna");
  // The organisation number is the company's address unless the ini file names another. A
  // malformed id may leave these two half changed, but its refusal stops the document before they
  // are used.
  std::string seller_scheme = "0007", seller_id = seller_org;
  if (!in.settings.seller_id.empty() &&
      !SplitPeppolId(in.settings.seller_id, seller_scheme, seller_id))
    refuse.Add("f\xF6retagets Peppol-id " + Quote(in.settings.seller_id) +
               " i KundVX64.ini (peppol.id) \xE4r inte giltigt; skriv det som schema:id");

  // The VAT.
  Tax tax;
  int64_t rate = 0;
  try {
    // Two decimals as whole numbers, as for amounts: 25 % is 2500. A rate too large to read
    // becomes -1, which falls through to the last branch and is shown there as "?".
    rate = OreOf(info.momsp());
  } catch (const data::FloatOverflowError&) {
    rate = -1;
  }
  tax.percent = rate;
  // Freight, insurance and invoice fee bear the same VAT rate as the lines, so one taxable amount
  // is enough.
  const int64_t taxable = totalx + frakt + insurance + fee;
  if (rate == 2500 || rate == 1200 || rate == 600) {
    tax.category = "S";
    // The validation allows the VAT to differ from the rate's by less than
    // a krona.
    const int64_t expected = (std::llabs(taxable) * rate + 5000) / 10000;
    // 100.10 kr at 25 % is 10010 x 2500 / 10000 = 2502.5 öre, expected 2503. A stored VAT of 2602
    // differs by 99 and passes; 2603 differs by 100 and is refused. Absolute values let credit
    // invoices take the same test.
    if (std::llabs(std::llabs(vat) - expected) >= 100)
      refuse.Add("momsbeloppet st\xE4mmer inte med momssatsen " + Amount(rate) +
                 " %; \xF6ppna fakturan och spara den igen");
  } else if (rate == 0) {
    // The record holds only the rate, and 0 % can have several legal grounds, so the ground must
    // come from the settings.
    const std::string c = in.settings.vat_category;
    if (c == "Z" || c == "E" || c == "AE" || c == "G" || c == "O") {
      tax.category = c;
      std::string text = in.settings.exemption;
      if (text.empty() && c == "AE") text = kReverseChargeText;
      // Zero-rated sales (Z) carry no exemption reason; the other four categories must have one,
      // and only AE has a built-in text.
      if (c != "Z") {
        if (text.empty())
          refuse.Add(
              "undantagstexten f\xF6r fakturor utan moms saknas; ange den i KundVX64.ini "
              "(peppol.exemption)");
        tax.exemption = Cp1252ToUtf8(text);
      }
      if (vat != 0)
        refuse.Add(
            "fakturan har momsbelopp men momssatsen \xE4r 0 %; \xF6ppna fakturan och "
            "spara den igen");
      // Under reverse charge the buyer accounts for the VAT, so the buyer must be identified by
      // VAT number. With no customer at all, that refusal has already been made.
      if (c == "AE" && VatNumberOf(k.momsreg()).empty() && has_customer)
        refuse.Add(
            "omv\xE4nd skattskyldighet kr\xE4ver kundens momsreg.nr; ange det f\xF6r "
            "kunden " +
            customer + " i kundregistret");
    } else {
      refuse.Add(
          "momssatsen 0 % kr\xE4ver en momskategori; ange peppol.vatcategory (Z, E, AE, G "
          "eller O) och peppol.exemption f\xF6r f\xF6retaget i KundVX64.ini");
    }
  } else {
    refuse.Add("momssatsen " + (rate < 0 ? std::string("?") : Amount(rate)) +
               " % g\xE4ller inte i Sverige (25, 12 eller 6 %); \xE4ndra momssatsen i "
               "f\xF6retagsuppgifterna");
  }

  // The dates.
  const std::string issue = Trimmed(f.tDatum());
  if (!common::IsCalendarDate(issue))
    refuse.Add("fakturadatumet " + Quote(issue) + " \xE4r inget datum; r\xE4tta det i fakturan");
  std::string due = issue;
  // Without positive terms the invoice falls due on its own date. 30 days from 2024-01-15 gives
  // 2024-02-14.
  if (info.betvillkor() > 0) due = common::AddDays(issue, info.betvillkor()).substr(0, 10);
  if (!common::IsCalendarDate(due)) due.clear();
  std::string credited_date = Trimmed(in.links.credited_date);
  if (!common::IsCalendarDate(credited_date)) credited_date.clear();

  // The dividing line: below it the lines agree with the total, both parties have an address and
  // tax.category is set, and nothing further down tests this again.
  if (!refuse.list_.empty()) {
    doc.refusals = std::move(refuse.list_);
    return doc;
  }

  // A credit note's amounts with their signs turned.
  const int64_t s = doc.credit_note ? -1 : 1;
  // Goods for 1000.00 and freight of 50.00 at 25 % give taxable 105000, VAT 26250 and gross 131250
  // öre. If the invoice total is 1313.00, rounding is 50.
  const int64_t gross = taxable + vat;
  // The payable amount must equal gross less prepaid plus rounding. For a paid invoice prepaid is
  // the whole total, and since rounding is total less gross, the sum comes to 0.
  const int64_t payable = f.betald() ? 0 : totals;
  const int64_t prepaid = f.betald() ? totals : 0;
  const int64_t rounding = totals - gross;
  std::vector<Charge> charges;
  if (frakt) charges.push_back({"Frakt", s * frakt});
  if (insurance) charges.push_back({"F\xC3\xB6rs\xC3\xA4kring", s * insurance});
  if (fee) charges.push_back({"Fakturaavgift", s * fee});
  int64_t charge_total = 0, allowance_total = 0;
  // The sign is judged after it has been turned: freight of -50.00 on a credit note is a charge of
  // 50.00, but on an ordinary invoice it is an allowance. Both sums are kept positive.
  for (const Charge& c : charges) (c.ore > 0 ? charge_total : allowance_total) += std::llabs(c.ore);

  XmlWriter w;
  const char* root = doc.credit_note ? "CreditNote" : "Invoice";
  // The namespace must name the same document type as the root element, so both are built from
  // `root`.
  const std::string ns = std::string("urn:oasis:names:specification:ubl:schema:xsd:") + root + "-2";
  w.Open(root,
         {{"xmlns", ns},
          {"xmlns:cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
          {"xmlns:cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"}});
  w.Element("cbc:CustomizationID", kCustomizationId);
  w.Element("cbc:ProfileID", kProfileId);
  w.Element("cbc:ID", Cp1252ToUtf8(number));
  w.Element("cbc:IssueDate", issue);
  // 381 is a credit note and 380 a commercial invoice. The credit note has no due date element in
  // this place.
  if (doc.credit_note) {
    w.Element("cbc:CreditNoteTypeCode", "381");
  } else {
    w.Element("cbc:DueDate", due);
    w.Element("cbc:InvoiceTypeCode", "380");
  }
  w.Element("cbc:Note", note);
  w.Element("cbc:DocumentCurrencyCode", kCurrency);
  w.Element("cbc:BuyerReference", T(k.referens()));
  const std::string credited = T(in.links.credited_number);
  // Depends only on there being a credited number, not on the document type. The date may be empty
  // when the credited invoice was not found.
  if (!credited.empty()) {
    w.Open("cac:BillingReference");
    w.Open("cac:InvoiceDocumentReference");
    w.Element("cbc:ID", credited);
    w.Element("cbc:IssueDate", credited_date);
    w.Close();
    w.Close();
  }

  // Category O means outside the scope of VAT, and such a document may not give a VAT number for
  // either party.
  const bool vat_ids = tax.category != "O";
  // The seller.
  w.Open("cac:AccountingSupplierParty");
  w.Open("cac:Party");
  w.Element("cbc:EndpointID", seller_id, {{"schemeID", seller_scheme}});
  w.Open("cac:PartyName");
  w.Element("cbc:Name", T(info.Company()));
  w.Close();
  const Address seller_address = ParseAddress(info.adress());
  WriteAddress(w, seller_address);
  // Built from the checked organisation number, not copied from the record: 5566778899 gives
  // SE556677889901.
  if (vat_ids) WritePartyTaxScheme(w, "SE" + seller_org + "01", "VAT");
  if (info.fskatt()) WritePartyTaxScheme(w, Cp1252ToUtf8(kFTaxText), "TAX");
  WriteLegalEntity(w, T(info.Company()), seller_org);
  w.Close();
  w.Close();

  // The buyer.
  w.Open("cac:AccountingCustomerParty");
  w.Open("cac:Party");
  w.Element("cbc:EndpointID", Cp1252ToUtf8(buyer_id), {{"schemeID", buyer_scheme}});
  w.Open("cac:PartyName");
  w.Element("cbc:Name", T(k.Company()));
  w.Close();
  WriteAddress(w, ParseAddress(k.adress()));
  const std::string buyer_vat = vat_ids ? VatNumberOf(k.momsreg()) : std::string();
  if (!buyer_vat.empty()) WritePartyTaxScheme(w, buyer_vat, "VAT");
  WriteLegalEntity(w, T(k.Company()), buyer_org);
  w.Close();
  w.Close();

  // Payment: bankgiro or plusgiro with the OCR reference.
  const std::string bg = common::DigitsOf(info.EgetBG()), pg = common::DigitsOf(info.EgetPG());
  // Bankgiro goes first unless the company has chosen plusgiro and that number has a possible
  // length. A chosen but unusable plusgiro falls back to bankgiro, and with neither usable the
  // document has no payment means.
  const bool use_bg =
      bg.size() >= 7 && bg.size() <= 8 &&
      !(in.payment.account == data::QrAccount::kPlusgiro && pg.size() >= 2 && pg.size() <= 8);
  const bool use_pg = !use_bg && pg.size() >= 2 && pg.size() <= 8;
  if (use_bg || use_pg) {
    const std::string reference = T(printing::PaymentReference(f, in.payment.ocr));
    w.Open("cac:PaymentMeans");
    w.Element("cbc:PaymentMeansCode", "30", {{"name", "Credit transfer"}});
    w.Element("cbc:PaymentID", reference);
    w.Open("cac:PayeeFinancialAccount");
    w.Element("cbc:ID", use_bg ? bg : pg);
    w.Open("cac:FinancialInstitutionBranch");
    w.Element("cbc:ID", use_bg ? "SE:BANKGIRO" : "SE:PLUSGIRO");
    w.Close();
    w.Close();
    w.Close();
  }
  // An amount due calls for a due date or payment terms, and a credit note is given no due date
  // above, so this note stands in for it.
  if (doc.credit_note && payable != 0) {
    w.Open("cac:PaymentTerms");
    w.Element("cbc:Note", "Beloppet krediteras");
    w.Close();
  } else if (!f.betald() && !doc.credit_note) {
    std::string terms;
    // With 30 days and 8 % interest the note reads "30 dagar netto. Efter förfallodagen debiteras
    // ränta med 8 %". These literals are UTF-8 already and must not be converted.
    if (info.betvillkor() > 0) terms = std::to_string(info.betvillkor()) + " dagar netto";
    if (info.frnta() > 0)
      terms += (terms.empty() ? "" : ". ") +
               std::string("Efter f\xC3\xB6rfallodagen debiteras r\xC3\xA4nta med ") +
               std::to_string(info.frnta()) + " %";
    if (!terms.empty()) {
      w.Open("cac:PaymentTerms");
      w.Element("cbc:Note", terms);
      w.Close();
    }
  }

  const std::string rate_text = Amount(tax.percent);
  // Writes the VAT category under the element name each place needs. The exemption reason goes
  // only into the tax subtotal, and category O has no percentage.
  const auto tax_category = [&](const char* element, bool with_exemption) {
    w.Open(element);
    w.Element("cbc:ID", tax.category);
    if (tax.category != "O") w.Element("cbc:Percent", rate_text);
    if (with_exemption) w.Element("cbc:TaxExemptionReason", tax.exemption);
    w.Open("cac:TaxScheme");
    w.Element("cbc:ID", "VAT");
    w.Close();
    w.Close();
  };
  const auto money = [&](std::string_view element, int64_t ore) {
    w.Element(element, Amount(ore), {{"currencyID", kCurrency}});
  };
  for (const Charge& c : charges) {
    w.Open("cac:AllowanceCharge");
    w.Element("cbc:ChargeIndicator", c.ore > 0 ? "true" : "false");
    w.Element("cbc:AllowanceChargeReason", c.reason);
    // The amount is unsigned, because ChargeIndicator already tells whether it is added or taken
    // off.
    money("cbc:Amount", std::llabs(c.ore));
    tax_category("cac:TaxCategory", false);
    w.Close();
  }
  // With a single rate there is one subtotal, and its VAT equals the total.
  w.Open("cac:TaxTotal");
  money("cbc:TaxAmount", s * vat);
  w.Open("cac:TaxSubtotal");
  money("cbc:TaxableAmount", s * taxable);
  money("cbc:TaxAmount", s * vat);
  tax_category("cac:TaxCategory", true);
  w.Close();
  w.Close();
  w.Open("cac:LegalMonetaryTotal");
  // A receiver recalculates these: lines plus charges less allowances give the amount before VAT,
  // and VAT added to that gives the gross. All are turned by `s`, so a credit note normally shows
  // positive amounts.
  money("cbc:LineExtensionAmount", s * totalx);
  money("cbc:TaxExclusiveAmount", s * taxable);
  money("cbc:TaxInclusiveAmount", s * gross);
  if (allowance_total) money("cbc:AllowanceTotalAmount", allowance_total);
  if (charge_total) money("cbc:ChargeTotalAmount", charge_total);
  if (prepaid) money("cbc:PrepaidAmount", s * prepaid);
  if (rounding) money("cbc:PayableRoundingAmount", s * rounding);
  money("cbc:PayableAmount", s * payable);
  w.Close();

  const char* line_element = doc.credit_note ? "cac:CreditNoteLine" : "cac:InvoiceLine";
  const char* quantity_element = doc.credit_note ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity";
  for (const Line& l : lines) {
    w.Open(line_element);
    w.Element("cbc:ID", std::to_string(l.index));
    // On a credit note a row of -1 at 100.00 is written as quantity 1 and amount 100.00. The price
    // is not turned, since reading the rows made it zero or more.
    w.Element(quantity_element, std::to_string(s * l.quantity), {{"unitCode", kUnitCode}});
    money("cbc:LineExtensionAmount", s * l.amount);
    w.Open("cac:Item");
    w.Element("cbc:Name", l.text);
    tax_category("cac:ClassifiedTaxCategory", false);
    w.Close();
    w.Open("cac:Price");
    money("cbc:PriceAmount", l.price);
    w.Close();
    w.Close();
  }
  // The root element is still open here, with no Close of its own; Finish ends the document.
  doc.xml = w.Finish();
  return doc;
}

}  // namespace kv::invoicing
