#include "core/data/register_ops.h"

#include <string>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/data/record_add.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

constexpr int kCustomerLimit = 1400;
constexpr int kInvoiceLimit = 2000;
constexpr int kKundNrDigits = 8;
constexpr int kDefaultNumberDigits = 4;

// Reads the record `rec` of `fb` into `out` when it lies in the file and is
// in use (B3); otherwise sets 10135 (or keeps the read's failure).
template <class Rec>
bool ReadInUse(engine::FileBlock* fb, int32_t rec, Rec& out) {
  if (!RecordInFile(fb, rec)) {
    if (engine::IsamSucceeded()) engine::IsamSetError(engine::err::kDeleteRecRange);
    return false;
  }
  GetRec(fb, rec, out);
  if (!engine::IsamSucceeded()) return false;
  if (out.DataStatus() != 0) {
    engine::IsamSetError(engine::err::kDeleteRecRange);
    return false;
  }
  return true;
}

// Writes `rec` over record `nr` only when both are in use (B3).
template <class Rec>
bool PutInUse(engine::FileBlock* fb, int32_t nr, const Rec& rec) {
  Rec on_disk;
  if (!ReadInUse(fb, nr, on_disk)) return false;
  if (rec.DataStatus() != 0) {
    engine::IsamSetError(engine::err::kDeleteRecRange);
    return false;
  }
  PutRec(fb, nr, rec);
  return engine::IsamSucceeded();
}

// The selection shared by both files (see KundSelect).
template <class Rec>
void Select(engine::FileBlock* fb, Rec& buffer, int32_t& current, FixtRtnTypes verb,
            std::string_view key, int32_t& rc, bool& exists, bool& file_end) {
  exists = MoveByVerb(fb, kKeyIndex, verb, key, rc, file_end, current);
  file_end = !exists;
  if (exists) {
    GetRec(fb, rc, buffer);
    ConvertLegacyText(buffer);
    exists = engine::IsamSucceeded() && buffer.DataStatus() == 0;
    if (exists) current = rc;
  }
}

// What an invoice contributes to its customer's sums.
struct Contribution {
  int32_t kundrec = 0;
  double totals = 0.0;
  bool betald = false;

  friend bool operator==(const Contribution&, const Contribution&) = default;
};

Contribution Of(const FakturaRec& f) {
  return {f.kundrec(), f.totals(), f.betald()};
}

// Adds (sign +1) or takes away (sign -1) a contribution in its customer's
// record on disk; the customer is left in the working KundRec. Only the sums
// change on disk: the texts stay as stored, so that a name in the old code
// page still matches its key. A customer that does not exist is booked
// nothing and is no failure.
void Post(DataSession& s, const Contribution& c, int sign) {
  if (c.kundrec <= 0) return;
  engine::IsamClearStatus();
  KundRec k;
  if (!ReadInUse(s.kund_file(), c.kundrec, k)) {
    engine::IsamClearStatus();
    return;
  }
  if (c.betald) {
    k.set_kredit(k.kredit() + sign * c.totals);
    k.set_nfakturorb(int16_t(k.nfakturorb() + sign));
  } else {
    k.set_debet(k.debet() + sign * c.totals);
    k.set_nfakturoro(int16_t(k.nfakturoro() + sign));
  }
  PutRec(s.kund_file(), c.kundrec, k);
  s.kund() = k;
  ConvertLegacyText(s.kund());
  s.state().curKund = c.kundrec;
}

// Moves an invoice's booking from what it was to what it becomes (B1).
void Rebook(DataSession& s, const Contribution& before, const Contribution& after) {
  if (before == after) return;
  Post(s, before, -1);
  Post(s, after, +1);
}

// Writes the working FakturaRec over invoice `rec`, its booking moved from
// the record on disk to the one written.
bool WriteInvoice(DataSession& s, int32_t rec) {
  FakturaRec on_disk;
  if (!ReadInUse(s.fakt_file(), rec, on_disk)) return false;
  if (s.faktura().DataStatus() != 0) {
    engine::IsamSetError(engine::err::kDeleteRecRange);
    return false;
  }
  Rebook(s, Of(on_disk), Of(s.faktura()));
  if (!engine::IsamSucceeded()) return false;
  PutRec(s.fakt_file(), rec, s.faktura());
  return engine::IsamSucceeded();
}

// Sets the paid state of the current invoice's record on disk to `paid`,
// moving its booking; the rest of the record on disk stays.
void WritePaidState(DataSession& s, bool paid) {
  int32_t rec = s.state().curFaktura;
  if (rec <= 0 || !s.state().faktOpen) return;
  FakturaRec on_disk;
  if (!ReadInUse(s.fakt_file(), rec, on_disk)) return;
  if (on_disk.betald() == paid) return;
  FakturaRec changed = on_disk;
  changed.set_betald(paid);
  Rebook(s, Of(on_disk), Of(changed));
  if (!engine::IsamSucceeded()) return;
  PutRec(s.fakt_file(), rec, changed);
}

// Sets kundrec 0 in every invoice that names customer k, in every invoice
// file of the current company (B2). The open year's file is used through its
// handle; the other years' files are opened for the while.
void ForgetCustomer(DataSession& s, int32_t k) {
  const int company = s.state().curCompany;
  bool ok = true;
  for (int year = 1; year <= kYears; ++year) {
    engine::FileBlock* fb = nullptr;
    bool own = false;
    if (s.state().faktOpen && year == s.info().bokfval()) {
      fb = s.fakt_file();
    } else {
      std::string path = s.PathOf(FaktFileName(year, company));
      if (!platform::CurrentEnv()->FileExists(engine::NamesOf(path).data)) continue;
      OpenFileBlock(fb, path);
      if (!engine::IsamSucceeded()) {
        ok = false;
        continue;
      }
      own = true;
    }
    const int32_t n = FileLen(fb);
    for (int32_t r = 1; r < n; ++r) {
      FakturaRec f;
      GetRec(fb, r, f);
      if (!engine::IsamSucceeded()) {
        ok = false;
        break;
      }
      if (f.DataStatus() != 0 || f.kundrec() != k) continue;
      f.set_kundrec(0);
      PutRec(fb, r, f);
      if (!engine::IsamSucceeded()) ok = false;
    }
    if (own) CloseFileBlock(fb);
  }
  if (s.faktura().kundrec() == k) s.faktura().set_kundrec(0);
  engine::IsamClearStatus();
  if (!ok) engine::IsamSetError(engine::err::kSystemCall);
}

}  // namespace

engine::FileBlock* OpenRegisterFile(const std::string& name, int32_t record_length, int key_len) {
  engine::FileBlock* fb = nullptr;
  OpenFileBlock(fb, name);
  if (!engine::IsamSucceeded() && !platform::CurrentEnv()->FileExists(engine::NamesOf(name).data)) {
    fb = nullptr;
    engine::KeySpecTable keys{};
    keys[0] = {uint8_t(key_len), 0};
    CreateFileBlock(name, record_length, 1, keys);
    if (engine::IsamSucceeded()) OpenFileBlock(fb, name);
  }
  if (!engine::IsamSucceeded()) return nullptr;
  if (fb->header.record_length != record_length || fb->header.key_count < 1) {
    CloseFileBlock(fb);
    engine::IsamSetError(engine::err::kRecordLength);
    return nullptr;
  }
  return fb;
}

bool RecordInFile(engine::FileBlock* fb, int32_t rec) {
  return rec >= 1 && rec <= FileLen(fb) - 1;
}

int32_t FindKeyRecord(engine::FileBlock* fb, std::string_view key) {
  int32_t rec = 0;
  FindKey(fb, kKeyIndex, rec, key);
  if (!engine::IsamSucceeded()) rec = 0;
  engine::IsamClearStatus();
  return rec;
}

bool MoveByVerb(engine::FileBlock* fb, int key_index, FixtRtnTypes verb, std::string_view key,
                int32_t& rc, bool& file_end, int32_t& current) {
  const int32_t n = FileLen(fb);
  file_end = false;
  engine::IsamClearStatus();
  switch (verb) {
    case FindRtn:
      FindKey(fb, key_index, rc, key);
      break;
    case NextRtn: {
      IsamKeyStr found;
      NextKey(fb, key_index, rc, found);
      file_end = !engine::IsamSucceeded();
      break;
    }
    case SearchRtn: {
      IsamKeyStr probe(key);
      SearchKey(fb, key_index, rc, probe);
      break;
    }
    case ClearRtn:
      ClearKey(fb, key_index);
      rc = 0;
      current = 0;
      break;
    default:
      break;
  }
  file_end = file_end || rc > n - 1 || rc < 0;
  return !file_end && engine::IsamSucceeded() && rc != 0;
}

std::string LimitText(int limit) {
  // The stored text holds å in the OEM code page (0x86).
  return "Maxantalet [" + common::RightInt(limit, 4) + "] uppn\x86tt. Kan ej addera!";
}

void ClearKundRec(DataSession& s) {
  s.kund().Clear();
  s.state().curKund = 0;
}

bool PrepareNewKund(DataSession& s) {
  ClearKundRec(s);
  s.kund().set_KundNr(common::ZeroPadInt(FileLen(s.kund_file()), kKundNrDigits));
  return UsedRecs(s.kund_file()) > kMaxKundInUse;
}

void KundSelect(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t& rc, bool& exists,
                bool& file_end) {
  Select(s.kund_file(), s.kund(), s.state().curKund, verb, key, rc, exists, file_end);
}

void FaktSelect(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t& rc, bool& exists,
                bool& file_end) {
  Select(s.fakt_file(), s.faktura(), s.state().curFaktura, verb, key, rc, exists, file_end);
  if (!exists) return;
  // The invoice's customer comes along; an invoice without one clears the
  // customer buffer rather than showing the customer read before.
  int32_t k = s.faktura().kundrec();
  bool found = false, end = false;
  if (k > 0) KundSelect(s, RcRtn, "", k, found, end);
  if (!found) ClearKundRec(s);
  engine::IsamClearStatus();
}

void KundPut(DataSession& s, int32_t rec) {
  PutInUse(s.kund_file(), rec, s.kund());
  ConvertLegacyText(s.kund());
}

void FaktPut(DataSession& s, int32_t rec) {
  WriteInvoice(s, rec);
  ConvertLegacyText(s.faktura());
}

void KundAdd(DataSession& s, RecordEdit edit, int32_t& rec) {
  engine::FileBlock* fb = s.kund_file();
  if (edit == RecordEdit::kNew) {
    if (UsedRecs(fb) > kMaxKundInUse) {
      engine::IsamSetError(engine::err::kSystemCall);
      rec = 0;
      s.state().curKund = 0;
      common::MsgBox(common::kCodeMessageLine, LimitText(kCustomerLimit));
      return;
    }
    s.kund().set_DataStatus(0);
    if (AddRecordWithKeys(fb, rec, s.kund(), {{kKeyIndex, s.kund().Company()}})) {
      s.state().curKund = rec;
    }
  } else if (PutInUse(fb, rec, s.kund())) {
    AddKey(fb, kKeyIndex, rec, s.kund().Company());
  }
  ConvertLegacyText(s.kund());
}

void FaktAdd(DataSession& s, RecordEdit edit, int32_t& rec) {
  engine::FileBlock* fb = s.fakt_file();
  if (edit == RecordEdit::kNew) {
    if (UsedRecs(fb) > kMaxFakturaInUse) {
      engine::IsamSetError(engine::err::kSystemCall);
      rec = 0;
      s.state().curFaktura = 0;
      common::MsgBox(common::kCodeMessageLine, LimitText(kInvoiceLimit));
      return;
    }
    s.faktura().set_DataStatus(0);
    // Booked once the invoice is stored with its key: an invoice taken back
    // leaves its customer's sums and the invoice counter as they were.
    if (AddRecordWithKeys(fb, rec, s.faktura(), {{kKeyIndex, s.faktura().fnr()}})) {
      s.state().curFaktura = rec;
      BookInvoice(s, true);
    }
  } else if (WriteInvoice(s, rec)) {
    AddKey(fb, kKeyIndex, rec, s.faktura().fnr());
  }
  ConvertLegacyText(s.faktura());
}

void KundDelete(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t rec,
                Removal removal) {
  engine::FileBlock* fb = s.kund_file();
  engine::IsamClearStatus();
  if (verb == FindRtn) {
    FindKey(fb, kKeyIndex, rec, key);
    if (!engine::IsamSucceeded()) rec = 0;
  }
  KundRec on_disk;
  if (!ReadInUse(fb, rec, on_disk)) return;
  s.kund() = on_disk;
  // The key as it was stored, before the read conversion.
  DeleteKey(fb, kKeyIndex, rec, on_disk.Company());
  ConvertLegacyText(s.kund());
  s.state().curKund = rec;
  if (removal == Removal::kKeysOnly) return;
  DeleteRec(fb, rec);
  if (!engine::IsamSucceeded()) return;
  s.state().curKund = 0;
  common::MsgBox(common::kCodeMessageLine, "Kunden \"" + s.kund().Company() + "\", raderad...");
  ForgetCustomer(s, rec);
}

void FaktDelete(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t rec,
                Removal removal) {
  engine::FileBlock* fb = s.fakt_file();
  engine::IsamClearStatus();
  if (verb == FindRtn) {
    FindKey(fb, kKeyIndex, rec, key);
    if (!engine::IsamSucceeded()) rec = 0;
  }
  FakturaRec on_disk;
  if (!ReadInUse(fb, rec, on_disk)) return;
  s.faktura() = on_disk;
  DeleteKey(fb, kKeyIndex, rec, on_disk.fnr());
  ConvertLegacyText(s.faktura());
  s.state().curFaktura = rec;
  if (removal == Removal::kKeysOnly) return;
  DeleteRec(fb, rec);
  if (!engine::IsamSucceeded()) return;
  s.state().curFaktura = 0;
  common::MsgBox(common::kCodeMessageLine, "Fakturan \"" + s.faktura().fnr() + "\", raderad...");
  Post(s, Of(on_disk), -1);
}

namespace {

// The invoice number that counter value `n` gives under the company's mask.
std::string MaskedNumber(const std::string& mask, int64_t n) {
  const std::string upper = common::UpCaseText(mask);
  const size_t p = upper.find('X');
  size_t w = kDefaultNumberDigits;
  if (p != std::string::npos) {
    w = 0;
    while (p + w < upper.size() && upper[p + w] == 'X') ++w;
  }
  const std::string t = common::ZeroPadInt(n, int(w));
  if (p == std::string::npos) return t;
  // A number longer than the run of X keeps its leading digits.
  std::string number = mask;
  number.replace(p, w, t.substr(0, w));
  return number;
}

// True when an invoice of the open invoice file has the number `fnr`.
bool NumberStands(DataSession& s, const std::string& fnr) {
  if (!s.state().faktOpen) return false;
  int32_t rec = 0;
  FindKey(s.fakt_file(), kKeyIndex, rec, fnr);
  const bool found = engine::IsamSucceeded();
  engine::IsamClearStatus();
  return found;
}

}  // namespace

std::string NoFreeInvoiceNumberText(const std::string& mask) {
  return "Inget ledigt fakturanummer: alla nummer som masken \"" + mask +
         "\" ger finns redan. Ändra fakturanummermasken i företagets uppgifter.";
}

bool NewFakturaRec(DataSession& s) {
  InfoRec& info = s.info();
  const std::string mask = info.fmask();
  // The counter moves on past numbers that stand already (an invoice added
  // by hand, or one the counter never counted), so that no number is given
  // twice. A file holds at most kMaxFakturaInUse + 1 invoices, so among that
  // many + 1 numbers one is free unless the mask's run of X is used up.
  int64_t n = int64_t(info.fnr()) + 1;
  std::string number = MaskedNumber(mask, n);
  bool free_number = true;
  for (int tries = 0; NumberStands(s, number); ++tries) {
    if (tries > kMaxFakturaInUse + 1 || n >= INT16_MAX) {
      free_number = false;
      number = MaskedNumber(mask, int64_t(info.fnr()) + 1);
      break;
    }
    number = MaskedNumber(mask, ++n);
  }
  if (free_number && n > int64_t(info.fnr()) + 1) info.set_fnr(int16_t(n - 1));

  FakturaRec& f = s.faktura();
  f.Clear();
  f.set_fnr(number);
  f.set_tDatum(common::NowText(common::kNowDate));
  f.set_fDatum(common::AddDays(f.tDatum(), info.betvillkor()));
  f.set_frakt(info.frakt());
  s.state().curFaktura = 0;
  return free_number;
}

bool PrepareNewFaktura(DataSession& s) {
  if (!NewFakturaRec(s)) {
    common::InfoBox(platform::Utf8ToCp1252(
        NoFreeInvoiceNumberText(platform::Cp1252ToUtf8(std::string(s.info().fmask())))));
    return true;
  }
  return UsedRecs(s.fakt_file()) > kMaxFakturaInUse;
}

void BookInvoice(DataSession& s, bool count_number) {
  Post(s, Of(s.faktura()), +1);
  if (count_number) s.info().set_fnr(int16_t(s.info().fnr() + 1));
}

void UnbookInvoice(DataSession& s) {
  Post(s, Of(s.faktura()), -1);
}

void SetInvoicePaid(DataSession& s, bool paid) {
  if (s.faktura().betald() == paid) return;
  s.faktura().set_betald(paid);
  WritePaidState(s, paid);
}

void UndoInvoicePaid(DataSession& s) {
  WritePaidState(s, s.faktura().betald());
}

void DeleteKundFakturor(DataSession& s, int32_t k) {
  if (k < 1) return;
  int32_t rc = 0;
  bool exists = false, file_end = false;
  FaktSelect(s, ClearRtn, "", rc, exists, file_end);
  if (!engine::IsamSucceeded()) return;
  do {
    FaktSelect(s, NextRtn, "", rc, exists, file_end);
    if (exists && s.faktura().kundrec() == k) FaktDelete(s, RcRtn, "", rc, Removal::kKeysAndRecord);
  } while (!file_end);
}

}  // namespace kv::data
