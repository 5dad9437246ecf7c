#include "core/engine/integrity.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "core/engine/btree.h"
#include "core/engine/index_file.h"
#include "core/engine/journal.h"
#include "core/engine/key_order.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"

namespace kv::engine {
namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// A key printed for a problem text: its characters, bytes outside ASCII as
// \xNN, so that a damaged key cannot garble the output.
std::string Printable(std::string_view key) {
  std::string out;
  for (char ch : key) {
    auto b = uint8_t(ch);
    if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

struct Bound {
  const Item* item = nullptr;  // nullptr: unbounded
};

class IndexChecker {
 public:
  IndexChecker(const ReadAtFn& read, int64_t row_length, int32_t row_count, const IndexState& st,
               int index_no, std::vector<std::string>* problems)
      : read_(read),
        row_length_(row_length),
        row_count_(row_count),
        st_(st),
        index_no_(index_no),
        problems_(problems) {}

  void Run() {
    if (!CheckHeader()) return;
    state_.assign(size_t(st_.page_count) + 1, kUnseen);
    CheckFreeChain();
    if (st_.root_page != 0) {
      int64_t entries = 0;
      int leaf_depth = -1;
      Walk(st_.root_page, 1, Bound{}, Bound{}, &entries, &leaf_depth);
      if (entries != st_.entry_count) {
        Problem(Format("EntryCount är %d men trädet har %lld poster", st_.entry_count,
                       static_cast<long long>(entries)));
      }
    } else if (st_.entry_count != 0) {
      Problem(Format("EntryCount är %d men indexet är tomt", st_.entry_count));
    }
    for (int32_t p = 1; p <= st_.page_count; ++p) {
      if (state_[size_t(p)] == kUnseen) {
        Problem(Format("sida %d används inte och är inte fri", p));
      }
    }
  }

 private:
  enum PageState : uint8_t { kUnseen, kFree, kInTree };

  void Problem(const std::string& text) {
    problems_->push_back(Format("index %d: ", index_no_) + text);
  }

  int page_size() const { return st_.page_size == 0 ? kPageSize : st_.page_size; }

  bool CheckHeader() {
    bool ok = true;
    if (st_.page_size < 0 || st_.page_size > kPageSize) {
      Problem(Format("PageSize %d är ogiltig", st_.page_size));
      ok = false;
    }
    if (st_.key_len < 1 || st_.key_len > kMaxKeyLen ||
        st_.page_bytes != ItemBytes(st_.key_len) * page_size() + 6) {
      Problem(Format("PageBytes %d passar inte PageSize %d", st_.page_bytes, st_.page_size));
      ok = false;
    }
    if (st_.allow_duplicates > 1) {
      Problem(Format("AllowDuplicates är %d", st_.allow_duplicates));
    }
    if (st_.page_count < 0) {
      Problem(Format("PageCount %d är negativ", st_.page_count));
      ok = false;
    } else if (st_.page_count > row_count_) {
      Problem(Format("PageCount %d men filen har bara %d sidrader", st_.page_count, row_count_));
      ok = false;
    }
    if (st_.root_page < 0 || st_.root_page > st_.page_count) {
      Problem(Format("RootPage %d utanför 0..%d", st_.root_page, st_.page_count));
      ok = false;
    }
    if (st_.entry_count < 0) Problem(Format("EntryCount %d är negativ", st_.entry_count));
    if (st_.free_count < 0 || st_.free_count > st_.page_count) {
      Problem(Format("FreeCount %d utanför 0..%d", st_.free_count, st_.page_count));
    }
    return ok;
  }

  int64_t SlotOffset(int32_t page) const { return int64_t(page) * row_length_ + st_.slot_start; }

  void CheckFreeChain() {
    int32_t link = st_.free_head;
    int32_t count = 0;
    while (link != -1) {
      if (link < 1 || link > st_.page_count) {
        Problem(Format("fria sidors kedja: länken %d utanför 1..%d", link, st_.page_count));
        break;
      }
      if (state_[size_t(link)] == kFree) {
        Problem(Format("fria sidors kedja: sidan %d nås två gånger (kedjan går i ring)", link));
        break;
      }
      state_[size_t(link)] = kFree;
      ++count;
      uint8_t bytes[4];
      if (!read_(SlotOffset(link), bytes, 4)) {
        Problem(Format("fria sidors kedja: sidan %d kan inte läsas", link));
        break;
      }
      link = platform::LoadLeI32(bytes);
    }
    if (count != st_.free_count && link == -1) {
      Problem(Format("FreeCount är %d men kedjan har %d fria sidor", st_.free_count, count));
    }
  }

  bool InOrder(const Item& a, const Item& b) const {
    return CompareEntries(a.key.view(), a.data_ref, b.key.view(), b.data_ref,
                          st_.allow_duplicates != 0) < 0;
  }

  void Walk(int32_t page_no, int depth, Bound low, Bound high, int64_t* entries, int* leaf_depth) {
    if (depth > kMaxHeight) {
      Problem(Format("sida %d ligger djupare än %d nivåer", page_no, kMaxHeight));
      return;
    }
    if (page_no < 1 || page_no > st_.page_count) {
      Problem(Format("sidnummer %d utanför 1..%d", page_no, st_.page_count));
      return;
    }
    PageState& seen = state_[size_t(page_no)];
    if (seen == kFree) {
      Problem(Format("sida %d är både i trädet och fri", page_no));
      return;
    }
    if (seen == kInTree) {
      Problem(Format("sida %d nås två gånger", page_no));
      return;
    }
    seen = kInTree;
    std::vector<uint8_t> bytes(size_t(st_.page_bytes));
    if (!read_(SlotOffset(page_no), bytes.data(), bytes.size())) {
      Problem(Format("sida %d kan inte läsas", page_no));
      return;
    }
    auto page = std::make_unique<Page>();
    if (!UnpackPage(bytes.data(), st_.key_len, page_size(), page.get())) {
      Problem(Format("sida %d: ItemCount %u eller en nyckellängd är för stor", page_no,
                     unsigned(platform::LoadLe16(bytes.data()))));
      return;
    }
    const Page& p = *page;
    bool is_root = depth == 1;
    if (p.item_count < 1 || (!is_root && p.item_count < page_size() / 2)) {
      Problem(Format("sida %d har %d poster, minst %d krävs", page_no, p.item_count,
                     is_root ? 1 : page_size() / 2));
    }
    *entries += p.item_count;
    for (int i = 1; i <= p.item_count; ++i) {
      const Item& it = p.item(i);
      const Item* before = i == 1 ? low.item : &p.item(i - 1);
      if (before && !InOrder(*before, it)) {
        bool same_key = CompareKeys(before->key.view(), it.key.view()) == 0;
        if (same_key && st_.allow_duplicates == 0) {
          Problem(Format("sida %d: nyckeln \"%s\" finns två gånger i ett unikt index", page_no,
                         Printable(it.key.view()).c_str()));
        } else if (same_key && before->data_ref == it.data_ref) {
          Problem(Format("sida %d: nyckeln \"%s\" med post %d finns två gånger", page_no,
                         Printable(it.key.view()).c_str(), it.data_ref));
        } else {
          Problem(Format("sida %d: post %d (\"%s\") står i fel ordning", page_no, i,
                         Printable(it.key.view()).c_str()));
        }
      }
    }
    if (p.item_count >= 1 && high.item && !InOrder(p.item(p.item_count), *high.item)) {
      Problem(Format("sida %d: post %d (\"%s\") står i fel ordning", page_no, p.item_count,
                     Printable(p.item(p.item_count).key.view()).c_str()));
    }

    bool leaf = p.left_child == 0;
    for (int i = 1; i <= p.item_count; ++i) {
      if ((p.item(i).child == 0) != leaf) {
        Problem(Format("sida %d: blandar löv- och grenpekare", page_no));
        return;
      }
    }
    if (leaf) {
      if (*leaf_depth < 0) *leaf_depth = depth;
      if (*leaf_depth != depth) {
        Problem(Format("lövet %d ligger på djup %d, andra löv på djup %d", page_no, depth,
                       *leaf_depth));
      }
      return;
    }
    for (int i = 0; i <= p.item_count; ++i) {
      Bound lo{i == 0 ? low.item : &p.item(i)};
      Bound hi{i == p.item_count ? high.item : &p.item(i + 1)};
      Walk(p.child_at(i), depth + 1, lo, hi, entries, leaf_depth);
    }
  }

  const ReadAtFn& read_;
  int64_t row_length_;
  int32_t row_count_;
  const IndexState& st_;
  int index_no_;
  std::vector<std::string>* problems_;
  std::vector<PageState> state_;
};

}  // namespace

void CheckIndex(const ReadAtFn& read, int64_t row_length, int32_t row_count,
                const IndexState& state, int index_no, std::vector<std::string>* problems) {
  IndexChecker(read, row_length, row_count, state, index_no, problems).Run();
}

namespace {

// Reads through the file handle itself, so that the check never touches the
// engine status.
bool ReadSlot(FileSlot& slot, int64_t offset, uint8_t* buf, size_t n) {
  if (!slot.file || offset < 0) return false;
  size_t got = 0;
  return slot.file->Read(uint64_t(offset), buf, n, &got) == 0 && got == n;
}

int64_t LengthOf(FileSlot& slot) {
  uint64_t length = 0;
  if (!slot.file || slot.file->Length(&length) != 0) return -1;
  return int64_t(length);
}

void CheckData(FileBlock& fb, std::vector<std::string>* problems) {
  auto problem = [&](const std::string& text) { problems->push_back("datafilen: " + text); };
  uint8_t bytes[kDataHeaderSize];
  if (!ReadSlot(fb.data, 0, bytes, sizeof bytes)) {
    problem("huvudet kan inte läsas");
    return;
  }
  DataHeader h = DecodeDataHeader(bytes);
  if (bytes[20] != 0) problem(Format("InUse-byten är %u, inte 0", unsigned(bytes[20])));
  const DataHeader& m = fb.header;
  if (h.free_head != m.free_head || h.free_count != m.free_count ||
      h.record_count != m.record_count || h.record_length != m.record_length ||
      h.key_count != m.key_count) {
    problem(Format(
        "huvudet i filen skiljer sig från huvudet i minnet (FreeHead %d/%d, "
        "FreeCount %d/%d, RecordCount %d/%d)",
        h.free_head, m.free_head, h.free_count, m.free_count, h.record_count, m.record_count));
  }
  if (h.record_length < kDataHeaderSize) {
    problem(Format("RecordLength %d är mindre än %d", h.record_length, kDataHeaderSize));
    return;
  }
  if (h.key_count > kMaxKeys) problem(Format("KeyCount %d är större än %d", h.key_count, kMaxKeys));
  int64_t length = LengthOf(fb.data);
  if (h.record_count < 0) {
    problem(Format("RecordCount %d är negativ", h.record_count));
    return;
  }
  if (length < (int64_t(h.record_count) + 1) * h.record_length) {
    problem(Format("filen har %lld byte men RecordCount %d kräver %lld",
                   static_cast<long long>(length), h.record_count,
                   static_cast<long long>((int64_t(h.record_count) + 1) * h.record_length)));
    return;
  }
  // The free chain of records.
  std::vector<bool> seen(size_t(h.record_count) + 1, false);
  int32_t link = h.free_head;
  int32_t count = 0;
  while (link != -1) {
    if (link < 1 || link > h.record_count) {
      problem(Format("raderade posters kedja: länken %d utanför 1..%d", link, h.record_count));
      return;
    }
    if (seen[size_t(link)]) {
      problem(Format("raderade posters kedja: post %d nås två gånger (kedjan går i ring)", link));
      return;
    }
    seen[size_t(link)] = true;
    ++count;
    uint8_t next[4];
    if (!ReadSlot(fb.data, int64_t(link) * h.record_length, next, 4)) {
      problem(Format("raderade posters kedja: post %d kan inte läsas", link));
      return;
    }
    link = platform::LoadLeI32(next);
  }
  if (count != h.free_count) {
    problem(Format("FreeCount är %d men kedjan har %d raderade poster", h.free_count, count));
  }
}

void CheckIndexes(FileBlock& fb, std::vector<std::string>* problems) {
  if (fb.keys.empty()) return;
  if (!fb.index.file) {
    problems->push_back("indexfilen är inte öppen");
    return;
  }
  int64_t length = LengthOf(fb.index);
  if (fb.row_length <= 0 || length < fb.row_length) {
    problems->push_back("indexfilen är kortare än sin första rad");
    return;
  }
  int32_t rows = int32_t(std::min<int64_t>(length / fb.row_length - 1, INT32_MAX));
  // A part of a row after the last whole one is what a failed append of a
  // row left; the next append writes over it.
  ReadAtFn read = [&fb](int64_t offset, uint8_t* buf, size_t n) {
    return ReadSlot(fb.index, offset, buf, n);
  };
  for (size_t k = 0; k < fb.keys.size(); ++k) {
    const IndexState& m = fb.keys[k];
    int index_no = int(k + 1);
    uint8_t bytes[kKeyHeaderSize];
    if (!ReadSlot(fb.index, m.slot_start, bytes, sizeof bytes)) {
      problems->push_back(Format("index %d: huvudet kan inte läsas", index_no));
      continue;
    }
    IndexState h;
    DecodeKeyHeader(bytes, &h);
    h.slot_start = m.slot_start;
    if (DeriveKeyLen(&h) != 0) h.key_len = 0;  // reported by CheckIndex
    if (h.free_head != m.free_head || h.free_count != m.free_count ||
        h.page_count != m.page_count || h.page_bytes != m.page_bytes ||
        h.root_page != m.root_page || h.allow_duplicates != m.allow_duplicates ||
        h.entry_count != m.entry_count) {
      problems->push_back(Format(
          "index %d: huvudet i filen skiljer sig från huvudet i minnet "
          "(FreeHead %d/%d, FreeCount %d/%d, PageCount %d/%d, RootPage %d/%d, EntryCount %d/%d)",
          index_no, h.free_head, m.free_head, h.free_count, m.free_count, h.page_count,
          m.page_count, h.root_page, m.root_page, h.entry_count, m.entry_count));
    }
    CheckIndex(read, fb.row_length, rows, h, index_no, problems);
  }
}

void CheckJournal(FileBlock& fb, std::vector<std::string>* problems) {
  // A fileblock opened for reading only does not hold its journal open.
  FileSlot own;
  if (!fb.journal.file) {
    own.name = WithExtension(fb.data.name, "DIA");
    platform::Env* env = platform::CurrentEnv();
    if (!env->FileExists(own.name)) return;  // made by the next open
    if (env->OpenFile(own.name, platform::OpenMode::kReadOnly, &own.file) != 0) {
      problems->push_back("journalen kan inte öppnas");
      return;
    }
  }
  FileSlot& journal = fb.journal.file ? fb.journal : own;
  int64_t length = LengthOf(journal);
  if (length < 0) {
    problems->push_back("journalen kan inte läsas");
  } else if (length == 0) {
    problems->push_back("journalen är 0 byte lång och kan inte läsas");
  } else if (length > 1) {
    int images = 0;
    int64_t pos = 1;
    while (pos + 2 <= length) {
      uint8_t code_bytes[4];
      if (!ReadSlot(journal, pos, code_bytes, 4)) break;
      int code = platform::LoadLe16(code_bytes);
      if (code == kHeaderImageCode) {
        pos += kHeaderImageSize;
      } else if (code >= 1 && code <= kPageSize) {
        int index = platform::LoadLe16(code_bytes + kPageImageIndexAt);
        if (index < 1 || index > int(fb.keys.size())) {
          problems->push_back(
              Format("journalen: sidbild för index %d som inte finns, vid byte %lld", index,
                     static_cast<long long>(pos)));
          return;
        }
        pos += int64_t(code) * ItemBytes(fb.keys[size_t(index - 1)].key_len) + kPageImageFixedSize;
      } else if (code == kEndMarkCode) {
        break;
      } else {
        problems->push_back(Format("journalen: okänd kod %d vid byte %lld, den kan inte spelas upp",
                                   code, static_cast<long long>(pos)));
        return;
      }
      ++images;
    }
    problems->push_back(
        Format("journalen har %d bilder (%lld byte) som ska spelas upp: "
               "reparation behövs",
               images, static_cast<long long>(length)));
  }
}

}  // namespace

std::vector<std::string> CheckFileBlock(FileBlock& fb) {
  std::vector<std::string> problems;
  CheckData(fb, &problems);
  CheckIndexes(fb, &problems);
  CheckJournal(fb, &problems);
  return problems;
}

std::vector<std::string> CheckIndexesAgainstRecords(FileBlock& fb, const RecordKeyFn& key_of) {
  std::vector<std::string> problems;
  const int32_t length = FileLen(&fb);
  std::vector<uint8_t> record(size_t(std::max<int32_t>(fb.header.record_length, 4)));
  // Whether each record is in use, read once.
  std::vector<char> in_use(size_t(std::max(length, 1)), 0);
  for (int32_t r = 1; r < length; ++r) {
    GetRec(&fb, r, record.data());
    if (!IsamSucceeded()) {
      problems.push_back(Format("post %d kan inte läsas (fel %d)", r, IsamError()));
      IsamClearStatus();
      return problems;
    }
    in_use[size_t(r)] = platform::LoadLeI32(record.data()) == 0;
  }
  for (int index = 1; index <= int(fb.keys.size()); ++index) {
    const int key_len = fb.keys[size_t(index - 1)].key_len;
    std::vector<int> entries(size_t(std::max(length, 1)), 0);
    ClearKey(&fb, index);
    for (;;) {
      int32_t ref = 0;
      IsamKeyStr key;
      NextKey(&fb, index, ref, key);
      if (!IsamSucceeded()) {
        if (IsamError() != err::kNextKeyNone) {
          problems.push_back(
              Format("index %d kan inte läsas till slut (fel %d)", index, IsamError()));
          entries.clear();
        }
        break;
      }
      const std::string shown = Printable(key.view());
      if (ref < 1 || ref >= length) {
        problems.push_back(
            Format("index %d: nyckeln \"%s\" pekar på post %d utanför datafilen "
                   "(%d poster)",
                   index, shown.c_str(), ref, length - 1));
        continue;
      }
      if (!in_use[size_t(ref)]) {
        problems.push_back(Format("index %d: nyckeln \"%s\" pekar på post %d, som inte används",
                                  index, shown.c_str(), ref));
        continue;
      }
      ++entries[size_t(ref)];
      if (!key_of) continue;
      GetRec(&fb, ref, record.data());
      std::string own = key_of(index, record.data(), record.size()).substr(0, size_t(key_len));
      if (IsamSucceeded() && own != key.view()) {
        problems.push_back(
            Format("index %d: nyckeln \"%s\" pekar på post %d, vars nyckel är "
                   "\"%s\"",
                   index, shown.c_str(), ref, Printable(own).c_str()));
      }
    }
    if (!key_of || entries.empty()) continue;
    for (int32_t r = 1; r < length; ++r) {
      if (!in_use[size_t(r)] || entries[size_t(r)] == 1) continue;
      GetRec(&fb, r, record.data());
      std::string own = key_of(index, record.data(), record.size()).substr(0, size_t(key_len));
      problems.push_back(Format("post %d (nyckel \"%s\") har %d poster i index %d i stället för 1",
                                r, Printable(own).c_str(), entries[size_t(r)], index));
    }
  }
  IsamClearStatus();
  return problems;
}

}  // namespace kv::engine
