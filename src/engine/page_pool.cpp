/*
 * Holds index pages in memory in a set of buffers linked from least to most recently used. Fetch
 * returns a page that is already held, or takes the oldest buffer, writes out its changes if it
 * has any, and unpacks the wanted page into it. Reading and writing share one scratch buffer. A
 * single pool serves the free functions at the end, which create it, hand it out and delete it.
 */
#include "engine/page_pool.h"

#include <new>

#include "engine/file_access.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/status.h"

namespace kv::engine {

PagePool::~PagePool() = default;

int PagePool::Grow(int n) {
  while (int(buffers_.size()) < n) {
    std::unique_ptr<PageBuffer> b(new (std::nothrow) PageBuffer);
    if (!b) break;
    try {
      buffers_.push_back(std::move(b));
    } catch (const std::bad_alloc&) {
      break;
    }
    // Linked only after the vector owns the buffer. If push_back throws, the local pointer frees
    // the buffer and the list has never seen it.
    LinkOldest(buffers_.back().get());
  }
  return size();
}

// A missing neighbour means b stands at that end of the list, so the pool's own end pointer moves
// instead. The buffer must be linked when this is called.
void PagePool::Unlink(PageBuffer* b) {
  (b->older ? b->older->newer : oldest_) = b->newer;
  (b->newer ? b->newer->older : newest_) = b->older;
  b->older = b->newer = nullptr;
}

void PagePool::LinkNewest(PageBuffer* b) {
  b->older = newest_;
  b->newer = nullptr;
  (newest_ ? newest_->newer : oldest_) = b;
  newest_ = b;
}

void PagePool::LinkOldest(PageBuffer* b) {
  b->newer = oldest_;
  b->older = nullptr;
  (oldest_ ? oldest_->older : newest_) = b;
  oldest_ = b;
}

void PagePool::MakeNewest(PageBuffer* b) {
  if (b == newest_) return;
  Unlink(b);
  LinkNewest(b);
}

PageBuffer* PagePool::Find(const FileBlock* fb, int index, int32_t page_no) {
  for (PageBuffer* b = newest_; b; b = b->older) {
    if (b->page_no == page_no && b->owner == fb && b->index == index) return b;
  }
  return nullptr;
}

PageBuffer* PagePool::Take() {
  PageBuffer* b = oldest_;
  if (!b) {
    IsamSetError(err::kTooFewBuffers);
    return nullptr;
  }
  // A failed write leaves the buffer dirty and still the oldest, so its changes are kept and the
  // next Take tries it again.
  if (b->dirty && !Write(b)) return nullptr;
  b->owner = nullptr;
  b->index = 0;
  b->page_no = 0;
  b->dirty = false;
  b->journal_pending = false;
  MakeNewest(b);
  return b;
}

void PagePool::Release(PageBuffer* b) {
  b->owner = nullptr;
  b->index = 0;
  b->page_no = 0;
  b->dirty = false;
  b->journal_pending = false;
  Unlink(b);
  LinkOldest(b);
}

PageBuffer* PagePool::Fetch(FileBlock& fb, int index, int32_t page_no) {
  if (PageBuffer* b = Find(&fb, index, page_no)) {
    MakeNewest(b);
    return b;
  }
  PageBuffer* b = Take();
  if (!b) return nullptr;
  const IndexState& st = fb.keys[size_t(index - 1)];
  // Sized after Take, because writing out the old page there uses the same scratch buffer.
  scratch_.resize(size_t(st.page_bytes));
  if (!FileRead(fb.index, PageOffset(fb, index, page_no), scratch_.data(), scratch_.size())) {
    Release(b);
    return nullptr;
  }
  int page_size = st.page_size <= 0 ? kPageSize : st.page_size;
  if (!UnpackPage(scratch_.data(), st.key_len, page_size, &b->page)) {
    Release(b);
    IsamSetError(kIndexDamaged);
    return nullptr;
  }
  // The buffer gets its identity only after a good read and unpack, so Find cannot return a
  // half-loaded page.
  b->owner = &fb;
  b->index = index;
  b->page_no = page_no;
  return b;
}

bool PagePool::Write(PageBuffer* b) {
  if (!b->dirty || !b->owner) return true;
  FileBlock& fb = *b->owner;
  // A page marked as pending waits for the journal flush. If that fails, the page stays dirty and
  // unwritten.
  if (b->journal_pending && fb.journal_on) {
    if (!JournalFlush(fb)) return false;
    ClearJournalPending();
  }
  const IndexState& st = fb.keys[size_t(b->index - 1)];
  size_t n = PackedPageBytes(b->page.item_count, st.key_len);
  scratch_.resize(n);
  PackPage(b->page, st.key_len, scratch_.data());
  if (!FileWrite(fb.index, PageOffset(fb, b->index, b->page_no), scratch_.data(), n)) {
    return false;
  }
  b->dirty = false;
  return true;
}

bool PagePool::WriteAll(FileBlock& fb) {
  for (PageBuffer* b = oldest_; b; b = b->newer) {
    if (b->owner == &fb && b->dirty && !Write(b)) return false;
  }
  return true;
}

// Gives up the file's pages without writing them, so changes to be kept need WriteAll first. It
// walks the vector because Release reorders the list.
void PagePool::Drop(const FileBlock* fb) {
  for (auto& b : buffers_) {
    if (b->owner == fb) Release(b.get());
  }
}

void PagePool::ClearJournalPending() {
  for (auto& b : buffers_) b->journal_pending = false;
}

namespace {
PagePool* g_pool = nullptr;
}

PagePool* ThePagePool() {
  return g_pool;
}

// The old pool goes first, so a failure leaves no pool at all. Getting fewer than n buffers is
// accepted down to kMaxHeight, and the result tells how many there are.
int CreatePagePool(int n) {
  ReleasePagePool();
  auto* pool = new (std::nothrow) PagePool;
  if (!pool) return 0;
  if (pool->Grow(n) < kMaxHeight) {
    delete pool;
    return 0;
  }
  g_pool = pool;
  return pool->size();
}

void ReleasePagePool() {
  delete g_pool;
  g_pool = nullptr;
}

void DropPages(const FileBlock* fb) {
  if (g_pool) g_pool->Drop(fb);
}

}  // namespace kv::engine
