#include "core/data/register_ops.h"

#include <string>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/customer_invoices.h"
#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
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

// PutRec of `rec` over record `nr`, described in the open operation first.
template <class Rec>
bool LoggedPut(engine::FileBlock* fb, int32_t nr, const Rec& rec) {
  if (!LogRecordChange(fb, nr)) return false;
  PutRec(fb, nr, rec);
  return engine::IsamSucceeded();
}

// DeleteRec of record `nr`, described in the open operation first.
bool LoggedDeleteRec(engine::FileBlock* fb, int32_t nr) {
  if (!LogRecordChange(fb, nr)) return false;
  DeleteRec(fb, nr);
  return engine::IsamSucceeded();
}

// AddKey / DeleteKey of the register key, described in the open operation
// first.
bool LoggedAddKey(engine::FileBlock* fb, int32_t nr, std::string_view key) {
  if (!LogKeyAdd(fb, kKeyIndex, nr, key)) return false;
  AddKey(fb, kKeyIndex, nr, key);
  return engine::IsamSucceeded();
}

bool LoggedDeleteKey(engine::FileBlock* fb, int32_t nr, std::string_view key) {
  if (!LogKeyDelete(fb, kKeyIndex, nr, key)) return false;
  DeleteKey(fb, kKeyIndex, nr, key);
  return engine::IsamSucceeded();
}

// The register key of record `nr` becomes `key`: the entry of the name on
// disk `old_key` goes (when an edit's removal before the dialog did not take
// it), the entry of `key` comes (when it is not there yet).
bool SetRecordKey(engine::FileBlock* fb, int32_t nr, std::string_view old_key,
                  std::string_view key) {
  if (old_key != key && KeyPointsTo(fb, kKeyIndex, old_key, nr) &&
      !LoggedDeleteKey(fb, nr, old_key)) {
    return false;
  }
  return KeyPointsTo(fb, kKeyIndex, key, nr) || LoggedAddKey(fb, nr, key);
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
  return LoggedPut(fb, nr, rec);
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
// page still matches its key. A customer that does not exist (outside the
// file or deleted) is booked nothing and is no failure; a failed read or
// write is, and is left in the engine status.
bool Post(DataSession& s, const Contribution& c, int sign) {
  if (c.kundrec <= 0) return true;
  KundRec k;
  if (!RecordInFile(s.kund_file(), c.kundrec)) return engine::IsamSucceeded();
  GetRec(s.kund_file(), c.kundrec, k);
  if (!engine::IsamSucceeded()) return false;
  if (k.DataStatus() != 0) return true;
  if (c.betald) {
    k.set_kredit(k.kredit() + sign * c.totals);
    k.set_nfakturorb(int16_t(k.nfakturorb() + sign));
  } else {
    k.set_debet(k.debet() + sign * c.totals);
    k.set_nfakturoro(int16_t(k.nfakturoro() + sign));
  }
  if (!LoggedPut(s.kund_file(), c.kundrec, k)) return false;
  s.kund() = k;
  ConvertLegacyText(s.kund());
  s.state().curKund = c.kundrec;
  return true;
}

// Moves an invoice's booking from what it was to what it becomes (B1); stops
// at the first failure, which stays in the engine status.
bool Rebook(DataSession& s, const Contribution& before, const Contribution& after) {
  if (before == after) return true;
  return Post(s, before, -1) && Post(s, after, +1);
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
  return Rebook(s, Of(on_disk), Of(s.faktura())) && LoggedPut(s.fakt_file(), rec, s.faktura());
}

// Sets the paid state of the current invoice's record on disk to `paid`,
// moving its booking; the rest of the record on disk stays. One operation.
void WritePaidState(DataSession& s, bool paid) {
  int32_t rec = s.state().curFaktura;
  if (rec <= 0 || !s.state().faktOpen) return;
  FakturaRec on_disk;
  if (!ReadInUse(s.fakt_file(), rec, on_disk)) return;
  if (on_disk.betald() == paid) return;
  FakturaRec changed = on_disk;
  changed.set_betald(paid);
  OperationBatch op(s);
  if (Rebook(s, Of(on_disk), Of(changed)) && LoggedPut(s.fakt_file(), rec, changed)) {
    (void)op.Commit();  // a failure is in the engine status
  }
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
  {
    OperationBatch op(s);
    if (PutInUse(s.kund_file(), rec, s.kund())) (void)op.Commit();  // outcome in the status
  }
  ConvertLegacyText(s.kund());
}

void FaktPut(DataSession& s, int32_t rec) {
  {
    OperationBatch op(s);
    if (WriteInvoice(s, rec)) (void)op.Commit();  // outcome in the status
  }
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
    OperationBatch op(s);
    if (AddRecordWithKeys(fb, rec, s.kund(), {{kKeyIndex, s.kund().Company()}}) && op.Commit()) {
      s.state().curKund = rec;
    } else {
      rec = 0;
    }
  } else {
    bool ok = false;
    {
      OperationBatch op(s);
      KundRec on_disk;
      ok = ReadInUse(fb, rec, on_disk) && PutInUse(fb, rec, s.kund()) &&
           SetRecordKey(fb, rec, on_disk.Company(), s.kund().Company()) && op.Commit();
    }
    // Ends the edit that removed the key: kept when stored, else undone, so
    // that the record keeps its key; the outcome is in the engine status.
    (void)ReleaseOperation(ok);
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
    // The invoice with its key, its customer's sums and the company's
    // counter on disk are one operation: a failure undoes all of them.
    const int32_t kund_before = s.state().curKund;
    OperationBatch op(s);
    if (AddRecordWithKeys(fb, rec, s.faktura(), {{kKeyIndex, s.faktura().fnr()}}) &&
        BookInvoice(s, true) && op.Commit()) {
      s.state().curFaktura = rec;
    } else {
      op.RollBack();  // the working counter too
      rec = 0;
      s.state().curKund = kund_before;
    }
  } else {
    bool ok = false;
    {
      OperationBatch op(s);
      FakturaRec on_disk;
      ok = ReadInUse(fb, rec, on_disk) && WriteInvoice(s, rec) &&
           SetRecordKey(fb, rec, on_disk.fnr(), s.faktura().fnr()) && op.Commit();
    }
    // Ends the edit that removed the key (see KundAdd).
    (void)ReleaseOperation(ok);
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
  if (removal == Removal::kKeysAndRecord && CountCustomerInvoices(s, rec).any()) {
    if (engine::IsamSucceeded()) engine::IsamSetError(kCustomerHasInvoices);
    return;
  }
  s.kund() = on_disk;
  ConvertLegacyText(s.kund());
  s.state().curKund = rec;
  if (removal == Removal::kKeysOnly) {
    // The edit through a register begins: it stays one operation until
    // KundAdd stores the record again.
    HoldOperation(s);
    // The key as it was stored, before the read conversion.
    if (!LoggedDeleteKey(fb, rec, on_disk.Company())) (void)ReleaseOperation(false);
    return;
  }
  OperationBatch op(s);
  if (!LoggedDeleteKey(fb, rec, on_disk.Company()) || !LoggedDeleteRec(fb, rec) || !op.Commit()) {
    return;
  }
  s.state().curKund = 0;
  common::MsgBox(common::kCodeMessageLine, "Kunden \"" + s.kund().Company() + "\", raderad...");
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
  ConvertLegacyText(s.faktura());
  s.state().curFaktura = rec;
  if (removal == Removal::kKeysOnly) {
    // The edit begins (see KundDelete).
    HoldOperation(s);
    if (!LoggedDeleteKey(fb, rec, on_disk.fnr())) (void)ReleaseOperation(false);
    return;
  }
  OperationBatch op(s);
  if (!LoggedDeleteKey(fb, rec, on_disk.fnr()) || !LoggedDeleteRec(fb, rec) ||
      !Post(s, Of(on_disk), -1) || !op.Commit()) {
    return;
  }
  s.state().curFaktura = 0;
  common::MsgBox(common::kCodeMessageLine, "Fakturan \"" + s.faktura().fnr() + "\", raderad...");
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

bool BookInvoice(DataSession& s, bool count_number) {
  if (!Post(s, Of(s.faktura()), +1)) return false;
  if (!count_number) return true;
  s.info().set_fnr(int16_t(s.info().fnr() + 1));
  return s.SaveInvoiceCounter();
}

bool UnbookInvoice(DataSession& s) {
  return Post(s, Of(s.faktura()), -1);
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
  // By record number, not by key: a read that fails must stop the walk
  // with its failure, where a select would only see the end of the file.
  OperationBatch op(s);
  engine::FileBlock* fb = s.fakt_file();
  const int32_t n = FileLen(fb);
  for (int32_t r = 1; r < n; ++r) {
    FakturaRec f;
    GetRec(fb, r, f);
    if (!engine::IsamSucceeded()) return;
    if (f.DataStatus() != 0 || f.kundrec() != k) continue;
    FaktDelete(s, RcRtn, "", r, Removal::kKeysAndRecord);
    // The invoices deleted so far are undone, the failure stays.
    if (!engine::IsamSucceeded()) return;
  }
  (void)op.Commit();  // a failure is in the engine status
}

}  // namespace kv::data
