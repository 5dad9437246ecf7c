#include "core/giro/giro_record.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/common/messages.h"

namespace kv::framework::giro {

char GiroFileLetter(Tgirotyp kind) {
  return kind < Tgirotyp::bankgiro ? 'P' : 'B';
}

std::string GiroFileName(Tgirotyp kind) {
  return std::string("giro") + GiroFileLetter(kind);
}

std::string TGiroRec::GetZText(size_t at, size_t limit) const {
  const char* p = reinterpret_cast<const char*>(data() + at);
  size_t n = 0;
  while (n < limit && p[n] != 0) ++n;
  return std::string(p, n);
}

void TGiroRec::SetZText(size_t at, size_t size, size_t limit, std::string_view t) {
  size_t n = std::min(t.size(), limit);
  std::memset(data() + at, 0, size);
  if (n) std::memcpy(data() + at, t.data(), n);
}

std::string MakeGiroKey(std::string_view mottagare, std::string_view lnr) {
  std::string key(mottagare.substr(0, kFieldLimit));
  if (!lnr.empty()) key += "_" + std::string(lnr);
  if (key.size() > size_t(kGiroKeyLength)) key.resize(kGiroKeyLength);
  return key;
}

std::string GiroKey(const TGiroRec& rec) {
  return MakeGiroKey(rec.Mottagare(), rec.Lnr());
}

std::string GiroDisplayLine(const TGiroRec& rec) {
  std::string line = rec.TillG();
  if (line.size() < 16) line.append(16 - line.size(), '.');
  line += ' ';
  line += rec.Mottagare();
  std::string lnr = rec.Lnr();
  if (!lnr.empty()) line += "_" + lnr;
  return line;
}

int32_t GiroAmountMax(Tgirotyp kind) {
  return kind == Tgirotyp::postgiro ? 9999 : 999999;
}

GiroFormFields FieldsFromRecord(const TGiroRec& rec, Tgirotyp kind) {
  GiroFormFields f;
  f.gtxt = rec.gtxt();
  f.gadrtxt = rec.gadrtxt();
  f.TillG = rec.TillG();
  f.Mottagare = rec.Mottagare();
  f.Lnr = rec.Lnr();
  f.EgetKonto = rec.EgetKonto();
  f.Referens = rec.Referens();
  // The amount field shows the stored number; anything else shows 0.
  std::string a = rec.AttBetala();
  size_t b = a.find_first_not_of(' ');
  size_t e = a.find_last_not_of(' ');
  int64_t v = 0;
  if (b != std::string::npos) {
    const char* first = a.data() + b;
    const char* last = a.data() + e + 1;
    auto [p, ec] = std::from_chars(first, last, v);
    if (ec == std::errc::result_out_of_range && p == last && *first != '-')
      v = GiroAmountMax(kind);
    else if (ec != std::errc() || p != last)
      v = 0;
  }
  f.amount = int32_t(std::clamp<int64_t>(v, 0, GiroAmountMax(kind)));
  return f;
}

void StoreFields(const GiroFormFields& f, Tgirotyp kind, TGiroRec* rec) {
  rec->set_gtxt(f.gtxt);
  rec->set_gadrtxt(f.gadrtxt);
  rec->set_TillG(f.TillG);
  rec->set_Mottagare(f.Mottagare);
  rec->set_Lnr(f.Lnr);
  rec->set_EgetKonto(f.EgetKonto);
  if (kind == Tgirotyp::postgiro) rec->set_Referens(f.Referens);
  int32_t amount = std::clamp(f.amount, 0, GiroAmountMax(kind));
  if (amount == 0 && kind != Tgirotyp::bankgiro) {
    rec->set_AttBetala("");
  } else {
    rec->set_AttBetala(std::to_string(amount));
  }
}

std::string FieldsKey(const GiroFormFields& f) {
  // A form without a recipient is stored as "XXX", so that is the key it
  // must not share.
  std::string_view name = std::string_view(f.Mottagare).substr(0, kFieldLimit);
  return MakeGiroKey(name.empty() ? kNoRecipient : name,
                     std::string_view(f.Lnr).substr(0, kLnrLimit));
}

GiroCheckResult CheckGiroFields(const GiroFormFields& f, bool key_taken) {
  GiroCheckResult r;
  r.key = FieldsKey(f);
  if (key_taken) {
    r.outcome = GiroCheck::kKeyExists;
    r.status_text =
        "Mottagare och littera finns redan registrerad. \"" + r.key + "\" M\xE5ste vara unik.";
    return r;
  }
  std::string_view till = std::string_view(f.TillG).substr(0, kFieldLimit);
  std::string_view eget = std::string_view(f.EgetKonto).substr(0, kFieldLimit);
  // The text names the field whose number is wrong, by the dialog's caption.
  if (!till.empty() && !common::LuhnValid(till)) {
    r.outcome = GiroCheck::kBadNumber;
    r.bad_field = GiroNumberField::kTillG;
    r.status_text = "fel p\xE5 gironummer i \"till gironummer\"";
  } else if (!eget.empty() && !common::LuhnValid(eget)) {
    r.outcome = GiroCheck::kBadNumber;
    r.bad_field = GiroNumberField::kEgetKonto;
    r.status_text = "fel p\xE5 gironummer i \"eget konto\"";
  }
  return r;
}

}  // namespace kv::framework::giro
