#include "core/printing/customer_lists.h"

#include "core/common/date_text.h"
#include "core/data/register_ops.h"
#include "core/settings/settings_store.h"

namespace kv::printing {

namespace {

constexpr char kCrLf[] = "\r\n";

// Loads picked customer `rec` into the working customer record; false when
// it is not a customer in use.
bool LoadCustomer(data::DataSession& s, int32_t rec) {
  if (!s.state().kundOpen || rec <= 0) return false;
  bool exists = false, file_end = false;
  data::KundSelect(s, data::RcRtn, "", rec, exists, file_end);
  return exists;
}

}  // namespace

std::string CustomerLabelHeader(std::string_view company, bool all) {
  std::string t = "KundAdresser. ..";
  if (!all) t += " Urval.";
  t += kCrLf;
  t += company;
  t += kCrLf;
  t += common::NowText(common::kNowDate);
  t += kCrLf;
  t += common::FillText('=', 10);
  return t;
}

std::string CustomerLabelText(const data::KundRec& k) {
  const data::TAdress a = k.adress();
  std::string t = k.Company() + kCrLf + a.line(1) + kCrLf + a.line(2) + kCrLf + a.line(3);
  if (t.size() > kMaxLabelText) t.resize(kMaxLabelText);
  return t;
}

std::string CustomerLabelTrailer(int32_t printed, int32_t picked, bool all) {
  std::string t = "Utskrivna etiketter:" + common::RightInt(printed, 3) + " [" +
                  common::RightInt(picked, 3) + "]" + kCrLf;
  if (!all) t += "Urval.";
  t += kCrLf;
  return t;
}

int32_t PrintCustomerLabels(data::DataSession& s, LabelSheet& sheet,
                            const std::vector<int32_t>& picked, bool all, void* owner) {
  int32_t i = 0;
  if (sheet.labelinit("kundadresser", owner)) {
    const LabelDrawer drawer = sheet.TextDrawer();
    std::string text = CustomerLabelHeader(s.info().Company(), all);
    sheet.printlabel(drawer, &text, "", 0);
    data::ClearKundRec(s);
    for (int32_t rec : picked) {
      if (sheet.engine().praborted()) break;
      if (!LoadCustomer(s, rec)) continue;
      ++i;
      text = CustomerLabelText(s.kund());
      sheet.printlabel(drawer, &text, "", 0);
    }
    text = CustomerLabelTrailer(i, static_cast<int32_t>(picked.size()), all);
    sheet.printlabel(drawer, &text, "", 0);
  }
  sheet.labelexit();
  return i;
}

namespace {

// Texts at their character columns, with at least a blank between columns.
void At(PrintEngine& e, int32_t column, std::string_view text) {
  e.prwritecol(column, text);
}

// A number right-aligned so that it ends where character column `end`
// begins, its sign next to its digits.
void EndingAt(PrintEngine& e, int32_t end, std::string_view text) {
  e.prwriteendx(e.colx(end), text);
}

}  // namespace

void PrintCustomerListHeader(PrintEngine& e) {
  e.pushfont('S');
  e.ensurespace("", 4);
  At(e, 1, "F\xF6retag");
  At(e, 31, "kontaktperson");
  e.prwriteln("");
  At(e, 1, "adr");
  At(e, 23, "adr");
  At(e, 46, "adr");
  At(e, 69, "adr");
  e.prwriteln("");
  At(e, 1, "kundnr..");
  At(e, 9, "postgiro");
  At(e, 24, "bankgiro");
  EndingAt(e, 43, "obet");
  EndingAt(e, 48, "bet.");
  EndingAt(e, 57, "debet.");
  EndingAt(e, 66, "kredit.");
  e.prwriteln("");
  e.printrule();
  e.prwriteln("");
  e.popfont();
}

void PrintCustomerEntry(PrintEngine& e, const data::KundRec& k) {
  e.pushfont('S');
  e.ensurespace("", 3);
  At(e, 1, k.Company());
  At(e, 31, k.referens());
  e.prwriteln("");
  const data::TAdress a = k.adress();
  At(e, 1, a.line(1));
  At(e, 23, a.line(2));
  At(e, 46, a.line(3));
  At(e, 69, a.line(4));
  e.prwriteln("");
  At(e, 1, k.KundNr());
  At(e, 9, k.egetPg());
  At(e, 24, k.egetBG());
  e.prwritefitcols(39, 43, common::RightInt(k.nfakturoro(), 0));
  e.prwritefitcols(44, 48, common::RightInt(k.nfakturorb(), 0));
  e.prwritefitcols(49, 57, common::FormatAmount(k.debet(), 0));
  e.prwritefitcols(58, 66, common::FormatAmount(k.kredit(), 0));
  e.prwriteln("");
  e.printrule();
  e.popfont();
}

int32_t PrintCustomerList(data::DataSession& s, PrintEngine& e,
                          const framework::SkrivarProfil& profile,
                          const std::vector<int32_t>& picked, void* owner) {
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(picked.size());
  if (e.printerinit("kundrapport", profile, owner)) {
    e.showstatus1("kundrapport");
    e.printtitle("Kundrapport. \"" + s.info().Company() + "\"");
    e.printrule();
    PrintCustomerListHeader(e);
    data::ClearKundRec(s);
    for (int32_t rec : picked) {
      if (e.praborted()) break;
      if (!LoadCustomer(s, rec)) continue;
      ++i;
      e.showprogress(i, n);
      e.showstatus2("\"" + s.kund().Company() + "\"");
      PrintCustomerEntry(e, s.kund());
    }
    e.ensurespace("", 1);
    e.prwriteln("Antal utskrivna kunder:" + common::RightInt(i, 3));
    e.printpictures();
  }
  e.printerexit(0);
  return i;
}

int32_t PrintCustomerLabels(data::DataSession& s, const std::vector<int32_t>& picked, bool all,
                            void* owner) {
  return PrintCustomerLabels(s, Labels(), picked, all, owner);
}

int32_t PrintCustomerList(data::DataSession& s, const std::vector<int32_t>& picked, void* owner) {
  return PrintCustomerList(s, Printer(), framework::Settings().utskrift().profil(), picked, owner);
}

}  // namespace kv::printing
