// The SIE export: the verification of single invoices against hand-written
// #TRANS lines, the text fields and amounts of the format, the accounts read
// from KundVX64.ini, a whole company's year read back by a small SIE reader
// of the test's own, and the refusals (a rate without accounts, a bad date,
// no year, a damaged invoice file, an output path that cannot be written).
#include "core/invoicing/sie_export.h"
#include "core/invoicing/invoice_editing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/data/program_ini.h"
#include "support/data_dir_fixture.h"
#include "support/fault_env.h"

namespace kv::invoicing {
namespace {

using data::test::W;
namespace fs = std::filesystem;

std::vector<std::string> TransLines(const SieVerification& v) {
  std::vector<std::string> lines;
  for (const SieTransaction& t : v.transactions) lines.push_back(SieTransLine(t));
  return lines;
}

int64_t Balance(const SieVerification& v) {
  int64_t sum = 0;
  for (const SieTransaction& t : v.transactions) sum += t.ore;
  return sum;
}

// --- Single invoices -----------------------------------------------------------

struct Stored {
  double totalx = 0, frakt = 0, faktavg = 0, insurance = 0, momsk = 0, cents = 0, totals = 0;
};

struct VerificationCase {
  const char* name;
  int rate;
  Stored stored;
  std::vector<std::string> trans;
  int64_t uneven_ore;
};

const VerificationCase kCases[] = {
    {"plain",
     25,
     {1000.00, 0, 0, 0, 250.00, 0, 1250.00},
     {"#TRANS 1510 {} 1250.00", "#TRANS 3001 {} -1000.00", "#TRANS 2611 {} -250.00"},
     0},
    {"freight, fee and insurance",
     25,
     {1000.00, 80.00, 25.00, 15.00, 280.00, 0, 1400.00},
     {"#TRANS 1510 {} 1400.00", "#TRANS 3001 {} -1000.00", "#TRANS 3520 {} -80.00",
      "#TRANS 3540 {} -25.00", "#TRANS 3590 {} -15.00", "#TRANS 2611 {} -280.00"},
     0},
    {"credit invoice",
     25,
     {-500.00, -80.00, 0, 0, -145.00, 0, -725.00},
     {"#TRANS 1510 {} -725.00", "#TRANS 3001 {} 500.00", "#TRANS 3520 {} 80.00",
      "#TRANS 2611 {} 145.00"},
     0},
    {"öre rounded down",
     25,
     {249.90, 0, 0, 0, 62.48, 0.38, 312.00},
     {"#TRANS 1510 {} 312.00", "#TRANS 3001 {} -249.90", "#TRANS 2611 {} -62.48",
      "#TRANS 3740 {} 0.38"},
     0},
    {"öre rounded up",
     25,
     {99.68, 0, 0, 0, 24.92, -0.40, 125.00},
     {"#TRANS 1510 {} 125.00", "#TRANS 3001 {} -99.68", "#TRANS 2611 {} -24.92",
      "#TRANS 3740 {} -0.40"},
     0},
    {"credit invoice with öre rounding",
     25,
     {-249.90, 0, 0, 0, -62.48, -0.38, -312.00},
     {"#TRANS 1510 {} -312.00", "#TRANS 3001 {} 249.90", "#TRANS 2611 {} 62.48",
      "#TRANS 3740 {} -0.38"},
     0},
    {"zero VAT",
     0,
     {400.00, 50.00, 0, 0, 0, 0, 450.00},
     {"#TRANS 1510 {} 450.00", "#TRANS 3004 {} -400.00", "#TRANS 3520 {} -50.00"},
     0},
    {"12 %",
     12,
     {100.00, 0, 0, 0, 12.00, 0, 112.00},
     {"#TRANS 1510 {} 112.00", "#TRANS 3002 {} -100.00", "#TRANS 2621 {} -12.00"},
     0},
    {"6 %",
     6,
     {100.00, 0, 0, 0, 6.00, 0, 106.00},
     {"#TRANS 1510 {} 106.00", "#TRANS 3003 {} -100.00", "#TRANS 2631 {} -6.00"},
     0},
    // The dialog stores 82.475 kr VAT as 82.47 and the rounding 0.375 as
    // 0.38, so the stored parts lack an öre: the rounding account takes
    // what balances.
    {"parts that do not add up",
     25,
     {249.90, 80.00, 0, 0, 82.47, 0.38, 412.00},
     {"#TRANS 1510 {} 412.00", "#TRANS 3001 {} -249.90", "#TRANS 3520 {} -80.00",
      "#TRANS 2611 {} -82.47", "#TRANS 3740 {} 0.37"},
     -1},
    {"empty invoice", 25, {}, {"#TRANS 1510 {} 0.00", "#TRANS 3001 {} 0.00"}, 0},
};

TEST(SieVerificationTest, SingleInvoicesGiveTheirTransactions) {
  for (const VerificationCase& c : kCases) {
    SCOPED_TRACE(c.name);
    data::FakturaRec f;
    f.set_fnr("FKT93-0007");
    f.set_tDatum("2024-03-05");
    f.set_totalx(c.stored.totalx);
    f.set_frakt(c.stored.frakt);
    f.set_faktavg(c.stored.faktavg);
    f.set_insurance(c.stored.insurance);
    f.set_momsk(c.stored.momsk);
    f.set_cents(c.stored.cents);
    f.set_totals(c.stored.totals);
    SieVerification v = VerificationOf(f, "Berg AB", c.rate, SieAccounts{});
    EXPECT_EQ(v.date, "20240305");
    EXPECT_EQ(v.text, "FKT93-0007 Berg AB");
    EXPECT_EQ(TransLines(v), c.trans);
    EXPECT_EQ(Balance(v), 0);
    EXPECT_EQ(v.uneven_ore, c.uneven_ore);
  }
}

TEST(SieVerificationTest, AmountsAndTextsAreWrittenAsTheFormatSays) {
  for (auto [ore, text] : std::vector<std::pair<int64_t, std::string>>{
           {0, "0.00"}, {5, "0.05"}, {-5, "-0.05"}, {-100, "-1.00"}, {123456789, "1234567.89"}}) {
    EXPECT_EQ(SieAmount(ore), text);
  }
  // Swedish letters in code page 437, quotes escaped, the backslash (which
  // the format cannot escape) and control characters replaced.
  EXPECT_EQ(SieText(W("Åsa Öberg, Ärla åäö")),
            "\"\x8F"
            "sa \x99"
            "berg, \x8E"
            "rla \x86\x84\x94\"");
  EXPECT_EQ(SieText("Kalle \"K\" AB"), "\"Kalle \\\"K\\\" AB\"");
  EXPECT_EQ(SieText("A\\B\tC\x7F"), "\"A/B C \"");
  EXPECT_EQ(SieText(W("Café – Dvořák")),
            "\"Caf\x82 - Dvo?\xA0"
            "k\"");
  EXPECT_EQ(SieText(""), "\"\"");
}

TEST(SieVerificationTest, AccountsComeFromTheCompanysSection) {
  data::ProgramIni ini;
  ini.Set(2, "sie.frakt", "3521");
  ini.Set(2, "sie.oresavrundning", "37400");  // not a four-digit account
  ini.Set(1, "sie.frakt", "3999");            // another company's
  std::vector<std::string> bad;
  SieAccounts a = LoadSieAccounts(ini, 2, &bad);
  EXPECT_EQ(a.freight, 3521);
  EXPECT_EQ(a.rounding, 3740);
  EXPECT_EQ(a.receivables, 1510);
  EXPECT_EQ(bad, std::vector<std::string>{"sie.oresavrundning"});
  EXPECT_EQ(LoadSieAccounts(data::ProgramIni(), 2).freight, 3520);
}

TEST(SieVerificationTest, OnlyTheFourRatesHaveAccounts) {
  EXPECT_EQ(SieVatPercent(25.0), 25);
  EXPECT_EQ(SieVatPercent(12.0), 12);
  EXPECT_EQ(SieVatPercent(6.0), 6);
  EXPECT_EQ(SieVatPercent(0.0), 0);
  EXPECT_EQ(SieVatPercent(25.5), -1);
  EXPECT_EQ(SieVatPercent(18.0), -1);
}

// --- A reader of the test's own ------------------------------------------------------

// Code page 437 letters the fixtures use, to UTF-8; any other byte above
// 0x7F fails the test.
std::string Decode437(const std::string& bytes) {
  static const std::map<uint8_t, const char*> kLetters = {{0x86, "å"}, {0x84, "ä"}, {0x94, "ö"},
                                                          {0x8F, "Å"}, {0x8E, "Ä"}, {0x99, "Ö"},
                                                          {0x82, "é"}, {0x81, "ü"}, {0x90, "É"}};
  std::string out;
  for (char c : bytes) {
    uint8_t b = uint8_t(c);
    if (b < 0x80) {
      out += c;
      continue;
    }
    auto it = kLetters.find(b);
    if (it == kLetters.end()) {
      ADD_FAILURE() << "byte " << int(b) << " in " << bytes;
      out += '?';
    } else {
      out += it->second;
    }
  }
  return out;
}

struct Item {
  std::string label;
  std::vector<std::string> fields;  // UTF-8; a quoted field without its marks
};

// One line: a label and fields separated by blanks; "..." with \" inside,
// {...} as one field.
Item ParseLine(const std::string& line) {
  Item item;
  size_t i = 0;
  auto skip = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  std::vector<std::string> tokens;
  for (skip(); i < line.size(); skip()) {
    std::string token;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
          token += '"';
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          token += line[i++];
        }
      }
      EXPECT_TRUE(closed) << line;
    } else if (line[i] == '{') {
      size_t end = line.find('}', i);
      EXPECT_NE(end, std::string::npos) << line;
      token = line.substr(i, end - i + 1);
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
    }
    tokens.push_back(Decode437(token));
  }
  if (!tokens.empty()) {
    item.label = tokens[0];
    item.fields.assign(tokens.begin() + 1, tokens.end());
  }
  return item;
}

// "-123.45" in öre; exactly two decimals.
int64_t ParseAmount(const std::string& text) {
  size_t point = text.find('.');
  EXPECT_TRUE(point != std::string::npos && point + 3 == text.size()) << text;
  bool negative = !text.empty() && text[0] == '-';
  std::string digits = text.substr(negative ? 1 : 0);
  digits.erase(digits.find('.'), 1);
  int64_t v = std::stoll(digits);
  return negative ? -v : v;
}

struct ReadVerification {
  std::vector<std::string> head;  // series, number, date, text
  std::vector<std::pair<int32_t, int64_t>> trans;
};

struct ReadFile {
  std::vector<Item> header;  // the items before the first #VER, in order
  std::vector<ReadVerification> verifications;
};

ReadFile ReadSie(const std::string& bytes) {
  ReadFile file;
  EXPECT_TRUE(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) break;
    std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare LF in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  for (size_t k = 0; k < lines.size(); ++k) {
    Item item = ParseLine(lines[k]);
    if (item.label != "#VER") {
      EXPECT_TRUE(file.verifications.empty()) << "after the verifications: " << lines[k];
      file.header.push_back(item);
      continue;
    }
    ReadVerification v;
    v.head = item.fields;
    EXPECT_EQ(lines.at(++k), "{");
    while (++k < lines.size() && lines[k] != "}") {
      Item t = ParseLine(lines[k]);
      EXPECT_EQ(t.label, "#TRANS");
      EXPECT_EQ(t.fields.size(), 3u) << lines[k];
      EXPECT_EQ(t.fields.at(1), "{}");
      v.trans.emplace_back(std::stoi(t.fields.at(0)), ParseAmount(t.fields.at(2)));
    }
    EXPECT_LT(k, lines.size()) << "unclosed verification";
    file.verifications.push_back(v);
  }
  return file;
}

// --- The whole export -----------------------------------------------------------------

class SieExportTest : public data::test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    StartWithCompany("Firma AB", 1);
    data::InfoRec& info = s().info();
    info.set_Company(W("Åkeri & \"Bygg\" AB"));
    info.set_momsreg("SE556036079301");
    data::TAdress a;
    a.set_line(1, "Storgatan 1");
    a.set_line(2, W("123 45 Ödeshög"));
    a.set_line(3, "Sverige");
    info.set_adress(a);
  }

  int32_t Invoice(const std::string& fnr, const std::string& date, int32_t kundrec, Stored st,
                  bool paid = false) {
    data::PrepareNewFaktura(s());
    data::FakturaRec& f = s().faktura();
    f.set_fnr(fnr);
    f.set_tDatum(date);
    f.set_totalx(st.totalx);
    f.set_frakt(st.frakt);
    f.set_faktavg(st.faktavg);
    f.set_insurance(st.insurance);
    f.set_momsk(st.momsk);
    f.set_cents(st.cents);
    f.set_totals(st.totals);
    f.set_kundrec(kundrec);
    f.set_betald(paid);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded());
    return rec;
  }

  // Five invoices over two calendar years, added out of number order.
  void AddInvoices() {
    int32_t berg = AddCustomer("Berg AB");
    int32_t agren = AddCustomer(W("Ågren, \"Kalle\" É"));
    Invoice("FKT93-0003", "2024-03-01", agren, {249.90, 80.00, 0, 0, 82.47, 0.38, 412.00});
    Invoice("FKT93-0001", "2023-12-30", berg, {1000.00, 80.00, 25.00, 15.00, 280.00, 0, 1400.00},
            true);
    Invoice("FKT93-0002", "2024-01-15", agren, {-249.90, 0, 0, 0, -62.48, -0.38, -312.00});
    Invoice("FKT93-0005", "2024-06-30", 0, {99.68, 0, 0, 0, 24.92, -0.40, 125.00}, true);
    Invoice("FKT93-0004", "2024-04-02", berg, {100.00, 0, 0, 0, 25.00, 0, 125.00});
  }

  std::string Build(SieSummary* summary, std::vector<std::pair<int, int>>* steps = nullptr) {
    std::string bytes;
    std::string why = BuildSieFile(
        s(), {"KundVX64", ".2024"},
        [steps](int done, int total) {
          if (steps) steps->emplace_back(done, total);
        },
        &bytes, summary);
    EXPECT_EQ(why, "");
    return bytes;
  }

  std::string Refusal() {
    std::string bytes;
    SieSummary summary;
    std::string why = BuildSieFile(s(), {"KundVX64", ".2024"}, {}, &bytes, &summary);
    EXPECT_EQ(bytes, "");
    return platform::Cp1252ToUtf8(why);
  }

  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(SieExportTest, TheFileReadsBackBalancedWithTheInvoiceFilesSums) {
  AddInvoices();
  SieSummary summary;
  std::vector<std::pair<int, int>> steps;
  std::string bytes = Build(&summary, &steps);
  std::string path = Path("Firma 2024.se");
  ASSERT_EQ(WriteSieFile(path, bytes), "");
  ASSERT_EQ(FileText(path), bytes);
  ReadFile file = ReadSie(FileText(path));

  // The header, in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> header;
  for (const Item& item : file.header) header.emplace_back(item.label, item.fields);
  std::vector<std::pair<std::string, std::vector<std::string>>> want_header = {
      {"#FLAGGA", {"0"}},
      {"#PROGRAM", {"KundVX64", ".2024"}},
      {"#FORMAT", {"PC8"}},
      {"#GEN", {"20240416"}},
      {"#SIETYP", {"4"}},
      {"#FNAMN", {"Åkeri & \"Bygg\" AB"}},
      {"#ORGNR", {"556036-0793"}},
      {"#ADRESS", {"", "Storgatan 1", "123 45 Ödeshög", ""}},
      // Most of the invoices are of 2024: never a span of two years.
      {"#RAR", {"0", "20240101", "20241231"}},
      {"#KPTYP", {"EUBAS97"}},
      {"#VALUTA", {"SEK"}},
      {"#KONTO", {"1510", "Kundfordringar"}},
      {"#KONTO", {"2611", "Utgående moms på försäljning inom Sverige, 25 %"}},
      {"#KONTO", {"3001", "Försäljning inom Sverige, 25 % moms"}},
      {"#KONTO", {"3520", "Fakturerade frakter"}},
      {"#KONTO", {"3540", "Faktureringsavgifter"}},
      {"#KONTO", {"3590", "Övriga fakturerade kostnader"}},
      {"#KONTO", {"3740", "Öres- och kronutjämning"}},
  };
  EXPECT_EQ(header, want_header);

  // One balanced verification per invoice, in number order.
  ASSERT_EQ(file.verifications.size(), 5u);
  std::vector<std::vector<std::string>> heads;
  for (const ReadVerification& v : file.verifications) {
    heads.push_back(v.head);
    int64_t sum = 0;
    for (auto [account, ore] : v.trans) sum += ore;
    EXPECT_EQ(sum, 0) << v.head.at(3);
  }
  std::vector<std::vector<std::string>> want_heads = {
      {"", "", "20231230", "FKT93-0001 Berg AB"},
      {"", "", "20240115", "FKT93-0002 Ågren, \"Kalle\" É"},
      {"", "", "20240301", "FKT93-0003 Ågren, \"Kalle\" É"},
      {"", "", "20240402", "FKT93-0004 Berg AB"},
      {"", "", "20240630", "FKT93-0005"},
  };
  EXPECT_EQ(heads, want_heads);

  // The sums per account are those of the invoice file.
  std::map<int32_t, int64_t> read, want;
  for (const ReadVerification& v : file.verifications) {
    for (auto [account, ore] : v.trans) read[account] += ore;
  }
  auto ore = [](double v) { return int64_t(std::llround(v * 100)); };
  for (int32_t r = 1; r < data::FileLen(s().fakt_file()); ++r) {
    data::FakturaRec f = InvoiceOnDisk(r);
    want[1510] += ore(f.totals());
    want[3001] -= ore(f.totalx());
    want[3520] -= ore(f.frakt());
    want[3540] -= ore(f.faktavg());
    want[3590] -= ore(f.insurance());
    want[2611] -= ore(f.momsk());
    want[3740] += ore(f.totalx()) + ore(f.frakt()) + ore(f.faktavg()) + ore(f.insurance()) +
                  ore(f.momsk()) - ore(f.totals());
  }
  EXPECT_EQ(read, want);

  EXPECT_EQ(summary.invoices, 5);
  EXPECT_EQ(summary.paid, 2);
  EXPECT_EQ(summary.unpaid, 3);
  EXPECT_EQ(summary.uneven, std::vector<std::string>{"FKT93-0003"});
  EXPECT_EQ(steps.back(), std::make_pair(5, 5));
  EXPECT_EQ(SieFileName(s().info().Company(), summary), W("Åkeri & _Bygg_ AB 2024.se"));
  EXPECT_EQ(platform::Cp1252ToUtf8(SieSummaryText(summary)),
            "SIE-fil skriven: 5 verifikationer (2 betalda, 3 obetalda fakturor); 1 faktura "
            "utanför räkenskapsåret 20240101-20241231 (FKT93-0001); 1 faktura gick inte jämnt "
            "ut: differensen -0.01 kr bokförd på 3740 (FKT93-0003)");
  EXPECT_EQ(summary.outside, std::vector<std::string>{"FKT93-0001"});
}

TEST_F(SieExportTest, AccountsOfKundVX64IniAreUsed) {
  data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
  ini.Set(company_, "sie.kundfordringar", "1511");
  ini.Set(company_, "sie.forsaljning25", "3011");
  ini.Set(company_, "sie.frakt", "x");
  ASSERT_EQ(ini.Save(), 0u);
  Invoice("A1", "2024-01-02", 0, {100.00, 10.00, 0, 0, 27.50, 0.50, 137.00});
  SieSummary summary;
  ReadFile file = ReadSie(Build(&summary));
  ASSERT_EQ(file.verifications.size(), 1u);
  std::vector<std::pair<int32_t, int64_t>> want = {
      {1511, 13700}, {3011, -10000}, {3520, -1000}, {2611, -2750}, {3740, 50}};
  EXPECT_EQ(file.verifications[0].trans, want);
  EXPECT_EQ(summary.bad_keys, std::vector<std::string>{"sie.frakt"});
  EXPECT_NE(SieSummaryText(summary).find("ogiltigt v\xE4rde i KundVX64.ini: sie.frakt"),
            std::string::npos);
}

// Payments to the year's invoices: one verification each after the
// invoices', bank debited and receivables credited, on the payment date; the
// bank account from KundVX64.ini; the file passes an independent reader.
TEST_F(SieExportTest, PaymentsAreVerificationsOfTheirOwn) {
  AddInvoices();
  struct Case {
    SiePayment payment;
    std::string head;  // the verification's text (UTF-8)
    std::string date;
  } cases[] = {
      {{"2024-05-02", 41200, "FKT93-0003", W("Ågren, \"Kalle\" É")},
       "Inbetalning FKT93-0003 Ågren, \"Kalle\" É",
       "20240502"},                                                                       // in full
      {{"2024-05-03", 5000, "FKT93-0004   ", ""}, "Inbetalning FKT93-0004", "20240503"},  // part
      {{"2025-01-04", 15000, "FKT93-0004", "Berg AB  "},
       "Inbetalning FKT93-0004 Berg AB",
       "20250104"},  // the rest with an excess, after the year's end
  };
  std::vector<SiePayment> payments;
  for (const Case& c : cases) payments.push_back(c.payment);
  for (const char* bank : {"", "1920"}) {
    SCOPED_TRACE(bank);
    const int32_t account = *bank ? 1920 : 1930;
    if (*bank) {
      data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
      ini.Set(company_, "sie.bank", bank);
      ASSERT_EQ(ini.Save(), 0u);
    }
    std::string bytes;
    SieSummary summary;
    ASSERT_EQ(BuildSieFile(s(), {"KundVX64", ".2024"}, {}, &bytes, &summary, payments), "");
    ReadFile file = ReadSie(bytes);
    ASSERT_EQ(file.verifications.size(), 5u + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      const ReadVerification& v = file.verifications[5 + i];
      EXPECT_EQ(v.head, (std::vector<std::string>{"", "", cases[i].date, cases[i].head}));
      std::vector<std::pair<int32_t, int64_t>> want = {{account, cases[i].payment.ore},
                                                       {1510, -cases[i].payment.ore}};
      EXPECT_EQ(v.trans, want);
    }
    bool named = false;
    for (const Item& item : file.header) {
      if (item.label == "#KONTO" && item.fields.at(0) == std::to_string(account)) named = true;
    }
    EXPECT_TRUE(named);
    EXPECT_EQ(summary.payments, 3);
    EXPECT_EQ(summary.invoices, 5);
    EXPECT_NE(SieSummaryText(summary).find("; 3 inbetalningar"), std::string::npos);
  }

  // Without payments nothing is said of them and the bank has no #KONTO.
  SieSummary summary;
  EXPECT_EQ(Build(&summary).find("#KONTO 1920"), std::string::npos);
  EXPECT_EQ(SieSummaryText(summary).find("inbetalning"), std::string::npos);

  // A payment date that is no date, and the bank given as receivables.
  std::string bytes;
  EXPECT_EQ(platform::Cp1252ToUtf8(BuildSieFile(s(), {"KundVX64", ".2024"}, {}, &bytes, &summary,
                                                {{"2024-02-30", 100, "FKT93-0004", ""}})),
            "Inbetalningen till faktura FKT93-0004 har inget giltigt datum (\"2024-02-30\"): "
            "ingen SIE-fil skriven.");
  data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
  ini.Set(company_, "sie.bank", "1510");
  ASSERT_EQ(ini.Save(), 0u);
  EXPECT_NE(Refusal().find("Kontot 1510 anges både som kundfordringar och bank"),
            std::string::npos);
}

TEST_F(SieExportTest, AFileWithPaymentsPassesAnIndependentReader) {
  const fs::path check = KV_SIE_CHECK;
  if (!fs::exists(check))
    GTEST_SKIP() << "the SIE reader is not here (" << check.string() << "): the file is not read";
  AddInvoices();
  std::string bytes;
  SieSummary summary;
  ASSERT_EQ(BuildSieFile(s(), {"KundVX64", ".2024"}, {}, &bytes, &summary,
                         {{"2024-05-02", 41200, "FKT93-0003", W("Ågren, \"Kalle\" É")},
                          {"2024-05-03", 5000, "FKT93-0004", ""}}),
            "");
  const std::string path = Path("Betalt 2024.se");
  ASSERT_EQ(WriteSieFile(path, bytes), "");
  const std::string command = "'" + check.string() + "' '" + path + "' > '" + path + ".txt' 2>&1";
  const int rc = std::system(command.c_str());
  EXPECT_EQ(rc, 0) << FileText(path + ".txt");
  fs::remove(path);
  fs::remove(path + ".txt");
}

// The financial year: the company's first month, #RAR 0 the one year that
// holds most of the invoices' dates, the others named.
TEST_F(SieExportTest, TheFinancialYearHoldsMostOfTheInvoices) {
  const struct {
    const char* first_month;  // sie.forstamanad, "" for none
    std::vector<const char*> dates;
    std::vector<std::string> rar;
    std::vector<std::string> outside;
    const char* file_year;
  } cases[] = {
      {"",
       {"2026-12-30", "2027-01-04", "2027-02-01"},
       {"0", "20270101", "20271231"},
       {"N1"},
       "2027"},
      // A tie: the earlier year.
      {"", {"2026-12-30", "2027-01-04"}, {"0", "20260101", "20261231"}, {"N2"}, "2026"},
      {"5",
       {"2026-04-30", "2026-05-01", "2027-04-30"},
       {"0", "20260501", "20270430"},
       {"N1"},
       "2026-2027"},
      {"3", {"2024-02-29", "2024-01-10"}, {"0", "20230301", "20240229"}, {}, "2023-2024"},
      // A value that is no month: January, and the key named.
      {"13", {"2025-06-01"}, {"0", "20250101", "20251231"}, {}, "2025"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first_month) + " " + c.dates.front());
    data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
    ini.RemoveCompany(company_);
    if (*c.first_month) ini.Set(company_, "sie.forstamanad", c.first_month);
    ASSERT_EQ(ini.Save(), 0u);
    SelectYear(0);
    fs::remove(Path("Fakt0101.DAT"));
    fs::remove(Path("Fakt0101.IX"));
    SelectYear(1);
    int n = 0;
    for (const char* date : c.dates) {
      Invoice("N" + std::to_string(++n), date, 0, {100.00, 0, 0, 0, 25.00, 0, 125.00});
    }
    SieSummary summary;
    ReadFile file = ReadSie(Build(&summary));
    std::vector<std::string> rar;
    for (const Item& item : file.header) {
      if (item.label == "#RAR") rar = item.fields;
    }
    EXPECT_EQ(rar, c.rar);
    EXPECT_EQ(summary.outside, c.outside);
    EXPECT_EQ(SieFileName("F", summary), std::string("F ") + c.file_year + ".se");
    EXPECT_EQ(summary.bad_keys.size(), std::string(c.first_month) == "13" ? 1u : 0u);
  }
}

// The invoice dialog's editor tells once of a date outside the financial
// year of the year's other invoices.
TEST_F(SieExportTest, TheInvoiceEditorTellsOnceOfADateOutsideTheYear) {
  Invoice("A1", "2026-03-02", 0, {100.00, 0, 0, 0, 25.00, 0, 125.00});
  Invoice("A2", "2026-11-20", 0, {100.00, 0, 0, 0, 25.00, 0, 125.00});
  data::PrepareNewFaktura(s());
  InvoiceEditor editor(s(), true);
  editor.Open();
  editor.fields().fakturadatum = "2026-12-31";
  ASSERT_TRUE(editor.DateLeft());
  EXPECT_EQ(editor.YearWarning(), "");
  editor.fields().fakturadatum = "2027-01-04";
  ASSERT_TRUE(editor.DateLeft());
  EXPECT_EQ(platform::Cp1252ToUtf8(editor.YearWarning()),
            "Obs! Fakturadatumet 2027-01-04 ligger utanför räkenskapsåret 2026-01-01 – 2026-12-31 "
            "som årets övriga fakturor hör till.");
  editor.fields().fakturadatum = "2025-01-04";
  ASSERT_TRUE(editor.DateLeft());
  EXPECT_EQ(editor.YearWarning(), "");  // once
  editor.Cancel();
}

TEST_F(SieExportTest, OneAccountForTwoPurposesIsRefused) {
  Invoice("A1", "2024-01-02", 0, {100.00, 0, 0, 0, 25.00, 0, 125.00});
  data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
  ini.Set(company_, "sie.forsaljning25", "1510");
  ASSERT_EQ(ini.Save(), 0u);
  EXPECT_EQ(Refusal(),
            "Kontot 1510 anges både som kundfordringar och försäljning 25 % (KundVX64.ini, "
            "sie.kundfordringar och sie.forsaljning25): ge varje konto ett eget nummer. Ingen "
            "SIE-fil skriven.");
  ini.Set(company_, "sie.forsaljning25", "3001");
  ini.Set(company_, "sie.oresavrundning", "3520");
  ASSERT_EQ(ini.Save(), 0u);
  EXPECT_NE(Refusal().find("som frakt och öresavrundning"), std::string::npos);
}

TEST_F(SieExportTest, RefusesWhatHasNoPlaceInTheBooks) {
  EXPECT_EQ(Refusal(), "Företaget har inga fakturor för år 1: ingen SIE-fil skriven.");

  Invoice("A1", "2024-01-02", 0, {100.00, 0, 0, 0, 25.00, 0, 125.00});
  s().info().set_momsp(25.5);
  EXPECT_EQ(Refusal(),
            "Momssatsen 25,50 % kan inte exporteras: SIE-exporten har konton för 25, 12, 6 och 0 % "
            "moms.");
  s().info().set_momsp(0.0);
  EXPECT_EQ(Refusal(),
            "Faktura A1 har moms 25.00 men företagets momssats är 0 %: rätta fakturan eller "
            "momssatsen.");
  s().info().set_momsp(25.0);
  Invoice("A2", "2024-02-30", 0, {});
  EXPECT_EQ(Refusal(),
            "Faktura A2 har inget giltigt fakturadatum (\"2024-02-30\"): rätta datumet "
            "(åååå-mm-dd) och exportera igen.");

  Invoice("0", "2024-01-01", 0, {1e14, 0, 0, 0, 0, 0, 1e14});
  EXPECT_EQ(Refusal(),
            "Faktura 0 har ett belopp som är för stort för bokföringen: rätta fakturan.");

  s().CloseFaktFile();
  s().info().set_bokfval(0);
  EXPECT_EQ(Refusal(), "Inget år är valt: välj år först.");
}

TEST_F(SieExportTest, ADamagedInvoiceFileReportsTheEngineError) {
  AddInvoices();
  // The data file loses its last record under the open file.
  std::string dat = engine::NamesOf(Path(data::FaktFileName(1, company_))).data;
  fs::resize_file(dat, fs::file_size(dat) - 100);
  std::string why = Refusal();
  EXPECT_NE(why.find("Fakt0101 post"), std::string::npos) << why;
  EXPECT_NE(why.find("(fel " + std::to_string(engine::err::kShortRead) + ")"), std::string::npos)
      << why;
  // The damaged file fails the folder's check; the test ends here.
  Stop();
  session_.reset();
}

TEST_F(SieExportTest, AnOutputThatCannotBeWrittenLeavesNothingBehind) {
  Invoice("A1", "2024-01-02", 0, {100.00, 0, 0, 0, 25.00, 0, 125.00});
  SieSummary summary;
  std::string bytes = Build(&summary);

  EXPECT_NE(WriteSieFile(Path("saknas/ut.se"), bytes), "");
  EXPECT_FALSE(fs::exists(Path("saknas")));

  // A write that fails half-way keeps the old file and removes the new one.
  std::string path = Path("ut.se");
  std::ofstream(path, std::ios::binary) << "gammal";
  test::FaultEnv faults(&no_flush_);
  platform::SetCurrentEnv(&faults);
  faults.FailNth(test::IoKind::kWrite, 1, platform::winerr::kDiskFull);
  std::string why = platform::Cp1252ToUtf8(WriteSieFile(path, bytes));
  platform::SetCurrentEnv(&no_flush_);
  EXPECT_EQ(why, "\"" + path + "\" kan inte skrivas (systemfel 112): ingen SIE-fil skriven.");
  EXPECT_EQ(FileText(path), "gammal");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

}  // namespace
}  // namespace kv::invoicing
