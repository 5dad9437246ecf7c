// B-tree indexes: every index of a fileblock maps keys of at most KeyLen
// Windows-1252 characters to record numbers (DataRef) and is kept as a B-tree
// of fixed-size pages. All indexes of a fileblock live in one index file, whose
// rows, slots and KeyHeaders index_file.h lays out; this module owns the pages.
//
// Page (inside a slot; only the first 6 + ItemCount * (KeyLen + 9) bytes are
// ever written, the rest of the slot keeps what it held):
//
//   OFFSET SIZE DESCRIPTION
//        0    2 ItemCount: items on the page, 1..PageSize
//        2    4 LeftChild: page holding the keys below item 1; 0 in a leaf
//        6    * items; item i at 6 + (i - 1) * (KeyLen + 9)
//
// Item (KeyLen + 9 bytes):
//
//   OFFSET SIZE DESCRIPTION
//        0    4 DataRef: record number in the data file
//        4    4 ChildPage: page holding the keys between this item and the
//               next one; 0 in a leaf
//        8    1 key length, 0..KeyLen
//        9    * KeyLen key characters, padded with zero bytes
//
// A free page holds the next free page (or -1) in its first 4 bytes; free
// pages are reached only through FreeHead, last freed first reused.
//
// Invariants of a sound tree (the integrity check tests each of them):
//   T1 items of a page, and the subtrees between them, are in key order;
//   T2 all leaves are at the same depth, at most kMaxHeight;
//   T3 every page but the root holds PageSize div 2 .. PageSize items, the
//      root at least 1;
//   T4 a unique index holds no equal keys; an index with duplicates no two
//      entries with equal key and DataRef;
//   T5 EntryCount is the number of items in the tree;
//   T6 no page is both in the tree and in the free chain, or reached twice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/common/counted_string.h"
#include "core/engine/fileblock.h"

namespace kv::engine {

constexpr int kPageHeaderBytes = 6;
constexpr int kItemFixedBytes = 9;

inline int ItemBytes(int key_len) {
  return key_len + kItemFixedBytes;
}
// The bytes a page of n items occupies on disk.
inline size_t PackedPageBytes(int item_count, int key_len) {
  return size_t(kPageHeaderBytes) + size_t(item_count) * size_t(ItemBytes(key_len));
}

// One item of a page, unpacked. `word` is KeyOrderWord(key), kept beside the
// key so that most comparisons in a page are one comparison of numbers; whoever
// sets the key sets it (SetKey).
struct Item {
  int32_t data_ref = 0;
  int32_t child = 0;
  IsamKeyStr key;
  uint64_t word = 0;

  void SetKey(const IsamKeyStr& k);
};

// A page in unpacked form. Items are numbered from 1 as on disk. `words`
// holds the items' order words side by side for the binary search of a page
// read from disk; a page about to change is marked (Invalidate) and then
// searched through its items' own words.
struct Page {
  int item_count = 0;
  int32_t left_child = 0;
  std::array<Item, kPageSize> items;
  std::array<uint64_t, kPageSize> words;
  bool words_valid = false;

  void Invalidate() { words_valid = false; }

  Item& item(int i) { return items[size_t(i - 1)]; }
  const Item& item(int i) const { return items[size_t(i - 1)]; }
  // The child left of item `pos + 1`: LeftChild for 0, else item pos's child.
  int32_t child_at(int pos) const { return pos == 0 ? left_child : item(pos).child; }
};

// Writes the first PackedPageBytes(item_count, key_len) bytes of the page.
void PackPage(const Page& page, int key_len, uint8_t* out);
// Reads a page from its slot bytes (at least PackedPageBytes(page_size,
// key_len) of them). False when the bytes cannot be a page of this index
// (item count above page_size, key longer than key_len).
[[nodiscard]] bool UnpackPage(const uint8_t* in, int key_len, int page_size, Page* out);

// What the tree operations need from the page layer. Every call returns 0 or
// an engine error number.
//
// A page pointer stays valid until the page layer has to bring in another page
// that is not in memory; the pool keeps at least kMaxHeight pages and replaces
// the least recently used one, so the tree code holds at most three pointers
// at a time and fetches each page again after fetching or allocating others.
class PageAccess {
 public:
  virtual ~PageAccess() = default;
  // Brings page `page_no` (1..PageCount) into memory.
  virtual int Fetch(int32_t page_no, Page** page) = 0;
  // Announces a change of a page just fetched: the first time in an operation
  // its before-image goes to the journal. The page stays where it is.
  virtual int Change(int32_t page_no) = 0;
  // A new page, from the free chain or appended; its content is the caller's.
  virtual int Allocate(int32_t* page_no, Page** page) = 0;
  // Puts the page into the free chain and forgets its content.
  virtual int Free(int32_t page_no) = 0;
};

// The tree algorithms of one index over its pages. The operations leave the
// KeyHeader fields of `state` (RootPage, EntryCount) changed and header_dirty
// set; PageAccess keeps FreeHead, FreeCount and PageCount.
class BTree {
 public:
  // A plain "no such entry" of the search and next step (not an error).
  static constexpr int kNoEntry = -1;

  BTree(PageAccess& pages, IndexState& state) : pages_(pages), st_(state) {}

  // Search: sets the cursor path to the entry (key, ref) or to the place
  // where it would be. Not finding it is no error.
  [[nodiscard]] int Search(const IsamKeyStr& key, int32_t ref, bool* found, int32_t* ref_out);
  // Next step: the entry after the cursor; kNoEntry after the last one. When
  // the cursor is invalid it is first set by a search for (*key, *ref).
  [[nodiscard]] int NextStep(IsamKeyStr* key, int32_t* ref);

  // The index operations; kNoEntry where the caller reports "not found".
  [[nodiscard]] int Find(const IsamKeyStr& key, int32_t* ref_out);
  [[nodiscard]] int SearchAtOrAbove(IsamKeyStr* key, int32_t* ref);
  [[nodiscard]] int Next(IsamKeyStr* key, int32_t* ref);
  void Clear();
  // err::kAddKeyExists when the entry exists; nothing changes then.
  [[nodiscard]] int Insert(const IsamKeyStr& key, int32_t ref);
  // err::kDeleteKeyNotFound when the entry is absent; nothing changes then.
  [[nodiscard]] int Remove(const IsamKeyStr& key, int32_t ref);

 private:
  struct PassUp {
    bool has = false;
    Item item;
  };

  bool dups() const { return st_.allow_duplicates != 0; }
  int page_size() const;
  [[nodiscard]] int Get(int32_t page_no, Page** page);
  [[nodiscard]] int GetForChange(int32_t page_no, Page** page);
  // Announces the change of a page in memory (journal, dirty).
  [[nodiscard]] int Changing(int32_t page_no, Page* page);
  [[nodiscard]] int NewPage(int32_t* page_no, Page** page);

  [[nodiscard]] int InsertBelow(int32_t page_no, int depth, int32_t parent_no, int parent_pos,
                                const Item& entry, PassUp* up);
  [[nodiscard]] int InsertInto(int32_t a_no, int r, const Item& entry, int32_t parent_no,
                               int parent_pos, PassUp* up);
  [[nodiscard]] int RemoveBelow(int32_t page_no, int depth, const Item& entry, bool* underflow);
  [[nodiscard]] int RemovePredecessor(int32_t q_no, int depth, int32_t p_no, int k,
                                      bool* underflow);
  [[nodiscard]] int Underflow(int32_t c_no, int s, bool* underflow);

  PageAccess& pages_;
  IndexState& st_;
};

// The index operations. Each clears the engine status and runs the entry
// check first (err::kNotInitialized, err::kBadHandle, err::kIndexNumber for
// an index outside 1..KeyCount); the outcome is in the status afterwards.
// `index` is 1..KeyCount.
//
// AddKey inserts the entry: err::kKeyTooLong when the key is longer than
// KeyLen (before anything changes), err::kAddKeyExists when the entry exists.
void AddKey(FileBlock* fb, int index, int32_t data_ref, const IsamKeyStr& key);
// DeleteKey removes the entry (in a unique index the one with this key,
// whatever DataRef is given): err::kDeleteKeyNotFound when it is absent.
void DeleteKey(FileBlock* fb, int index, int32_t data_ref, const IsamKeyStr& key);
// FindKey: the DataRef of the entry with this key (with duplicates, of the
// first one); err::kFindKeyNotFound when there is none.
void FindKey(FileBlock* fb, int index, int32_t& data_ref, const IsamKeyStr& key);
// SearchKey: the first entry at or above the key, with its key and DataRef;
// err::kSearchKeyNotFound when there is none.
void SearchKey(FileBlock* fb, int index, int32_t& data_ref, IsamKeyStr& key);
// NextKey: the entry after the reading position (after ClearKey, or after it
// ran off the end, the first one); err::kNextKeyNone after the last entry. After AddKey
// or DeleteKey on the index it goes on from the key and DataRef passed in,
// which are those the previous call returned.
void NextKey(FileBlock* fb, int index, int32_t& data_ref, IsamKeyStr& key);
// ClearKey: the reading position goes before the first entry.
void ClearKey(FileBlock* fb, int index);

}  // namespace kv::engine
