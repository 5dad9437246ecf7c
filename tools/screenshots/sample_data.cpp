#include "sample_data.h"

#include <string_view>

#include "core/common/date_text.h"
#include "core/data/company_files.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/platform/codepage.h"

namespace kv::screenshots {

namespace {

// Texts as the files hold them.
std::string W(std::string_view utf8) {
  return platform::Utf8ToCp1252(utf8);
}

data::TAdress Address(std::string_view line1, std::string_view line2, std::string_view line3 = {}) {
  data::TAdress a;
  a.set_line(1, W(line1));
  a.set_line(2, W(line2));
  a.set_line(3, W(line3));
  return a;
}

struct Customer {
  const char* name;
  const char* contact;
  const char* street;
  const char* town;
  const char* plusgiro;
  const char* bankgiro;
  const char* vat_number;
};

constexpr Customer kCustomers[] = {
    {"Ängby Sportklubb", "Örjan Lind", "Box 123", "162 02  Vällingby", "48 31 07-2", "", ""},
    {"Öresunds Bygg AB", "Åsa Nyström", "Hamngatan 4", "211 22  Malmö", "", "5412-8870",
     "SE556123456701"},
    {"Café Älvkanten", "Märta Sjöö", "Strandvägen 8", "652 24  Karlstad", "", "", ""},
    {"Sjöbergs Måleri HB", "Göran Sjöberg", "Björkvägen 17", "791 31  Falun", "", "",
     "SE969712345601"},
    {"Åre Skidskola", "Lisa Åberg", "Torget 1", "837 52  Åre", "12 45 67-8", "", ""},
    {"Lindqvist, Björn", "", "Östra Långgatan 9", "451 30  Uddevalla", "", "", ""},
};

struct Item {
  const char* text;
  int16_t quantity;
  double price;
};

struct Invoice {
  int customer;  // index into kCustomers
  const char* date;
  bool paid;
  const char* freight;
  std::vector<Item> items;
};

const std::vector<Invoice>& Invoices() {
  static const std::vector<Invoice> invoices = {
      {0,
       "2024-02-05",
       true,
       "80.00",
       {{"Cykelservice, stor", 4, 895.00},
        {"Däck 28 tum", 8, 349.00},
        {"Slang 28 tum", 8, 79.50},
        {"Klubbtröja, storlek M", 12, 429.00}}},
      {1,
       "2024-02-19",
       false,
       "0",
       {{"Arbetscykel, lastcykel", 2, 14900.00}, {"Lås, bygel", 2, 595.00}}},
      {2,
       "2024-03-04",
       true,
       "80.00",
       {{"Cykelkorg, fläta", 1, 449.00}, {"Ringklocka mässing", 1, 129.00}}},
      {3,
       "2024-03-22",
       false,
       "80.00",
       {{"Hjälm, vuxen", 3, 799.00}, {"Reflexväst", 6, 89.00}, {"Pedaler, plattform", 1, 349.00}}},
      {4, "2024-04-08", false, "0", {{"Skidservice, slipning och vallning", 14, 395.00}}},
      {0,
       "2024-04-15",
       false,
       "80.00",
       {{"Kedja 11-delad", 5, 389.00}, {"Bromsbelägg, par", 10, 149.00}}},
  };
  return invoices;
}

int32_t AddCustomer(data::DataSession& s, const Customer& c) {
  data::PrepareNewKund(s);
  data::KundRec& k = s.kund();
  k.set_Company(W(c.name));
  k.set_referens(W(c.contact));
  k.set_adress(Address(c.street, c.town));
  k.set_egetPg(c.plusgiro);
  k.set_egetBG(c.bankgiro);
  k.set_momsreg(c.vat_number);
  int32_t rec = 0;
  data::KundAdd(s, data::RecordEdit::kNew, rec);
  return engine::IsamSucceeded() ? rec : 0;
}

// An invoice entered as the invoice dialog enters one: its lines typed one by
// one, the sums recalculated, then stored on OK.
bool AddInvoice(data::DataSession& s, const Invoice& inv, int32_t kundrec) {
  data::PrepareNewFaktura(s);
  data::FakturaRec& f = s.faktura();
  f.set_tDatum(inv.date);
  f.set_fDatum(common::AddDays(inv.date, s.info().betvillkor()));
  f.set_kundrec(kundrec);
  invoicing::InvoiceFields fields = invoicing::FieldsOfInvoice(f, s.info());
  fields.frakt = inv.freight;
  fields.betald = inv.paid;
  int row = 1;
  for (const Item& item : inv.items) {
    data::FakturaSumRec line;
    line.set_txt(W(item.text));
    line.set_nn(item.quantity);
    line.set_aprice(item.price);
    f.set_fsum(row, line);
    invoicing::RecalcInvoice(f, s.info(), row, fields);
    ++row;
  }
  invoicing::StoreInvoice(f, s.info(), fields);
  int32_t rec = 0;
  data::FaktAdd(s, data::RecordEdit::kNew, rec);
  return engine::IsamSucceeded();
}

// A new company in the information file with its customer file and the
// invoice file of `year`; `adjust` fills its record.
template <typename Fn>
bool AddCompany(data::DataSession& s, int16_t year, Fn adjust) {
  s.OpenCompany(true, 0);
  adjust(s.info());
  int32_t nr = 0;
  s.InfoAddPut(true, nr);
  if (nr == 0) return false;
  s.CreateKundFile();
  s.info().set_bokfval(year);
  s.OpenFaktFile(true);
  return s.state().faktOpen;
}

}  // namespace

bool MakeSampleCompanies(framework::SettingsStore& store) {
  store.Start(framework::kKundApp, true);
  data::PlainCompanySettings settings;
  settings.dir = settings.saved_dir = store.default_data_dir();
  bool ok = false;
  {
    data::DataSession s(settings);
    s.set_prepare_new_invoice([](data::DataSession& d) { data::NewFakturaRec(d); });
    s.DataInit();
    if (s.engine_started()) {
      s.OpenInfoBase();
      s.CreateInfoBase();
      ok = AddCompany(s, kSampleYear, [](data::InfoRec& info) {
        info.set_Company(W("Bergs Cykel & Sport AB"));
        info.set_adress(Address("Åkervägen 12", "732 30  Arboga"));
        info.set_EgetPG("12 34 56-7");
        info.set_EgetBG("5050-1055");
        info.set_momsreg("SE556677889901");
        info.set_fmask("2024-XXXX");
        info.set_swish("123 456 78 90");
      });
      std::vector<int32_t> customers;
      for (const Customer& c : kCustomers) {
        customers.push_back(AddCustomer(s, c));
        ok = ok && customers.back() != 0;
      }
      for (const Invoice& inv : Invoices())
        ok = ok && AddInvoice(s, inv, customers[size_t(inv.customer)]);
      ok = ok && AddCompany(s, 1, [](data::InfoRec& info) {
             info.set_Company(W("Tennisklubben Smash"));
             info.set_adress(Address("Bollgatan 3", "722 14  Västerås"));
             info.set_EgetPG("90 12 34-5");
           });
      ok = ok &&
           AddCustomer(s, {"Östlund, Karin", "", "Ekgatan 2", "722 15  Västerås", "", "", ""}) != 0;
      s.CloseCompany();
      s.CloseInfoBase();
      s.DataExit();
    }
  }
  store.konfig().set_saved_company(framework::kKundApp, kSampleCompany);
  store.Exit();
  return ok;
}

bool AddSampleLabels(framework::EtikettStore& labels) {
  constexpr const char* kTexts[] = {
      "Åsa Öberg\r\nÄngsvägen 3\r\n123 45  Storby",
      "Ängby Sportklubb\r\nBox 123\r\n162 02  Vällingby",
      "Göran Sjöberg\r\nBjörkvägen 17\r\n791 31  Falun",
      "Välkommen till vårmötet!\r\nLördag 20 april kl. 10",
  };
  bool ok = true;
  for (const char* text : kTexts) {
    labels.CheckBeforeAdding();
    labels.buffer().set_Etk(W(text));
    int32_t rec = 0;
    labels.AddRecSelect(data::RecordEdit::kNew, rec);
    ok = ok && engine::IsamSucceeded();
  }
  return ok;
}

std::vector<int32_t> AddSampleGiroForms(framework::giro::GiroStore& giro,
                                        framework::giro::Tgirotyp kind) {
  using framework::giro::GiroFormFields;
  using framework::giro::Tgirotyp;
  // Each form as its kind's dialog stores it.
  struct Form {
    Tgirotyp kind;
    GiroFormFields fields;
  };
  const std::vector<Form> forms = {
      {Tgirotyp::plusgiro,
       {.gtxt = W("Medlemsavgift 2024\r\nTack för ditt stöd!"),
        .gadrtxt = W("Åsa Öberg\r\nÄngsvägen 3\r\n123 45  Storby"),
        .TillG = "90 12 34-5",
        .Mottagare = "Tennisklubben Smash",
        .Lnr = "1",
        .EgetKonto = "12 34 56-7",
        .Referens = "",
        .amount = 1250}},
      {Tgirotyp::postgiro,
       {.gtxt = W("Träningsavgift vår"),
        .gadrtxt = W("Göran Sjöberg\r\nBjörkvägen 17\r\n791 31  Falun"),
        .TillG = "48 31 07-2",
        .Mottagare = W("Ängby Sportklubb"),
        .Lnr = "",
        .EgetKonto = "12 34 56-7",
        .Referens = "Lag 7",
        .amount = 450}},
      {Tgirotyp::bankgiro,
       {.gtxt = "Faktura 2024-0002",
        .gadrtxt = W("Bergs Cykel & Sport AB\r\nÅkervägen 12\r\n732 30  Arboga"),
        .TillG = "5412-8870",
        .Mottagare = W("Öresunds Bygg AB"),
        .Lnr = "",
        .EgetKonto = "5050-1055",
        .Referens = "",
        .amount = 29800}},
  };
  // Plusgiro and postgiro forms share a file; bankgiro forms have their own.
  const char letter = framework::giro::GiroFileLetter(kind);
  std::vector<int32_t> recs;
  for (const Form& form : forms) {
    if (framework::giro::GiroFileLetter(form.kind) != letter) continue;
    giro.CheckBeforeAdding();
    framework::giro::StoreFields(form.fields, form.kind, &giro.buffer());
    int32_t rec = 0;
    giro.AddRecSelect(data::RecordEdit::kNew, rec);
    if (engine::IsamSucceeded()) recs.push_back(rec);
  }
  return recs;
}

}  // namespace kv::screenshots
