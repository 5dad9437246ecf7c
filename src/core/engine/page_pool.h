// The page pool: one set of page buffers that serves every index of every
// open fileblock. Each buffer holds one page in unpacked form with its owner
// (fileblock, index number, page number), a dirty flag and a journal-pending
// flag (the page's before-image was appended to the journal, which has not
// been flushed since). The buffers form a ring from the least to the most
// recently used; a page is looked up from the most recently used end, and the
// least recently used buffer is the one taken for a page not in the pool.
//
// Write-ahead: before a journal-pending page is written, the owner's journal
// is flushed and every buffer's journal-pending flag cleared. Between
// operations no buffer is dirty.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine/btree.h"
#include "core/engine/fileblock.h"

namespace kv::engine {

// A buffer's bookkeeping lies apart from its page, so that walking and
// relinking the ring touches only the small headers.
struct PageBuffer {
  FileBlock* owner = nullptr;  // nullptr: the buffer holds no page
  int index = 0;
  int32_t page_no = 0;
  bool dirty = false;
  bool journal_pending = false;
  PageBuffer* older = nullptr;
  PageBuffer* newer = nullptr;
  Page* page = nullptr;
};

class PagePool {
 public:
  PagePool() = default;
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;
  ~PagePool();

  // Makes `n` buffers, fewer when memory for their pages runs out; returns
  // how many there are. A buffer's page is made when it is first taken.
  [[nodiscard]] int Grow(int n);
  int size() const { return int(buffers_.size()); }

  // The buffer holding the page, nullptr when it is not in the pool. Does not
  // change the order. (The ring is searched through a table of the pages it
  // holds, which finds the same buffer as a walk from the newest one.)
  PageBuffer* Find(const FileBlock* fb, int index, int32_t page_no);
  // Brings a page into the pool (reading it when it is not there) and makes
  // its buffer the most recently used. nullptr on failure, with the status
  // set: a read error, or err::kFreeChain when the bytes cannot be a page of the index.
  PageBuffer* Fetch(FileBlock& fb, int index, int32_t page_no);
  // The least recently used buffer, written first when dirty, without owner
  // and now the most recently used; nullptr when the write failed.
  PageBuffer* Take();
  // The buffer (just taken) now holds page `page_no` of the index.
  void Own(PageBuffer* b, FileBlock* fb, int index, int32_t page_no);
  // The buffer no longer holds a page; it goes to the least recently used end.
  void Release(PageBuffer* b);
  void MakeNewest(PageBuffer* b);

  // Writes the buffer's page (its first 6 + ItemCount * (KeyLen + 9) bytes)
  // when it is dirty, flushing the journal first when it is journal-pending.
  [[nodiscard]] bool Write(PageBuffer* b);
  // Writes every dirty page of the fileblock; the buffers stay in the pool.
  [[nodiscard]] bool WriteAll(FileBlock& fb);
  // Releases every page of the fileblock without writing it.
  void Drop(const FileBlock* fb);
  void ClearJournalPending();

 private:
  void Unlink(PageBuffer* b);
  void LinkNewest(PageBuffer* b);
  void LinkOldest(PageBuffer* b);
  void Disown(PageBuffer* b);

  // The buffers with an owner, found by (fileblock, index, page): an open
  // addressing table with linear probing, at most half full.
  size_t Slot(const FileBlock* fb, int index, int32_t page_no) const;
  void IndexInsert(PageBuffer* b);
  void IndexErase(PageBuffer* b);

  std::vector<PageBuffer> buffers_;  // reserved once: the addresses stay
  Page* storage_ = nullptr;          // room for size() pages, made as first taken
  std::vector<PageBuffer*> table_;
  PageBuffer* oldest_ = nullptr;
  PageBuffer* newest_ = nullptr;
  std::vector<uint8_t> scratch_;
};

// The engine's pool: made by InitIsam, released by ExitIsam.
PagePool* ThePagePool();
// Makes the pool with up to `n` buffers and returns how many it obtained; with
// fewer than kMaxHeight nothing is kept and 0 is returned.
[[nodiscard]] int CreatePagePool(int n);
void ReleasePagePool();
// Drops the pages of a fileblock, if there is a pool.
void DropPages(const FileBlock* fb);

}  // namespace kv::engine
