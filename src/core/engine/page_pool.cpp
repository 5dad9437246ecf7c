#include "core/engine/page_pool.h"

#include <new>
#include <stdexcept>
#include <type_traits>

#include "core/engine/file_access.h"
#include "core/engine/index_file.h"
#include "core/engine/journal.h"
#include "core/engine/status.h"

namespace kv::engine {

// The pages are made in place and dropped with their storage.
static_assert(std::is_trivially_destructible_v<Page>);

PagePool::~PagePool() {
  ::operator delete(storage_);
}

size_t PagePool::Slot(const FileBlock* fb, int index, int32_t page_no) const {
  uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(fb));
  h ^= (uint64_t(uint32_t(index)) << 32) ^ uint32_t(page_no);
  h *= 0x9E3779B97F4A7C15ull;
  return size_t(h >> 32) & (table_.size() - 1);
}

void PagePool::IndexInsert(PageBuffer* b) {
  size_t i = Slot(b->owner, b->index, b->page_no);
  while (table_[i]) i = (i + 1) & (table_.size() - 1);
  table_[i] = b;
}

void PagePool::IndexErase(PageBuffer* b) {
  const size_t mask = table_.size() - 1;
  size_t i = Slot(b->owner, b->index, b->page_no);
  while (table_[i] != b) {
    if (!table_[i]) return;
    i = (i + 1) & mask;
  }
  // Backward shift: later entries of the run move up into the hole.
  size_t hole = i;
  for (size_t j = (i + 1) & mask; table_[j]; j = (j + 1) & mask) {
    PageBuffer* e = table_[j];
    size_t home = Slot(e->owner, e->index, e->page_no);
    bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      table_[hole] = e;
      hole = j;
    }
  }
  table_[hole] = nullptr;
}

void PagePool::Disown(PageBuffer* b) {
  if (b->owner) IndexErase(b);
  b->owner = nullptr;
  b->index = 0;
  b->page_no = 0;
  b->dirty = false;
  b->journal_pending = false;
}

void PagePool::Own(PageBuffer* b, FileBlock* fb, int index, int32_t page_no) {
  Disown(b);
  b->owner = fb;
  b->index = index;
  b->page_no = page_no;
  IndexInsert(b);
}

int PagePool::Grow(int n) {
  if (!buffers_.empty()) return size();  // the pool is made once
  // Storage for as many pages as can be had, up to n. The pages are made in
  // it only as their buffers are first taken: the pool's 700 KiB, written
  // through at once, were most of the engine's start.
  while (n > 0) {
    storage_ = static_cast<Page*>(::operator new(sizeof(Page) * size_t(n), std::nothrow));
    if (storage_) break;
    n = n > 8 ? n * 3 / 4 : n - 1;
  }
  if (!storage_) return 0;
  size_t capacity = 16;
  while (capacity < 2 * size_t(n)) capacity *= 2;
  try {
    buffers_.reserve(size_t(n));
    table_.assign(capacity, nullptr);
  } catch (const std::bad_alloc&) {
    buffers_.clear();
    ::operator delete(storage_);
    storage_ = nullptr;
    return 0;
  }
  while (int(buffers_.size()) < n) {
    buffers_.emplace_back();
    LinkOldest(&buffers_.back());
  }
  return size();
}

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
  if (table_.empty()) return nullptr;
  for (size_t i = Slot(fb, index, page_no);; i = (i + 1) & (table_.size() - 1)) {
    PageBuffer* b = table_[i];
    if (!b) return nullptr;
    if (b->page_no == page_no && b->owner == fb && b->index == index) return b;
  }
}

PageBuffer* PagePool::Take() {
  PageBuffer* b = oldest_;
  if (!b) {
    IsamSetError(err::kTooFewBuffers);
    return nullptr;
  }
  if (b->dirty && !Write(b)) return nullptr;
  Disown(b);
  MakeNewest(b);
  if (!b->page) b->page = new (storage_ + (b - buffers_.data())) Page;
  return b;
}

void PagePool::Release(PageBuffer* b) {
  Disown(b);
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
  scratch_.resize(size_t(st.page_bytes));
  if (!FileRead(fb.index, PageOffset(fb, index, page_no), scratch_.data(), scratch_.size())) {
    Release(b);
    return nullptr;
  }
  int page_size = st.page_size <= 0 ? kPageSize : st.page_size;
  if (!UnpackPage(scratch_.data(), st.key_len, page_size, b->page)) {
    Release(b);
    IsamSetError(err::kFreeChain);
    return nullptr;
  }
  Own(b, &fb, index, page_no);
  return b;
}

bool PagePool::Write(PageBuffer* b) {
  if (!b->dirty || !b->owner) return true;
  FileBlock& fb = *b->owner;
  if (b->journal_pending && fb.journal_on) {
    if (!JournalFlush(fb)) return false;
    ClearJournalPending();
  }
  const IndexState& st = fb.keys[size_t(b->index - 1)];
  size_t n = PackedPageBytes(b->page->item_count, st.key_len);
  scratch_.resize(n);
  PackPage(*b->page, st.key_len, scratch_.data());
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

void PagePool::Drop(const FileBlock* fb) {
  for (PageBuffer& b : buffers_) {
    if (b.owner == fb) Release(&b);
  }
}

void PagePool::ClearJournalPending() {
  for (PageBuffer& b : buffers_) b.journal_pending = false;
}

namespace {
PagePool* g_pool = nullptr;
}

PagePool* ThePagePool() {
  return g_pool;
}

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
