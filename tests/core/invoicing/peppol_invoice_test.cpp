// The e-invoices: a table of invoices written as Peppol BIS Billing 3.0
// documents and checked, all in one run, by the official validation in
// ../shared/validators/peppol (the test says so and checks the rest where
// that folder is absent); the amounts read back from each document; the
// refusals, each with its message and no document; and the XML writer's
// escapes.
#include "core/invoicing/peppol_invoice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "core/common/xml_writer.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/platform/codepage.h"

namespace kv::invoicing {
namespace {

namespace fs = std::filesystem;
using platform::Utf8ToCp1252;

// One invoice row as the tests state it: text, quantity and price per unit. A row with quantity 0
// and price 0 is a pure text row, which the documents carry as a note.
struct LineIn {
  const char* text;  // UTF-8
  int nn;
  double price;
};

// The seller. The name and address carry quotes, ampersands and angle brackets so that a missing
// escape shows up in the XML. momsreg is SE, the ten-digit organisation number and 01; with 30
// days in betvillkor, an invoice dated 2026-03-14 falls due on 2026-04-13. Text goes into the
// records in code page 1252, so literals with Swedish letters pass through Utf8ToCp1252.
data::InfoRec Company(double rate = 25) {
  data::InfoRec info = data::InfoRec::New();
  info.set_Company(Utf8ToCp1252("Åkes Rör & Söner <AB>"));
  data::TAdress a;
  a.set_line(1, Utf8ToCp1252("Storgatan 1 \"gård\""));
  a.set_line(2, Utf8ToCp1252("Box 12 & 13"));
  a.set_line(3, Utf8ToCp1252("123 45 Småstad"));
  info.set_adress(a);
  info.set_momsreg("SE556677889901");
  info.set_EgetBG("5050-1055");
  info.set_momsp(rate);
  info.set_betvillkor(30);
  info.set_frnta(8);
  info.set_fskatt(true);
  return info;
}

// The buyer. An empty momsreg leaves no number to derive an electronic address from, so such a
// customer is refused unless the case links a Peppol id; an empty referens is refused as well. The
// default number holds 2120000142, whose check digit is right.
data::KundRec Customer(const char* momsreg = "SE212000014201",
                       const char* referens = "Åsa <inköp>") {
  data::KundRec k;
  k.set_KundNr("1001");
  k.set_Company(Utf8ToCp1252("Öbergs \"Bygg\" & 'Co'"));
  data::TAdress a;
  a.set_line(1, Utf8ToCp1252("Ängsvägen 3 <B>"));
  a.set_line(2, "98765 Kiruna");
  k.set_adress(a);
  k.set_momsreg(momsreg);
  k.set_referens(Utf8ToCp1252(referens));
  return k;
}

// An invoice whose sums the invoice arithmetic made, as the dialog stores them.
data::FakturaRec Invoice(const data::InfoRec& info, std::vector<LineIn> lines,
                         const char* frakt = "0", const char* fee = "0", const char* ins = "0",
                         const char* fnr = "1003") {
  data::FakturaRec f;
  f.set_fnr(Utf8ToCp1252(fnr));
  f.set_tDatum("2026-03-14");
  f.set_kundrec(1);
  // The charges are given as text with a decimal comma, as in "12,50", and RecalcInvoice takes
  // them from here rather than from the record.
  InvoiceFields fields;
  fields.frakt = frakt;
  fields.faktavg = fee;
  fields.forsakr = ins;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Rows are numbered from 1, and each is stored in the invoice before RecalcInvoice is called
    // for it, since that call gets just the invoice and the row number.
    data::FakturaSumRec l;
    l.set_txt(Utf8ToCp1252(lines[i].text));
    l.set_nn(int16_t(lines[i].nn));
    l.set_aprice(lines[i].price);
    f.set_fsum(int(i + 1), l);
    RecalcInvoice(f, info, int(i + 1), fields);
  }
  RecalcInvoice(f, info, 0, fields);
  return f;
}

// One document of the table. The tests build it by position, so the order of the members matters;
// payment comes last with a default, so cases can leave it out. The name is the key in one test
// and the file name in another, so it must be unique and hold no character that a file name or a
// single-quoted shell word cannot take.
struct Case {
  std::string name;
  data::FakturaRec faktura;
  data::KundRec kund;
  data::InfoRec info;
  PeppolSettings settings;
  PeppolLinks links;
  data::PaymentOptions payment{data::OcrMode::kCheckDigit, data::QrMode::kOff,
                               data::QrAccount::kBankgiro};
};

// Builds the cases afresh for each caller. The info given to Invoice must be the one stored in the
// case, because the sums are made with its rate and the document is written from the same record.
std::vector<Case> Table() {
  std::vector<Case> t;
  const data::InfoRec info = Company();
  // Three rows of 200, 49.90 and 59.70 with three charges. The number "ÅR-1003<&>" tests the
  // escapes and the payment reference at once: its digits 1003 get the check digit 3, which gives
  // 10033.
  t.push_back({"several-lines-charges",
               Invoice(info,
                       {{"Rör & kopplingar <DN15>", 2, 100},
                        {"Arbete \"montage\"", 1, 49.9},
                        {"Ventil 'Å'", 3, 19.9}},
                       "80", "25", "12,50", "ÅR-1003<&>"),
               Customer(),
               info,
               {},
               {}});
  t.push_back({"rounding-down",
               Invoice(info, {{"Vara", 2, 100}, {"Vara 2", 1, 49.9}}, "80"),
               Customer(),
               info,
               {},
               {}});
  {
    // An old invoice rounded up: 412.38 to pay for a gross of 412.37.
    Case c{"rounding-up",
           Invoice(info, {{"Vara", 2, 100}, {"Vara 2", 1, 49.9}}, "80"),
           Customer(),
           info,
           {},
           {}};
    // One krona moves from the rounding to the amount to pay. Their sum, the gross, stays the
    // same, while a rounding below one krona turns negative, which gives a PayableRoundingAmount
    // of the opposite sign to the case before.
    c.faktura.set_cents(c.faktura.cents() - 1.0);
    c.faktura.set_totals(c.faktura.totals() + 1.0);
    t.push_back(std::move(c));
  }
  {
    // One row is negative through its quantity and the other through its price: -200 and -49.90.
    // The negative total is what makes this a credit note, and its link names the invoice being
    // credited.
    Case c{"credit",   Invoice(info, {{"Kreditering av vara", -2, 100}, {"Retur", 1, -49.9}}),
           Customer(), info,
           {},         {}};
    c.links.credited_number = "1002";
    c.links.credited_date = "2026-02-01";
    t.push_back(std::move(c));
  }
  {
    // The customer has no VAT number, so the address must come from the linked id, which is split
    // at the colon into the scheme 0088 and the number after it.
    Case c{"peppol-id", Invoice(info, {{"Tjänst", 1, 1000}}), Customer(""), info, {}, {}};
    c.links.buyer_peppol_id = "0088:7300010000001";
    t.push_back(std::move(c));
  }
  t.push_back({"vat-number-only",
               Invoice(info, {{"Tjänst", 1, 999.99}}),
               Customer("SE 2120000142-01"),
               info,
               {},
               {}});
  // Each row is 9999 times 99999.99, or 999899900.01, so the two make 1999799800.02 before
  // charges. In öre that is past 32 bits, hence the int64_t amounts in the checks.
  t.push_back({"largest",
               Invoice(info, {{"Stor leverans", 9999, 99999.99}, {"Stor leverans", 9999, 99999.99}},
                       "99999", "9999", "99999"),
               Customer(),
               info,
               {},
               {}});
  {
    // The rows without quantity and price stand around the one real row, 4 at 12.50. They must end
    // up in the note in their own order and not as invoice lines.
    Case c{"paid-with-notes",
           Invoice(info, {{"Avser mars & april", 0, 0},
                          {"Vara", 4, 12.5},
                          {"Tack för <beställningen>", 0, 0}}),
           Customer(),
           info,
           {},
           {}};
    c.faktura.set_betald(true);
    t.push_back(std::move(c));
  }
  {
    // With the bankgiro number emptied, the plusgiro number is the one account left, and the
    // document has to name SE:PLUSGIRO.
    data::InfoRec pg = Company(12);
    pg.set_EgetBG("");
    pg.set_EgetPG("12 34 56-7");
    t.push_back({"vat12-plusgiro", Invoice(pg, {{"Livsmedel", 3, 33.33}}), Customer(), pg, {}, {}});
  }
  {
    data::InfoRec six = Company(6);
    six.set_fskatt(false);
    t.push_back({"vat6-no-ftax", Invoice(six, {{"Böcker", 7, 199}}), Customer(), six, {}, {}});
  }
  {
    // Rate 0 does not say why there is no VAT, so the settings must give a category. AE gets its
    // text, "Omvänd skattskyldighet", without any setting, whereas E needs the exemption text as
    // its second setting.
    data::InfoRec zero = Company(0);
    t.push_back({"reverse-charge",
                 Invoice(zero, {{"Byggtjänst", 10, 500}}),
                 Customer(),
                 zero,
                 {"AE", "", ""},
                 {}});
    t.push_back({"exempt",
                 Invoice(zero, {{"Sjukvård", 1, 800}}),
                 Customer(),
                 zero,
                 {"E", Utf8ToCp1252("Undantag enligt 3 kap. ML & <sjukvård>"), ""},
                 {}});
  }
  return t;
}

// The text of the first element named `name` in `xml`, "" when none.
std::string ElementText(const std::string& xml, const std::string& name) {
  // The optional group lets the element carry attributes such as currencyID but not a longer name,
  // and the text part stops at the first child element. Where a name occurs more than once, as
  // cbc:TaxAmount can, the first in the document counts.
  const std::regex re("<" + name + "(?: [^>]*)?>([^<]*)</" + name + ">");
  std::smatch m;
  return std::regex_search(xml, m, re) ? m[1].str() : std::string();
}

// A missing element gives INT64_MIN, so it cannot pass for an amount of 0. Rounding matters
// because 0.29 * 100 is slightly below 29 in a double and would be cut to 28.
int64_t Ore(const std::string& amount) {
  return amount.empty() ? INT64_MIN : std::llround(std::stod(amount) * 100);
}

TEST(PeppolInvoice, TheTableIsWrittenAndItsAmountsReadBack) {
  for (const Case& c : Table()) {
    SCOPED_TRACE(c.name);
    const PeppolDocument doc =
        WritePeppolDocument({c.faktura, c.kund, c.info, c.payment, c.settings, c.links});
    // The refusal text is evaluated just when the assertion fails, so front() is not called on the
    // empty list of an accepted invoice.
    ASSERT_FALSE(doc.refused()) << doc.refusals.front();
    const bool credit = c.faktura.totals() < 0;
    EXPECT_EQ(doc.credit_note, credit);
    // The root element must begin right after the first line break, that is, on the line below the
    // XML declaration.
    EXPECT_EQ(doc.xml.find(credit ? "<CreditNote " : "<Invoice "), doc.xml.find('\n') + 1);
    // Invoice records hold credit amounts as negative numbers, but a credit note states them as
    // positive. Multiplying by s turns the expected values the same way: a stored -249.90 is read
    // back as 249.90.
    const int64_t s = credit ? -1 : 1;
    const std::string& x = doc.xml;
    EXPECT_EQ(Ore(ElementText(x, "cbc:LineExtensionAmount")), s * OreOf(c.faktura.totalx()));
    EXPECT_EQ(Ore(ElementText(x, "cbc:TaxAmount")), s * OreOf(c.faktura.momsk()));
    const int64_t rounding = OreOf(c.faktura.cents());
    // cents is what was taken off the gross, while PayableRoundingAmount is what is added to it,
    // hence the minus: 0.38 rounded off is written as -0.38. With no rounding the element is not
    // looked up, as it may be absent.
    EXPECT_EQ(rounding ? Ore(ElementText(x, "cbc:PayableRoundingAmount")) : 0, -s * rounding);
    const int64_t totals = OreOf(c.faktura.totals());
    if (c.faktura.betald()) {
      EXPECT_EQ(Ore(ElementText(x, "cbc:PrepaidAmount")), s * totals);
      EXPECT_EQ(Ore(ElementText(x, "cbc:PayableAmount")), 0);
    } else {
      EXPECT_EQ(Ore(ElementText(x, "cbc:PayableAmount")), s * totals);
    }
  }
}

TEST(PeppolInvoice, TheTableDetails) {
  // The documents are looked up by case name. An unknown name would give an empty string through
  // operator[], so the names below must match those in Table().
  std::map<std::string, std::string> xml;
  for (const Case& c : Table())
    xml[c.name] =
        WritePeppolDocument({c.faktura, c.kund, c.info, c.payment, c.settings, c.links}).xml;
  // Every text of the records, escaped, in UTF-8.
  const std::string& a = xml["several-lines-charges"];
  for (const char* text : {"Åkes Rör &amp; Söner &lt;AB&gt;",
                           "Storgatan 1 &quot;gård&quot;",
                           "Box 12 &amp; 13",
                           "<cbc:PostalZone>123 45</cbc:PostalZone>",
                           "<cbc:CityName>Småstad</cbc:CityName>",
                           "Öbergs &quot;Bygg&quot; &amp; &apos;Co&apos;",
                           "Ängsvägen 3 &lt;B&gt;",
                           "<cbc:CityName>Kiruna</cbc:CityName>",
                           "<cbc:BuyerReference>Åsa &lt;inköp&gt;</",
                           "Rör &amp; kopplingar &lt;DN15&gt;",
                           "Ventil &apos;Å&apos;",
                           "Godkänd för F-skatt",
                           "<cbc:EndpointID schemeID=\"0007\">5566778899</",
                           "<cbc:EndpointID schemeID=\"0007\">2120000142</",
                           "<cbc:ID>SE:BANKGIRO</cbc:ID>",
                           "<cbc:ID>50501055</cbc:ID>",
                           "<cbc:PaymentID>10033</",
                           "<cbc:ID>ÅR-1003&lt;&amp;&gt;</cbc:ID>",
                           "<cbc:AllowanceChargeReason>Frakt</",
                           "<cbc:AllowanceChargeReason>Försäkring</",
                           "<cbc:Amount currencyID=\"SEK\">12.50</",
                           "<cbc:Amount currencyID=\"SEK\">25.00</",
                           "<cbc:DueDate>2026-04-13</cbc:DueDate>"})
    EXPECT_NE(a.find(text), std::string::npos) << text;
  EXPECT_NE(xml["credit"].find("<cbc:ID>1002</cbc:ID>"), std::string::npos);
  EXPECT_NE(xml["credit"].find("<cbc:IssueDate>2026-02-01<"), std::string::npos);
  // The record has the quantity -2; the credit note shows 2, as the kind of document already
  // carries the sign.
  EXPECT_NE(xml["credit"].find("<cbc:CreditedQuantity unitCode=\"EA\">2</"), std::string::npos);
  EXPECT_NE(xml["peppol-id"].find("<cbc:EndpointID schemeID=\"0088\">7300010000001</"),
            std::string::npos);
  // Two text rows share one note, joined by a line break that the writer stores as &#10;.
  EXPECT_NE(xml["paid-with-notes"].find("<cbc:Note>Avser mars &amp; april&#10;Tack för "
                                        "&lt;beställningen&gt;</cbc:Note>"),
            std::string::npos);
  EXPECT_NE(xml["vat12-plusgiro"].find("<cbc:ID>SE:PLUSGIRO</"), std::string::npos);
  EXPECT_EQ(xml["vat6-no-ftax"].find("F-skatt"), std::string::npos);
  EXPECT_NE(xml["reverse-charge"].find("Omvänd skattskyldighet"), std::string::npos);
}

// Set KV_PEPPOL_KEEP=DIR to keep the documents for a look.
TEST(PeppolInvoice, TheOfficialValidationFindsNothingFatal) {
  const fs::path validate = KV_PEPPOL_VALIDATE;
  if (!fs::exists(validate))
    GTEST_SKIP() << "the Peppol validation is not here (" << validate.string()
                 << "): the documents are not validated";
  const char* keep = std::getenv("KV_PEPPOL_KEEP");
  // A folder of this run's own, so that runs side by side (the normal and the
  // sanitizer build, two checkouts) do not write over each other's files.
  const fs::path dir =
      keep ? fs::path(keep)
           : fs::temp_directory_path() / ("kv_peppol_test-" + std::to_string(::getpid()));
  // Whatever the folder held is deleted first, including a folder named in KV_PEPPOL_KEEP, so give
  // that variable a folder with nothing else in it.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // All documents go into one command, each path in single quotes, so the validation is started
  // once for the whole table.
  std::string command = "'" + validate.string() + "'";
  size_t files = 0;
  for (const Case& c : Table()) {
    const PeppolDocument doc =
        WritePeppolDocument({c.faktura, c.kund, c.info, c.payment, c.settings, c.links});
    const fs::path file = dir / (c.name + ".xml");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the validation opens it.
    std::ofstream(file, std::ios::binary) << doc.xml;
    command += " '" + file.string() + "'";
    ++files;
  }
  command += " 2>&1";
  std::string output;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, p)) output.append(buffer, n);
  const int status = pclose(p);
  size_t valid = 0;
  // The colon and blank in front keep ": INVALID (" from being counted as valid. The count must
  // equal the number of files, so a document that was passed over fails the test even when the
  // exit status is 0.
  for (size_t at = output.find(": VALID ("); at != std::string::npos;
       at = output.find(": VALID (", at + 1))
    ++valid;
  EXPECT_EQ(valid, files) << output;
  EXPECT_EQ(status, 0) << output;
  if (!keep) fs::remove_all(dir);
}

TEST(PeppolInvoice, WhatTheValidationWouldRefuseIsRefusedWithItsMessage) {
  const data::InfoRec info = Company();
  data::InfoRec no_org = info;
  no_org.set_momsreg("");
  data::InfoRec eight = Company(8);
  data::InfoRec zero = Company(0);
  // Row 2 has a quantity and a price but no text, unlike the text rows, which have neither amount.
  data::FakturaRec empty_text = Invoice(info, {{"Vara", 1, 10}, {"", 2, 5}});
  data::FakturaRec no_customer = Invoice(info, {{"Vara", 1, 10}});
  no_customer.set_kundrec(0);
  // message may be a part of the full text. The cases that begin with "Faktura 1003:" also check
  // that the invoice is named.
  const struct {
    const char* name;
    data::FakturaRec faktura;
    data::KundRec kund;
    data::InfoRec info;
    PeppolSettings settings;
    const char* message;  // UTF-8
  } cases[] = {
      {"no address",
       Invoice(info, {{"Vara", 1, 10}}),
       Customer(""),
       info,
       {},
       "Faktura 1003: kunden \"Öbergs \"Bygg\" & 'Co'\" saknar elektronisk adress; ange kundens "
       "Peppol-id eller momsreg.nr (SE + organisationsnummer + 01) i kundregistret"},
      {"bad check digit",
       Invoice(info, {{"Vara", 1, 10}}),
       Customer("SE212000014301"),
       info,
       {},
       "saknar elektronisk adress"},
      {"no reference",
       Invoice(info, {{"Vara", 1, 10}}),
       Customer("SE212000014201", ""),
       info,
       {},
       "saknar köparens referens; ange den under referens i kundregistret"},
      {"8 %",
       Invoice(eight, {{"Vara", 1, 10}}),
       Customer(),
       eight,
       {},
       "Faktura 1003: momssatsen 8.00 % gäller inte i Sverige (25, 12 eller 6 %); ändra momssatsen "
       "i företagsuppgifterna"},
      {"0 % without category",
       Invoice(zero, {{"Vara", 1, 10}}),
       Customer(),
       zero,
       {},
       "momssatsen 0 % kräver en momskategori; ange peppol.vatcategory"},
      {"exempt without text",
       Invoice(zero, {{"Vara", 1, 10}}),
       Customer(),
       zero,
       {"E", "", ""},
       "undantagstexten för fakturor utan moms saknas; ange den i KundVX64.ini (peppol.exemption)"},
      {"no organisation number",
       Invoice(no_org, {{"Vara", 1, 10}}),
       Customer(),
       no_org,
       {},
       "Faktura 1003: företagets organisationsnummer saknas; ange momsreg.nr (SE + "
       "organisationsnummer + 01) i företagsuppgifterna"},
      {"line without text",
       empty_text,
       Customer(),
       info,
       {},
       "Faktura 1003: rad 2 har antal eller belopp men ingen text"},
      {"no lines",
       Invoice(info, {{"Bara text", 0, 0}}, "80"),
       Customer(),
       info,
       {},
       "fakturan har inga rader med belopp"},
      {"no customer", no_customer, data::KundRec(), info, {}, "fakturan har ingen kund"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PeppolDocument doc = WritePeppolDocument({c.faktura, c.kund, c.info, {}, c.settings, {}});
    ASSERT_TRUE(doc.refused());
    EXPECT_TRUE(doc.xml.empty());
    // An invoice can be refused for several reasons, so the refusals are joined and the message
    // may stand in any of them. They are in code page 1252 and are converted to compare with the
    // UTF-8 literals.
    std::string all;
    for (const std::string& r : doc.refusals) all += platform::Cp1252ToUtf8(r) + "\n";
    EXPECT_NE(all.find(c.message), std::string::npos) << all;
  }
}

// The check digit is the last of the ten: doubling every other digit of 5566778899 from the first
// and adding up the digits gives 60, a multiple of ten, whereas 5566778898 gives 59. The number
// may stand alone or between SE and 01, with blanks or a hyphen; the ending 02 is not accepted.
TEST(PeppolInvoice, OrganisationNumbersAndFileNames) {
  EXPECT_EQ(OrgNumberOf("SE556677889901"), "5566778899");
  EXPECT_EQ(OrgNumberOf("se 556677-8899 01"), "5566778899");
  EXPECT_EQ(OrgNumberOf("556677-8899"), "5566778899");
  EXPECT_EQ(OrgNumberOf("SE556677889801"), "");  // check digit
  EXPECT_EQ(OrgNumberOf("SE556677889902"), "");
  EXPECT_EQ(OrgNumberOf("DK12345678"), "");
  const data::InfoRec info = Company();
  // The slash becomes an underscore and the trailing blank is dropped. Being paid does not change
  // the file name, but a negative total does.
  data::FakturaRec f = Invoice(info, {{"Vara", 1, 10}}, "0", "0", "0", "F/1003 ");
  data::KundRec k = Customer();
  k.set_Company("A:B*C");
  EXPECT_EQ(PeppolFileName(f, k), "Faktura F_1003 A_B_C.xml");
  f.set_betald(true);
  EXPECT_EQ(PeppolFileName(f, k), "Faktura F_1003 A_B_C.xml");
  f.set_totals(-5);
  EXPECT_EQ(PeppolFileName(f, k), "Kreditfaktura F_1003 A_B_C.xml");
}

TEST(XmlWriter, EscapesAndLeavesOutWhatXmlCannotHold) {
  common::XmlWriter w;
  w.Open("a", {{"x", "1 & \"2\" <3>"}});
  // The byte 0x01 is not allowed in XML 1.0 and 0xFF is not UTF-8; each becomes a blank, while the
  // two bytes of å stay. Tab and line feed are written as character references, and the element
  // with empty text is left out.
  w.Element("b", std::string("t\x01\tx\n'<&>'\xC3\xA5\xFF", 13));
  w.Element("empty", "");
  EXPECT_EQ(w.Finish(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<a x=\"1 &amp; &quot;2&quot; &lt;3&gt;\">\n"
            "  <b>t &#9;x&#10;&apos;&lt;&amp;&gt;&apos;\xC3\xA5 </b>\n"
            "</a>\n");
}

}  // namespace
}  // namespace kv::invoicing
