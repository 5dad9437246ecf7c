// The store of the program's own data about a company, beyond what the
// original files hold: a customer's contact fields, the link of a credit
// invoice to the invoice it credits, and whatever kind of entry comes next
// (payments, ...). The original files keep their formats; a company whose
// user never fills in such data has no store at all (it is made at the first
// write). The store is one fileblock of the engine in the data directory,
// "Egna<cc>" (cc = company number in two digits: "Egna03"), so that each of
// its record and key operations is safe through the engine's journal, and
// its writes join the operation log's operations (operation_log.h): a
// customer stored with its contact fields, or a credit invoice with its link,
// is one operation, done whole or undone. The store is made under the name
// "Egna<cc>ny" and renamed into place, its index first and its data file
// last, so that a kill while it is made leaves none or a whole empty one (a
// leftover "Egna<cc>ny" is made anew the next time).
//
// Data file: records of 512 bytes, one key index (24 characters, no
// duplicates). Record (little-endian, texts Windows-1252):
//
//   OFFSET SIZE DESCRIPTION
//        0    4 DataStatus: 0 in use (the engine's free chain otherwise)
//        4    1 n, length of the key (2..24)
//        5   24 the key: the kind letter, then the owner's key (n - 1
//               characters), padded with zero bytes; the index holds the
//               same n characters
//       29    1 layout version: 1
//       30    2 m, length of the fields (0..480)
//       32  480 the fields, m bytes, then zero bytes: each field is a tag
//               byte (1..255), a length byte L and L bytes of text; a tag
//               appears at most once. Unknown tags are kept as they are.
//
// Kinds, with their owner keys and fields:
//   'K' a customer's contact fields; owner: the customer's record number in
//       the customer file, 8 decimal digits ("00000012"). Tags: 1 e-mail
//       address, 2 telephone number, 3 organisation number, 4 Peppol id
//       ("scheme:id", "0007:5567321707").
//   'C' a credit invoice's link; owner: the credit invoice's year (2 digits)
//       and its number (fnr): "01" + "1043". Tags: 1 the number of the
//       invoice it credits, 2 "1" when it credits the whole invoice, "0"
//       for chosen lines.
// Further kinds take a letter of their own and define their tags here.
//
// A record whose key length, version or field list is out of range reads as
// absent (and `kvx check` reports it); nothing is read past the record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine/fileblock.h"

namespace kv::data {

constexpr const char* kOwnStoreBaseName = "Egna";
constexpr int32_t kOwnRecLength = 512;
constexpr int kOwnKeyLength = 24;
constexpr int kOwnOwnerKeyLength = kOwnKeyLength - 1;
constexpr int kOwnFieldsCapacity = 480;

// The store's fileblock name for company `company` ("Egna03").
std::string OwnStoreFileName(int company);

// The kinds of entry.
enum class OwnKind : char {
  kCustomerContact = 'K',
  kCreditLink = 'C',
};

// One entry: its kind, its owner's key and its fields (tag, text).
struct OwnEntry {
  char kind = 0;
  std::string owner;
  std::vector<std::pair<uint8_t, std::string>> fields;

  // The text of field `tag`, empty when it has none.
  std::string Field(uint8_t tag) const;
  // Sets field `tag`; an empty text removes it.
  void SetField(uint8_t tag, std::string_view text);

  // The key as the index holds it: the kind letter and the owner's key.
  std::string Key() const;
  // The record's bytes (kOwnRecLength); false when the key or the fields do
  // not fit.
  [[nodiscard]] bool Encode(std::vector<uint8_t>& record) const;
  // Reads a record; false when it is not a sound entry.
  [[nodiscard]] bool Decode(const uint8_t* record, size_t size);
};

// The store of one company. Open keeps the fileblock open when it exists;
// the first Put makes it. Every call leaves the outcome in the engine status
// (IsamSucceeded). Writes inside an OperationBatch join its operation.
class OwnStore {
 public:
  OwnStore() = default;
  OwnStore(const OwnStore&) = delete;
  OwnStore& operator=(const OwnStore&) = delete;
  ~OwnStore() { Close(); }

  // Opens company `company`'s store in `data_dir` when its data file is
  // there (true also when there is none: nothing is stored yet); false with
  // the status set when a file that is there does not open or is no store.
  bool Open(std::string_view data_dir, int company);
  void Close();
  bool is_open() const { return fb_ != nullptr; }
  engine::FileBlock* file() { return fb_; }
  // The data file's path stem, "" before Open.
  const std::string& name() const { return name_; }

  // The entry of `kind` and `owner` into `entry`: false when there is none
  // (status clear) or it could not be read (status set).
  bool Get(char kind, std::string_view owner, OwnEntry& entry);
  // Adds or rewrites the entry of its kind and owner; an entry without
  // fields is deleted. Makes the store when it is not there.
  [[nodiscard]] bool Put(const OwnEntry& entry);
  // Deletes the entry of `kind` and `owner` (true when there is none).
  [[nodiscard]] bool Delete(char kind, std::string_view owner);
  // Calls `fn` for every sound entry of `kind` in key order, until it
  // returns false. False with the status set when the walk failed.
  bool Walk(char kind, const std::function<bool(const OwnEntry&)>& fn);

 private:
  bool Create();

  engine::FileBlock* fb_ = nullptr;
  std::string name_;
};

// The key that a record of the store's data file has in its index, as
// stored (an unsound key length gives the bytes up to the capacity).
std::string OwnStoreRecordKey(const uint8_t* record, size_t size);

// A customer's contact fields ('K').
struct CustomerContact {
  std::string epost, telefon, orgnr, peppol;

  bool empty() const { return epost.empty() && telefon.empty() && orgnr.empty() && peppol.empty(); }
  bool operator==(const CustomerContact&) const = default;
};
std::string CustomerOwnerKey(int32_t kundrec);
// The contact of customer record `kundrec`; empty when none is stored.
CustomerContact GetCustomerContact(OwnStore& store, int32_t kundrec);
// Stores it (an empty contact deletes the entry).
[[nodiscard]] bool PutCustomerContact(OwnStore& store, int32_t kundrec,
                                      const CustomerContact& contact);

// A credit invoice's link ('C').
struct CreditLink {
  std::string credited;  // the number (fnr) of the invoice credited
  bool whole = false;    // the whole invoice, not chosen lines
};
std::string InvoiceOwnerKey(int year, std::string_view fnr);
// The link of invoice `fnr` of year `year`, when it is a credit invoice.
bool GetCreditLink(OwnStore& store, int year, std::string_view fnr, CreditLink& link);
[[nodiscard]] bool PutCreditLink(OwnStore& store, int year, std::string_view fnr,
                                 const CreditLink& link);

}  // namespace kv::data
