// The register operations: finding and walking customers and invoices by key,
// adding, rewriting and deleting them with their keys, numbering new
// customers and invoices, and the booking that keeps each customer's invoice
// sums and counts in step with its invoices. They work on the working records
// and the open customer and invoice files of a DataSession.
//
// The customer and invoice registers serve their register verbs with these
// operations (customer register / invoice register):
//   FixtSelect        -> KundSelect   / FaktSelect
//   PutRecSelect      -> KundPut      / FaktPut
//   AddRecSelect      -> KundAdd      / FaktAdd
//   DelRecSelect      -> KundDelete   / FaktDelete
//   CheckBeforeAdding -> PrepareNewKund / PrepareNewFaktura (true: full)
// A change through a register removes the record's key (delete with
// Removal::kKeysOnly, which also reloads the record), runs the dialog, and
// then stores the record again with its key (add with RecordEdit::kExisting),
// also after Cancel. From the removal to the store the edit is one operation
// of the operation log (operation_log.h): a kill while the dialog is open
// gives the record its key back at the next open, and a store that fails
// undoes the whole edit.
//
// Every operation that writes (put, add, delete, the paid box, the booking
// with the company's invoice counter) is one operation of the operation log:
// done whole or, after a failure, a kill or a power loss, not at all. Inside
// an OperationBatch several of them are one.
//
// Booking. An invoice contributes its amount to pay (`totals`) to the
// customer its `kundrec` names: to `kredit` and the count `nfakturorb` when it
// is paid, else to `debet` and `nfakturoro`. The invariants:
//   B1. A customer's kredit, debet, nfakturorb and nfakturoro are the sums
//       over the invoices on disk, in every year's invoice file of the
//       company, whose kundrec names it. So the booked state of an invoice is
//       its record on disk: every write of an invoice record (add, put, add
//       with RecordEdit::kExisting, the paid box) first moves the booking from the record
//       on disk to the record written, and a delete takes it away.
//   B2. An invoice names only the customer it was made for, or none (0): a
//       customer who has invoices in any year's file of the company is not
//       deleted, so that no invoice names a freed record number that a later
//       customer could receive.
//   B3. Only records in use are written: a put over a freed slot, or of a
//       working record marked deleted, is refused with 10135 and changes
//       nothing, so that the engine's free chain is never overwritten.
// Customers are booked as they lie on disk: the customer's record is read,
// only its sums and counts are changed (its texts stay as stored, so that a
// name in the old code page keeps matching its key) and it is written back;
// the working KundRec holds the invoice's customer afterwards. An invoice
// whose customer does not exist (0, out of range or deleted) is booked to no
// one.
//
// Outcomes are left in the engine status (success or failure) and, where a
// user should see them, in the message line. A failure stays in the status
// until the caller reads it: no step after a failed one runs or clears it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/company_files.h"
#include "core/engine/status.h"

namespace kv::data {

// Adding is refused while more records than these are in use, so a company
// holds at most 1399 customers and a year at most 1999 invoices; the refusal
// text names 1400 and 2000.
constexpr int32_t kMaxKundInUse = 1398;
constexpr int32_t kMaxFakturaInUse = 1998;

// "Maxantalet [1400] uppnått. Kan ej addera!" as stored (å in the OEM code
// page); the message line shows it converted.
std::string LimitText(int limit);

// Zero-fills the working KundRec; no current customer.
void ClearKundRec(DataSession& s);
// A new customer in the working KundRec: cleared, with KundNr the customer
// file's FileLen in eight digits. True when the file is full.
bool PrepareNewKund(DataSession& s);

// The engine error of a refused delete of a customer who has invoices.
constexpr int kCustomerHasInvoices = engine::err::kDeleteRecRange;

// The one index of every register file.
constexpr int kKeyIndex = 1;

// Opens a register file of one unique key index of `key_len` characters,
// making it when it has no data file yet - never over one that failed to
// open, since making a fileblock deletes what is there. A file whose records
// have another length, or that has no index, is closed again and refused with
// 10020 (its records would be read past the buffer's end). Returns the open
// fileblock, or nullptr with the engine status telling why.
engine::FileBlock* OpenRegisterFile(const std::string& name, int32_t record_length, int key_len);

// True when `rec` numbers a record of `fb`: 1 .. FileLen - 1.
[[nodiscard]] bool RecordInFile(engine::FileBlock* fb, int32_t rec);
// The record of `key` in the index of register file `fb`, 0 when no entry has
// it; the engine status is cleared either way.
int32_t FindKeyRecord(engine::FileBlock* fb, std::string_view key);

// Moves key index `key_index` of a keyed register file by verb, as every
// register does: Find (exact key), Next (the entry after the cursor), Search
// (the first key not below), Clear (before the first key; rc and `current`
// become 0); any other verb leaves the index alone (RcRtn: record rc). True
// when the verb named a record number inside the file, which the caller then
// reads; `file_end` tells that Next ran past the last entry or that the number
// lies outside the file (a damaged index never makes the caller read there).
[[nodiscard]] bool MoveByVerb(engine::FileBlock* fb, int key_index, FixtRtnTypes verb,
                              std::string_view key, int32_t& rc, bool& file_end, int32_t& current);

// Selects a customer into the working KundRec by verb: Find (exact key),
// Search (first key not below), Next, Clear (before the first key; rc 0) or
// any other verb (RcRtn: record rc, no key work). `exists` tells that record
// rc was read and is in use; `file_end` that there is no such record. rc is
// left as it is when the record is absent.
void KundSelect(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t& rc, bool& exists,
                bool& file_end);
// The same on the invoice file and the working FakturaRec; an invoice read
// also loads its customer into the working KundRec, which is cleared when
// the invoice has no customer that exists.
void FaktSelect(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t& rc, bool& exists,
                bool& file_end);

// Writes the working KundRec to record `rec` (B3), then applies the read
// conversion to the buffer.
void KundPut(DataSession& s, int32_t rec);
// Writes the working FakturaRec to record `rec`, moving its booking (B1, B3).
void FaktPut(DataSession& s, int32_t rec);

// kNew: adds the working KundRec as a new customer (refused, with the limit
// text, when the file is full) and `rec` receives its number; kExisting:
// rewrites record `rec`. Then adds its key; a new customer whose key
// fails is taken back (record_add.h), the status keeping the failure.
void KundAdd(DataSession& s, RecordEdit edit, int32_t& rec);
// kNew: adds the working FakturaRec as a new invoice (refused when the file
// is full), books it and advances the company's invoice counter; kExisting:
// rewrites record `rec`, moving its booking from what is on disk (amount,
// customer or paid state changed). Then adds its key; a new invoice whose key
// fails is taken back unbooked, the status keeping the failure.
void FaktAdd(DataSession& s, RecordEdit edit, int32_t& rec);

// Removes the key of customer `rec` (verb FindRtn: the customer found by
// `key`) and reloads the record into the working KundRec; kKeysOnly begins
// the edit that KundAdd with kExisting ends (see above). With kKeysAndRecord
// also deletes the record and says so in the message line; a customer named
// by an invoice of any year is refused with kCustomerHasInvoices (B2). A
// number outside the file or a freed slot fails. A refusal or failure
// changes nothing.
void KundDelete(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t rec,
                Removal removal);
// The same for invoice `rec`; with kKeysAndRecord the record is deleted and its
// booking taken from its customer.
void FaktDelete(DataSession& s, FixtRtnTypes verb, std::string_view key, int32_t rec,
                Removal removal);

// A new invoice in the working FakturaRec: zero-filled, its number made from
// the company's mask and counter (the first run of X, either case, takes the
// counter + 1 with leading zeros; a mask without X gives the number alone in
// four digits), today's date, the due date after the company's payment days
// and the company's default freight. No current invoice. A number that an
// invoice of the open file has already is passed over, the counter moving on
// with it; false when every number the mask gives stands (the working invoice
// then has the counter's own number, which is not to be stored).
bool NewFakturaRec(DataSession& s);
// The refusal when NewFakturaRec finds no free number (UTF-8).
std::string NoFreeInvoiceNumberText(const std::string& mask);
// NewFakturaRec; true when the invoice file is full or no number is free
// (which is said in a box).
bool PrepareNewFaktura(DataSession& s);

// Adds the working FakturaRec's amount to its customer's sums and count (and,
// with count_number, advances the company's invoice counter, in the working
// InfoRec and on disk). False at the first failure, left in the engine
// status.
[[nodiscard]] bool BookInvoice(DataSession& s, bool count_number);
// Takes the working FakturaRec's amount from its customer's sums and count.
[[nodiscard]] bool UnbookInvoice(DataSession& s);

// The invoice dialog's paid box: sets `betald` of the working invoice. For an
// invoice on disk (a current invoice) the change is booked at once: the
// record on disk takes the new state and its customer's sums follow (B1).
void SetInvoicePaid(DataSession& s, bool paid);
// The invoice dialog's Cancel, after it has put its copy of the invoice back
// into the working FakturaRec: a paid state booked by the paid box is taken
// back, so that the record on disk and its customer's sums are as before.
void UndoInvoicePaid(DataSession& s);

// Deletes every invoice of the open invoice file whose kundrec is k (k >= 1),
// as one operation: a failure leaves them all.
void DeleteKundFakturor(DataSession& s, int32_t k);

}  // namespace kv::data
