#include "core/data/records.h"

#include "core/platform/codepage.h"

namespace kv::data {
namespace {

constexpr size_t kFsumOffset = 43;
constexpr size_t kKundAdress = 44;
constexpr size_t kInfoAdress = 1093;
constexpr size_t kBackupPath = 38;

// The bytes that only the OEM code pages use for Swedish and neighbouring
// letters: ü é ä å Ä Å É æ Æ ö Ö Ü.
bool HasOemLetter(std::string_view text) {
  for (char c : text) {
    switch (uint8_t(c)) {
      case 0x81:
      case 0x82:
      case 0x84:
      case 0x86:
      case 0x8E:
      case 0x8F:
      case 0x90:
      case 0x91:
      case 0x92:
      case 0x94:
      case 0x99:
      case 0x9A:
        return true;
      default:
        break;
    }
  }
  return false;
}

// Converts one text field through a getter and a setter, writing back only
// a text that changed, so that a field of ANSI text stays byte for byte.
// True when it was written back.
template <typename Rec, typename Get, typename Set>
bool ConvertField(Rec& rec, Get get, Set set) {
  std::string text = (rec.*get)();
  if (!HasOemLetter(text)) return false;
  std::string converted = platform::OemToAnsi(text);
  if (converted == text) return false;
  (rec.*set)(converted);
  return true;
}

void ConvertAddress(TAdress& a) {
  for (int k = 1; k <= 4; ++k) {  // line 5 is never converted
    std::string text = a.line(k);
    std::string converted = LegacyTextToAnsi(text);
    if (converted != text) a.set_line(k, converted);
  }
}

}  // namespace

std::string TAdress::line(int k) const {
  if (k < 1 || k > kLines) return {};
  return GetText(size_t(k - 1) * (kLineCapacity + 1), kLineCapacity);
}

void TAdress::set_line(int k, std::string_view text) {
  if (k < 1 || k > kLines) return;
  SetText(size_t(k - 1) * (kLineCapacity + 1), kLineCapacity, text);
}

TAdress KundRec::adress() const {
  TAdress a;
  GetBlock(kKundAdress, TAdress::kSize, a.data());
  return a;
}

FakturaSumRec FakturaRec::fsum(int k) const {
  FakturaSumRec line;
  if (k >= 0 && k < kSlots) {
    GetBlock(kFsumOffset + size_t(k) * FakturaSumRec::kSize, FakturaSumRec::kSize, line.data());
  }
  return line;
}

void FakturaRec::set_fsum(int k, const FakturaSumRec& line) {
  if (k < 0 || k >= kSlots) return;
  SetBlock(kFsumOffset + size_t(k) * FakturaSumRec::kSize, FakturaSumRec::kSize, line.data());
}

InfoRec InfoRec::New() {
  InfoRec rec;
  rec.set_fmask("FKT93-XXXX");
  rec.set_momsp(25.0);
  rec.set_betvillkor(30);
  rec.set_frnta(16);
  rec.set_frakt(80);
  rec.set_fcopies(2);
  rec.set_fskatt(true);
  return rec;
}

TAdress InfoRec::adress() const {
  TAdress a;
  GetBlock(kInfoAdress, TAdress::kSize, a.data());
  return a;
}

std::string InfoRec::BackupPath1() const {
  const char* p = reinterpret_cast<const char*>(data() + kBackupPath);
  size_t n = 0;
  while (n < kPathCapacity && p[n] != '\0') ++n;
  return std::string(p, n);
}

void InfoRec::set_BackupPath1(std::string_view path) {
  path = path.substr(0, std::min(path.find('\0'), kPathCapacity));
  SetBlock(kBackupPath, path.size(), reinterpret_cast<const uint8_t*>(path.data()));
  data()[kBackupPath + path.size()] = 0;
}

std::string LegacyTextToAnsi(std::string_view text) {
  if (!HasOemLetter(text)) return std::string(text);
  return platform::OemToAnsi(text);
}

void ConvertLegacyText(KundRec& rec) {
  ConvertField(rec, &KundRec::KundNr, &KundRec::set_KundNr);
  ConvertField(rec, &KundRec::Company, &KundRec::set_Company);
  TAdress a = rec.adress();
  ConvertAddress(a);
  rec.set_adress(a);
  ConvertField(rec, &KundRec::egetPg, &KundRec::set_egetPg);
  ConvertField(rec, &KundRec::egetBG, &KundRec::set_egetBG);
  ConvertField(rec, &KundRec::momsreg, &KundRec::set_momsreg);
  ConvertField(rec, &KundRec::referens, &KundRec::set_referens);
}

void ConvertLegacyText(FakturaRec& rec) {
  ConvertField(rec, &FakturaRec::fnr, &FakturaRec::set_fnr);
  ConvertField(rec, &FakturaRec::tDatum, &FakturaRec::set_tDatum);
  ConvertField(rec, &FakturaRec::fDatum, &FakturaRec::set_fDatum);
  for (int k = 0; k < FakturaRec::kSlots; ++k) {
    FakturaSumRec line = rec.fsum(k);
    if (ConvertField(line, &FakturaSumRec::txt, &FakturaSumRec::set_txt)) rec.set_fsum(k, line);
  }
}

void ConvertLegacyText(InfoRec& rec) {
  ConvertField(rec, &InfoRec::Lnr, &InfoRec::set_Lnr);
  ConvertField(rec, &InfoRec::Company, &InfoRec::set_Company);
  ConvertField(rec, &InfoRec::EgetPG, &InfoRec::set_EgetPG);
  ConvertField(rec, &InfoRec::EgetBG, &InfoRec::set_EgetBG);
  TAdress a = rec.adress();
  ConvertAddress(a);
  rec.set_adress(a);
  ConvertField(rec, &InfoRec::fmask, &InfoRec::set_fmask);
  ConvertField(rec, &InfoRec::momsreg, &InfoRec::set_momsreg);
}

}  // namespace kv::data
