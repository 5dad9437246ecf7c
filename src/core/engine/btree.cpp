#include "core/engine/btree.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/file_access.h"
#include "core/engine/index_file.h"
#include "core/engine/journal.h"
#include "core/engine/key_order.h"
#include "core/engine/page_pool.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"

namespace kv::engine {

using platform::LoadLe16;
using platform::LoadLeI32;
using platform::StoreLe16;
using platform::StoreLeI32;

void Item::SetKey(const IsamKeyStr& k) {
  key = k;
  word = KeyOrderWord(key.view());
}

void PackPage(const Page& page, int key_len, uint8_t* out) {
  StoreLe16(out, uint16_t(page.item_count));
  StoreLeI32(out + 2, page.left_child);
  uint8_t* p = out + kPageHeaderBytes;
  for (int i = 1; i <= page.item_count; ++i) {
    const Item& it = page.item(i);
    StoreLeI32(p, it.data_ref);
    StoreLeI32(p + 4, it.child);
    // The length byte and KeyLen characters; a key from a page keeps the
    // bytes it was read with, a new key is padded with zeros.
    std::memcpy(p + 8, it.key.data(), size_t(key_len) + 1);
    p += ItemBytes(key_len);
  }
}

bool UnpackPage(const uint8_t* in, int key_len, int page_size, Page* out) {
  int count = LoadLe16(in);
  if (count > page_size || count > kPageSize) return false;
  out->item_count = count;
  out->left_child = LoadLeI32(in + 2);
  const uint8_t* p = in + kPageHeaderBytes;
  for (int i = 1; i <= count; ++i) {
    Item& it = out->item(i);
    it.data_ref = LoadLeI32(p);
    it.child = LoadLeI32(p + 4);
    if (p[8] > key_len) return false;
    it.key = IsamKeyStr();
    std::memcpy(it.key.data(), p + 8, size_t(key_len) + 1);
    it.word = KeyOrderWord(it.key.view());
    out->words[size_t(i - 1)] = it.word;
    p += ItemBytes(key_len);
  }
  out->words_valid = true;
  return true;
}

namespace {

// What a search looks for: a key (with its order word) and a DataRef.
struct Probe {
  std::string_view key;
  uint64_t word;
  int32_t ref;
  bool dups;

  Probe(const IsamKeyStr& k, int32_t r, bool d)
      : key(k.view()), word(KeyOrderWord(key)), ref(r), dups(d) {}
  // <0, 0 or >0 as the probe sorts before, with or after item k of the page.
  int Compare(const Page& page, int k) const {
    const Item& it = page.item(k);
    if (word != it.word) return word < it.word ? -1 : 1;
    return CompareEntries(key, ref, it.key.view(), it.data_ref, dups);
  }
};

// Binary search of one page as the search does it: true when item *pos
// equals the entry; otherwise the entry lies between item *pos and the next
// (*pos items lie below it).
bool SearchPage(const Page& page, const Probe& probe, int* pos) {
  const int n = page.item_count;
  if (page.words_valid && n > 0) {
    // The items are in key order and no two compare equal, so the L/R/K
    // search below gives the same answer as this one: the items whose order
    // word is below the probe's all lie below it, those whose word is above
    // it above it; only the run of equal words needs whole comparisons. The
    // search over the words has no branch that depends on them.
    const uint64_t* w = page.words.data();
    const uint64_t* base = w;
    for (int len = n; len > 1;) {
      int half = len / 2;
      base = base[half] < probe.word ? base + half : base;
      len -= half;
    }
    int lo = int(base - w) + (*base < probe.word ? 1 : 0);
    int hi = lo;
    while (hi < n && w[hi] == probe.word) ++hi;
    while (lo < hi) {  // items lo+1..hi share the probe's word
      int k = (lo + hi) / 2 + 1;
      const Item& it = page.item(k);
      int c = CompareEntries(probe.key, probe.ref, it.key.view(), it.data_ref, probe.dups);
      if (c == 0) {
        *pos = k;
        return true;
      }
      if (c > 0) {
        lo = k;
      } else {
        hi = k - 1;
      }
    }
    *pos = lo;
    return false;
  }
  int l = 1;
  int r = n;
  int k = 0;
  while (l <= r) {
    k = (l + r) / 2;
    int c = probe.Compare(page, k);
    if (c <= 0) r = k - 1;
    if (c >= 0) l = k + 1;
  }
  if (l - r > 1) {
    *pos = k;
    return true;
  }
  *pos = r;
  return false;
}

// The items of two neighbour pages with their separator between them, in key
// order, while they are spread anew.
struct ItemRun {
  std::array<Item, 2 * kPageSize + 2> v;
  int n = 0;
  void Add(const Item& it) { v[size_t(n++)] = it; }
  void AddPage(const Page& p) {
    for (int i = 1; i <= p.item_count; ++i) Add(p.item(i));
  }
  // Page p's items with `entry` put after item r.
  void AddPageWith(const Page& p, int r, const Item& entry) {
    for (int i = 1; i <= p.item_count; ++i) {
      if (i == r + 1) Add(entry);
      Add(p.item(i));
    }
    if (r == p.item_count) Add(entry);
  }
};

// Left page `left` keeps the first left_n items of the run, the next one goes
// up as the separator, the right page gets the rest. The separator's child
// becomes the right page's LeftChild and the separator points at the right
// page, as in a rotation.
void Spread(const ItemRun& run, int left_n, Page* left, Page* right, int32_t right_no,
            Item* separator) {
  for (int i = 0; i < left_n; ++i) left->items[size_t(i)] = run.v[size_t(i)];
  left->item_count = left_n;
  *separator = run.v[size_t(left_n)];
  right->left_child = separator->child;
  separator->child = right_no;
  int right_n = run.n - left_n - 1;
  for (int i = 0; i < right_n; ++i) right->items[size_t(i)] = run.v[size_t(left_n + 1 + i)];
  right->item_count = right_n;
}

void RemoveItem(Page* p, int k) {
  for (int i = k; i < p->item_count; ++i) p->item(i) = p->item(i + 1);
  --p->item_count;
}

}  // namespace

int BTree::page_size() const {
  // A stored 0 is read as 62; the open refuses anything above 62.
  return st_.page_size <= 0 ? kPageSize : st_.page_size;
}

int BTree::Get(int32_t page_no, Page** page) {
  if (page_no < 1 || page_no > st_.page_count) return err::kFreeChain;
  return pages_.Fetch(page_no, page);
}

int BTree::GetForChange(int32_t page_no, Page** page) {
  if (int e = Get(page_no, page)) return e;
  return Changing(page_no, *page);
}

int BTree::Changing(int32_t page_no, Page* page) {
  page->Invalidate();
  return pages_.Change(page_no);
}

int BTree::NewPage(int32_t* page_no, Page** page) {
  if (int e = pages_.Allocate(page_no, page)) return e;
  (*page)->Invalidate();
  return 0;
}

// ---------------------------------------------------------------------------
// Search and the cursor

int BTree::Search(const IsamKeyStr& key, int32_t ref, bool* found, int32_t* ref_out) {
  KeyCursor& c = st_.cursor;
  c.valid = false;
  c.depth = 0;
  *found = false;
  const Probe probe(key, ref, dups());
  int32_t page_no = st_.root_page;
  while (page_no != 0 && !*found) {
    if (c.depth >= kMaxHeight) return err::kFreeChain;
    Page* p;
    if (int e = Get(page_no, &p)) return e;
    KeyCursor::Step& step = c.path[size_t(c.depth++)];
    step.page = page_no;
    int pos;
    if (SearchPage(*p, probe, &pos)) {
      *found = true;
      *ref_out = p->item(pos).data_ref;
      step.pos = pos;
    } else {
      step.pos = pos;
      page_no = p->child_at(pos);
    }
  }
  if (!*found) {
    while (c.depth > 0 && c.path[size_t(c.depth - 1)].pos == 0) --c.depth;
  }
  c.valid = true;
  return 0;
}

int BTree::NextStep(IsamKeyStr* key, int32_t* ref) {
  KeyCursor& c = st_.cursor;
  if (!c.valid) {
    bool found;
    int32_t found_ref;
    if (int e = Search(*key, *ref, &found, &found_ref)) return e;
  }
  // Descend to the leftmost leaf right of the current position.
  int32_t child = st_.root_page;
  if (c.depth > 0) {
    const KeyCursor::Step& s = c.path[size_t(c.depth - 1)];
    Page* p;
    if (int e = Get(s.page, &p)) return e;
    if (s.pos < 0 || s.pos > p->item_count) return err::kFreeChain;
    child = p->child_at(s.pos);
  }
  while (child != 0) {
    if (c.depth >= kMaxHeight) return err::kFreeChain;
    Page* p;
    if (int e = Get(child, &p)) return e;
    c.path[size_t(c.depth++)] = {child, 0};
    child = p->left_child;
  }
  c.valid = true;
  if (c.depth == 0) return kNoEntry;  // the index is empty
  for (;;) {
    KeyCursor::Step& s = c.path[size_t(c.depth - 1)];
    Page* p;
    if (int e = Get(s.page, &p)) return e;
    if (c.depth >= 2 && s.pos >= p->item_count) {
      --c.depth;
      continue;
    }
    if (s.pos < 0 || s.pos >= p->item_count) {
      c.depth = 0;  // the last item of the root was passed
      return kNoEntry;
    }
    ++s.pos;
    *key = p->item(s.pos).key;
    *ref = p->item(s.pos).data_ref;
    return 0;
  }
}

int BTree::Find(const IsamKeyStr& key, int32_t* ref_out) {
  *ref_out = 0;
  bool found;
  int32_t ref = 0;
  if (int e = Search(key, 0, &found, &ref)) return e;
  if (found) {
    *ref_out = ref;
    return 0;
  }
  if (!dups()) return kNoEntry;
  // With duplicates no entry has DataRef 0, so the search stops before the
  // first entry with this key, if there is one.
  IsamKeyStr next = key;
  int32_t next_ref = 0;
  if (int e = NextStep(&next, &next_ref)) return e;
  if (next.view() != key.view()) return kNoEntry;
  *ref_out = next_ref;
  return 0;
}

int BTree::SearchAtOrAbove(IsamKeyStr* key, int32_t* ref) {
  *ref = 0;
  bool found;
  int32_t found_ref = 0;
  if (int e = Search(*key, 0, &found, &found_ref)) return e;
  if (found) {
    *ref = found_ref;
    return 0;
  }
  return NextStep(key, ref);
}

int BTree::Next(IsamKeyStr* key, int32_t* ref) {
  if (st_.cursor.depth == 0) Clear();
  return NextStep(key, ref);
}

void BTree::Clear() {
  st_.cursor.depth = 0;
  st_.cursor.valid = true;
}

// ---------------------------------------------------------------------------
// Insertion

int BTree::Insert(const IsamKeyStr& key, int32_t ref) {
  if (int(key.size()) > st_.key_len) return err::kKeyTooLong;
  st_.cursor.valid = false;
  Item entry;
  entry.data_ref = ref;
  entry.child = 0;
  entry.SetKey(IsamKeyStr(key.view()));  // zero padding behind the characters
  PassUp up;
  if (int e = InsertBelow(st_.root_page, 1, 0, 0, entry, &up)) return e;
  if (up.has) {
    // The root split (or the index was empty): a new root above it.
    int32_t root_no;
    Page* root;
    if (int e = NewPage(&root_no, &root)) return e;
    root->item_count = 1;
    root->left_child = st_.root_page;
    root->item(1) = up.item;
    st_.root_page = root_no;
  }
  st_.entry_count = StepCount(st_.entry_count, 1);
  st_.header_dirty = true;
  return 0;
}

int BTree::InsertBelow(int32_t page_no, int depth, int32_t parent_no, int parent_pos,
                       const Item& entry, PassUp* up) {
  if (page_no == 0) {
    up->has = true;
    up->item = entry;
    return 0;
  }
  if (depth > kMaxHeight) return err::kFreeChain;
  Page* p;
  if (int e = Get(page_no, &p)) return e;
  int r;
  if (SearchPage(*p, Probe(entry.key, entry.data_ref, dups()), &r)) return err::kAddKeyExists;
  PassUp sub;
  if (int e = InsertBelow(p->child_at(r), depth + 1, page_no, r, entry, &sub)) return e;
  if (!sub.has) return 0;
  return InsertInto(page_no, r, sub.item, parent_no, parent_pos, up);
}

int BTree::InsertInto(int32_t a_no, int r, const Item& entry, int32_t parent_no, int parent_pos,
                      PassUp* up) {
  up->has = false;
  const int size = page_size();
  Page* a;
  if (int e = Get(a_no, &a)) return e;
  if (a->item_count < size) {
    if (int e = Changing(a_no, a)) return e;
    for (int i = a->item_count; i > r; --i) a->item(i + 1) = a->item(i);
    a->item(r + 1) = entry;
    ++a->item_count;
    return 0;
  }

  if (parent_no != 0) {
    // Try to move items into one sibling under the same parent: the right one
    // unless this page is the parent's last child.
    Page* parent;
    if (int e = Get(parent_no, &parent)) return e;
    if (parent->item_count > 0) {
      bool a_is_left = parent_pos < parent->item_count;
      int sep = a_is_left ? parent_pos + 1 : parent_pos;
      int32_t sib_no = a_is_left ? parent->item(sep).child : parent->child_at(parent_pos - 1);
      if (sib_no == a_no) return err::kFreeChain;
      Page* sib;
      if (int e = Get(sib_no, &sib)) return e;
      if (sib->item_count < size) {
        if (int e = Get(a_no, &a)) return e;
        if (int e = Get(parent_no, &parent)) return e;
        if (int e = Get(sib_no, &sib)) return e;
        if (int e = Changing(a_no, a)) return e;
        if (int e = Changing(sib_no, sib)) return e;
        if (int e = Changing(parent_no, parent)) return e;
        Page* left = a_is_left ? a : sib;
        Page* right = a_is_left ? sib : a;
        int32_t right_no = a_is_left ? sib_no : a_no;
        ItemRun run;
        if (a_is_left) {
          run.AddPageWith(*left, r, entry);
        } else {
          run.AddPage(*left);
        }
        Item down = parent->item(sep);
        down.child = right->left_child;
        run.Add(down);
        if (a_is_left) {
          run.AddPage(*right);
        } else {
          run.AddPageWith(*right, r, entry);
        }
        // The page that overflowed keeps ceil((T - 1) / 2) items.
        int left_n = a_is_left ? run.n / 2 : (run.n - 1) / 2;
        Spread(run, left_n, left, right, right_no, &parent->item(sep));
        return 0;
      }
    }
  }

  // Split: this page keeps the first half, a new page the last, and the
  // middle item goes up to the parent.
  int32_t b_no;
  Page* b;
  if (int e = NewPage(&b_no, &b)) return e;
  if (int e = Get(a_no, &a)) return e;
  if (int e = Changing(a_no, a)) return e;
  ItemRun run;
  run.AddPageWith(*a, r, entry);
  Item middle;
  Spread(run, size / 2, a, b, b_no, &middle);
  up->has = true;
  up->item = middle;
  return 0;
}

// ---------------------------------------------------------------------------
// Deletion

int BTree::Remove(const IsamKeyStr& key, int32_t ref) {
  st_.cursor.valid = false;
  Item entry;
  entry.data_ref = ref;
  entry.SetKey(key);
  bool underflow = false;
  if (st_.root_page == 0) return err::kDeleteKeyNotFound;
  if (int e = RemoveBelow(st_.root_page, 1, entry, &underflow)) return e;
  Page* root;
  if (int e = Get(st_.root_page, &root)) return e;
  if (root->item_count == 0) {
    int32_t old_root = st_.root_page;
    st_.root_page = root->left_child;
    if (int e = pages_.Free(old_root)) return e;
  }
  st_.entry_count = StepCount(st_.entry_count, -1);
  st_.header_dirty = true;
  return 0;
}

int BTree::RemoveBelow(int32_t page_no, int depth, const Item& entry, bool* underflow) {
  *underflow = false;
  if (page_no == 0) return err::kDeleteKeyNotFound;
  if (depth > kMaxHeight) return err::kFreeChain;
  Page* p;
  if (int e = Get(page_no, &p)) return e;
  int pos;
  bool h = false;
  if (SearchPage(*p, Probe(entry.key, entry.data_ref, dups()), &pos)) {
    if (p->left_child == 0) {
      if (int e = Changing(page_no, p)) return e;
      RemoveItem(p, pos);
      *underflow = p->item_count < page_size() / 2;
      return 0;
    }
    // Replace the item by its predecessor, the last item of the subtree left
    // of it.
    if (int e = RemovePredecessor(p->child_at(pos - 1), depth + 1, page_no, pos, &h)) return e;
    if (h) return Underflow(page_no, pos - 1, underflow);
    return 0;
  }
  if (int e = RemoveBelow(p->child_at(pos), depth + 1, entry, &h)) return e;
  if (h) return Underflow(page_no, pos, underflow);
  return 0;
}

int BTree::RemovePredecessor(int32_t q_no, int depth, int32_t p_no, int k, bool* underflow) {
  *underflow = false;
  if (depth > kMaxHeight) return err::kFreeChain;
  Page* q;
  if (int e = Get(q_no, &q)) return e;
  int last = q->item_count;
  if (last == 0) return err::kFreeChain;
  int32_t child = q->item(last).child;
  if (child != 0) {
    bool h = false;
    if (int e = RemovePredecessor(child, depth + 1, p_no, k, &h)) return e;
    if (h) return Underflow(q_no, last, underflow);
    return 0;
  }
  Page* p;
  if (int e = GetForChange(q_no, &q)) return e;
  if (int e = GetForChange(p_no, &p)) return e;
  if (int e = Get(q_no, &q)) return e;
  Item pred = q->item(last);
  --q->item_count;
  pred.child = p->item(k).child;
  p->item(k) = pred;
  *underflow = q->item_count < page_size() / 2;
  return 0;
}

int BTree::Underflow(int32_t c_no, int s, bool* underflow) {
  *underflow = false;
  const int n = page_size() / 2;
  Page* c;
  if (int e = Get(c_no, &c)) return e;
  if (c->item_count == 0 || s < 0 || s > c->item_count) return err::kFreeChain;
  int32_t a_no = c->child_at(s);
  bool a_is_left = s < c->item_count;
  int sep = a_is_left ? s + 1 : s;
  int32_t b_no = a_is_left ? c->item(sep).child : c->child_at(s - 1);
  int32_t left_no = a_is_left ? a_no : b_no;
  int32_t right_no = a_is_left ? b_no : a_no;
  if (left_no == right_no) return err::kFreeChain;
  Page* left;
  Page* right;
  if (int e = GetForChange(left_no, &left)) return e;
  if (int e = Get(right_no, &right)) return e;
  if (int e = GetForChange(c_no, &c)) return e;
  if (int e = Get(left_no, &left)) return e;

  int m = a_is_left ? right->item_count : left->item_count;
  int a_count = a_is_left ? left->item_count : right->item_count;
  int k = (m - n + 1) / 2;
  ItemRun run;
  run.AddPage(*left);
  Item down = c->item(sep);
  down.child = right->left_child;
  run.Add(down);
  run.AddPage(*right);

  if (k > 0) {
    // Borrow: the underflowing page ends with n - 1 + k items, the sibling
    // with m - k.
    if (int e = Changing(right_no, right)) return e;
    int left_n = a_is_left ? a_count + k : m - k;
    Spread(run, left_n, left, right, right_no, &c->item(sep));
    return 0;
  }
  // Merge the right page into the left one and drop the separator.
  if (run.n > kPageSize) return err::kFreeChain;
  for (int i = 0; i < run.n; ++i) left->items[size_t(i)] = run.v[size_t(i)];
  left->item_count = run.n;
  RemoveItem(c, sep);
  *underflow = c->item_count < n;
  return pages_.Free(right_no);
}

// ---------------------------------------------------------------------------
// The operations on an open fileblock

namespace {

// The error number of a failed call whose status is set (a file access
// failure); a failure that set none counts as a general one.
int Failed() {
  return IsamError() != 0 ? IsamError() : err::kSystemCall;
}

// The pages of one index of an open fileblock, through the page pool, for
// the length of one operation. A changing operation journals every page
// before its first change and the KeyHeader once, and Commit() writes what
// changed in write-ahead order.
class PoolPages : public PageAccess {
 public:
  PoolPages(PagePool& pool, FileBlock& fb, int index)
      : pool_(pool), fb_(fb), index_(index), st_(fb.keys[size_t(index - 1)]), before_(st_) {}

  int Fetch(int32_t page_no, Page** page) override {
    PageBuffer* b = pool_.Fetch(fb_, index_, page_no);
    if (!b) return Failed();
    *page = b->page;
    return 0;
  }

  int Change(int32_t page_no) override {
    PageBuffer* b = pool_.Find(&fb_, index_, page_no);
    if (!b) return err::kFreeChain;
    if (int e = JournalPage(b)) return e;
    b->dirty = true;
    return 0;
  }

  int Allocate(int32_t* page_no, Page** page) override {
    PageBuffer* b = pool_.Take();
    if (!b) return Failed();
    int32_t no;
    int32_t restore = kNoRestoreLink;
    // The journal's header image can give back the link of one page taken
    // from the free chain; a second page in the same call (a split that also
    // makes a new root) is appended instead, so that a replay always leaves
    // the chain whole.
    bool reused = st_.free_head != -1 && !reused_once_;
    if (reused) {
      if (st_.free_head < 1 || st_.free_head > st_.page_count) return err::kFreeChain;
      uint8_t link_bytes[4];
      if (!FileRead(fb_.index, PageOffset(fb_, index_, st_.free_head), link_bytes, 4)) {
        return Failed();
      }
      int32_t link = platform::LoadLeI32(link_bytes);
      if (link != -1 && (link < 1 || link > st_.page_count)) return err::kFreeChain;
      restore = link;
      no = st_.free_head;
    } else {
      // A damaged PageCount must not make page 0 (row 0, the KeyHeaders) or
      // a number past the largest one.
      if (st_.page_count < 0 || st_.page_count == INT32_MAX) return err::kFreeChain;
      no = st_.page_count + 1;
    }
    // The header image goes to the journal before the header changes.
    if (fb_.journal_on && !header_journaled_) {
      if (!JournalAppendKeyHeader(fb_, index_, before_, restore)) return Failed();
      header_journaled_ = true;
      wrote_ = true;
    }
    if (reused) reused_once_ = true;
    if (reused) {
      st_.free_head = restore;
      st_.free_count = StepCount(st_.free_count, -1);
    } else {
      st_.page_count = no;
      if (no > fb_.row_count) {
        if (!FileWriteZeros(fb_.index, (int64_t(fb_.row_count) + 1) * fb_.row_length,
                            fb_.row_length)) {
          --st_.page_count;
          return Failed();
        }
        ++fb_.row_count;
      }
    }
    st_.reused = reused;
    st_.header_dirty = true;
    wrote_ = true;
    allocated_.push_back(no);
    pool_.Own(b, &fb_, index_, no);
    b->dirty = true;
    // A page from the free chain holds the chain's next link until the
    // journal's header image with its restore link is on disk: it is written
    // only after a flush of the journal, like a page with a before-image.
    b->journal_pending = reused && fb_.journal_on;
    b->page->item_count = 0;
    b->page->left_child = 0;
    *page_no = no;
    *page = b->page;
    return 0;
  }

  int Free(int32_t page_no) override {
    PageBuffer* b = pool_.Find(&fb_, index_, page_no);
    if (!b) {
      b = pool_.Fetch(fb_, index_, page_no);
      if (!b) return Failed();
    }
    if (int e = JournalPage(b)) return e;
    freed_.push_back({page_no, st_.free_head});
    st_.free_head = page_no;
    st_.free_count = StepCount(st_.free_count, 1);
    st_.header_dirty = true;
    wrote_ = true;
    pool_.Release(b);
    return 0;
  }

  bool header_written() const { return header_written_; }
  // True when the header in memory is still the one from before the call.
  bool header_unchanged() const { return st_.entry_count == before_.entry_count; }

  // The in-memory header goes back to what it was before the operation.
  void ForgetHeaderChanges() {
    KeyCursor cursor = st_.cursor;
    st_ = before_;
    st_.cursor = cursor;
  }

  // DeleteKey journals the KeyHeader before it starts.
  int JournalHeaderNow() {
    if (!fb_.journal_on || header_journaled_) return 0;
    if (!JournalAppendKeyHeader(fb_, index_, before_, kNoRestoreLink)) return Failed();
    header_journaled_ = true;
    wrote_ = true;
    return 0;
  }

  // The end of a changing operation that ended without error: the journal is
  // flushed, then the pages, the links of freed pages and the key headers are
  // written, the index file is flushed and the journal emptied. An operation
  // that journaled and changed nothing has nothing to do.
  int Commit() {
    if (!wrote_ && !st_.header_dirty) return 0;
    if (fb_.journal_on) {
      if (!header_journaled_) {
        if (!JournalAppendKeyHeader(fb_, index_, before_, kNoRestoreLink)) return Failed();
        header_journaled_ = true;
      }
      if (!JournalFlush(fb_)) return Failed();
      pool_.ClearJournalPending();
    }
    if (!pool_.WriteAll(fb_)) return Failed();
    for (const auto& [page_no, link] : freed_) {
      uint8_t bytes[4];
      platform::StoreLeI32(bytes, link);
      if (!FileWrite(fb_.index, PageOffset(fb_, index_, page_no), bytes, 4)) return Failed();
    }
    header_written_ = true;
    for (size_t k = 0; k < fb_.keys.size(); ++k) {
      if (fb_.keys[k].header_dirty && !WriteKeyHeader(fb_, int(k + 1))) return Failed();
    }
    if (!FileFlush(fb_.index)) return Failed();
    // Everything is written and flushed. Whatever a failed emptying leaves
    // in the journal, the whole set of images or nothing, is consistent
    // either way; one more try makes the call a success.
    if (fb_.journal_on && !JournalEmpty(fb_)) {
      int dos = IsamDosError();
      IsamClearStatus();
      if (!JournalEmpty(fb_)) {
        if (dos) IsamSetDosError(uint32_t(dos));
        return Failed();
      }
    }
    return 0;
  }

 private:
  int JournalPage(PageBuffer* b) {
    if (!fb_.journal_on) return 0;
    if (std::find(journaled_.begin(), journaled_.end(), b->page_no) != journaled_.end()) return 0;
    // A page allocated in this operation has no before-image: the header
    // image gives it back.
    if (std::find(allocated_.begin(), allocated_.end(), b->page_no) != allocated_.end()) return 0;
    if (b->page->item_count < 1) return err::kFreeChain;  // no image can hold it
    const int key_len = st_.key_len;
    items_.resize(PackedPageBytes(b->page->item_count, key_len));
    PackPage(*b->page, key_len, items_.data());
    if (!JournalAppendPage(fb_, index_, b->page_no, b->page->item_count, b->page->left_child,
                           items_.data() + kPageHeaderBytes)) {
      return Failed();
    }
    b->journal_pending = true;
    journaled_.push_back(b->page_no);
    wrote_ = true;
    return 0;
  }

  PagePool& pool_;
  FileBlock& fb_;
  int index_;
  IndexState& st_;
  const IndexState before_;  // the header image
  bool header_journaled_ = false;
  bool wrote_ = false;
  std::vector<int32_t> journaled_;
  std::vector<int32_t> allocated_;
  std::vector<std::pair<int32_t, int32_t>> freed_;  // page, link to write into it
  bool reused_once_ = false;                        // a page was taken from the free chain
  bool header_written_ = false;                     // the headers went to disk (after their images)
  std::vector<uint8_t> items_;
};

// The pages of one index for a reading operation: nothing is changed.
class ReadPages : public PageAccess {
 public:
  ReadPages(PagePool& pool, FileBlock& fb, int index) : pool_(pool), fb_(fb), index_(index) {}
  int Fetch(int32_t page_no, Page** page) override {
    PageBuffer* b = pool_.Fetch(fb_, index_, page_no);
    if (!b) return Failed();
    *page = b->page;
    return 0;
  }
  int Change(int32_t) override { return err::kFreeChain; }
  int Allocate(int32_t*, Page**) override { return err::kFreeChain; }
  int Free(int32_t) override { return err::kFreeChain; }

 private:
  PagePool& pool_;
  FileBlock& fb_;
  int index_;
};

PagePool* Pool() {
  PagePool* pool = ThePagePool();
  if (!pool) IsamSetError(err::kNotInitialized);
  return pool;
}

// Ends a changing operation: on success (or a plain "exists"/"not found")
// commits, else replays the journal. A failure that the replay repaired is
// reported as `repaired`, except damage found in the index, which keeps its
// own number; a failed replay gives err::kReplayFailed.
void Finish(FileBlock& fb, PoolPages& pages, int error, int repaired) {
  bool plain = error == 0 || error == err::kAddKeyExists || error == err::kDeleteKeyNotFound;
  if (plain) {
    int e = pages.Commit();
    if (e == 0) {
      if (error) IsamSetError(error);
      return;
    }
    error = e;
  }
  int dos = IsamDosError();
  // Until the header is written (after its image is in the journal) the
  // header on disk is the one from before the call; after that, the replay
  // puts it back from its image.
  if (!pages.header_written()) pages.ForgetHeaderChanges();
  if (!fb.journal_on) {
    // Nothing to replay from: the pages in memory go, the error stays.
    DropPages(&fb);
    IsamSetError(error);
    return;
  }
  if (JournalReplay(fb)) {
    IsamClearStatus();
    // Only emptying the journal failed, and the journal held nothing to
    // replay any more: the call's changes are on disk and the journal is now
    // empty, so the call succeeded after all.
    if (pages.header_written() && !pages.header_unchanged()) return;
    IsamSetError(error == err::kFreeChain ? error : repaired);
  } else {
    IsamSetError(err::kReplayFailed);
  }
  if (dos) IsamSetDosError(uint32_t(dos));
}

// A search that found nothing: the tree's own "no entry", or a not-found
// number from below.
bool NotFound(int e) {
  return e == BTree::kNoEntry || (e >= err::kNotFoundFirst && e <= err::kNotFoundLast);
}

}  // namespace

void AddKey(FileBlock* fb, int index, int32_t data_ref, const IsamKeyStr& key) {
  if (!EnterIndex(fb, index)) return;
  IndexState& st = fb->keys[size_t(index - 1)];
  if (int(key.size()) > st.key_len) {
    IsamSetError(err::kKeyTooLong);
    return;
  }
  PagePool* pool = Pool();
  if (!pool || !Writable(fb) || !JournalRepairPending(*fb)) return;
  st.cursor.valid = false;
  PoolPages pages(*pool, *fb, index);
  BTree tree(pages, st);
  int e = tree.Insert(key, data_ref);
  Finish(*fb, pages, e, err::kAddKeyRepaired);
}

void DeleteKey(FileBlock* fb, int index, int32_t data_ref, const IsamKeyStr& key) {
  if (!EnterIndex(fb, index)) return;
  IndexState& st = fb->keys[size_t(index - 1)];
  st.cursor.valid = false;
  PagePool* pool = Pool();
  if (!pool || !Writable(fb) || !JournalRepairPending(*fb)) return;
  PoolPages pages(*pool, *fb, index);
  int e = pages.JournalHeaderNow();
  if (e == 0) {
    BTree tree(pages, st);
    e = tree.Remove(key, data_ref);
  }
  Finish(*fb, pages, e, err::kDeleteKeyRepaired);
}

void FindKey(FileBlock* fb, int index, int32_t& data_ref, const IsamKeyStr& key) {
  data_ref = 0;
  if (!EnterIndex(fb, index)) return;
  PagePool* pool = Pool();
  if (!pool) return;
  ReadPages pages(*pool, *fb, index);
  int e = BTree(pages, fb->keys[size_t(index - 1)]).Find(key, &data_ref);
  if (NotFound(e)) e = err::kFindKeyNotFound;
  if (e) IsamSetError(e);
}

void SearchKey(FileBlock* fb, int index, int32_t& data_ref, IsamKeyStr& key) {
  data_ref = 0;
  if (!EnterIndex(fb, index)) return;
  PagePool* pool = Pool();
  if (!pool) return;
  ReadPages pages(*pool, *fb, index);
  int e = BTree(pages, fb->keys[size_t(index - 1)]).SearchAtOrAbove(&key, &data_ref);
  if (NotFound(e)) e = err::kSearchKeyNotFound;
  if (e) IsamSetError(e);
}

void NextKey(FileBlock* fb, int index, int32_t& data_ref, IsamKeyStr& key) {
  if (!EnterIndex(fb, index)) return;
  PagePool* pool = Pool();
  if (!pool) return;
  ReadPages pages(*pool, *fb, index);
  int e = BTree(pages, fb->keys[size_t(index - 1)]).Next(&key, &data_ref);
  if (e == BTree::kNoEntry) e = err::kNextKeyNone;
  if (e) IsamSetError(e);
}

void ClearKey(FileBlock* fb, int index) {
  if (!EnterIndex(fb, index)) return;
  KeyCursor& c = fb->keys[size_t(index - 1)].cursor;
  c.depth = 0;
  c.valid = true;
}

}  // namespace kv::engine
