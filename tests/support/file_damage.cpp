// The damages of the damage fuzz test, shared with the seed generator of the
// coverage-guided fuzzers (fuzz/): bytes flipped, a file cut short or
// lengthened with garbage, a header field zeroed or set to an extreme count,
// two pages swapped, a forged journal, a record field or an index page field
// damaged, a settings field overwritten. Each damage is drawn from `rng`, so
// that a seed replays it.
#include "support/file_damage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <sstream>

#include "core/platform/byte_order.h"

namespace kv::test {

namespace fs = std::filesystem;

const char* DamageName(Damage d) {
  switch (d) {
    case Damage::kFlipBytes:
      return "flip";
    case Damage::kTruncate:
      return "truncate";
    case Damage::kExtend:
      return "extend";
    case Damage::kZeroHeaderField:
      return "zero-field";
    case Damage::kExtremeCount:
      return "extreme-count";
    case Damage::kSwapPages:
      return "swap";
    case Damage::kForgedJournal:
      return "forged-journal";
    case Damage::kRecordField:
      return "record-field";
    case Damage::kIndexPage:
      return "index-page";
    case Damage::kSettingsField:
      return "settings-field";
    case Damage::kCount:
      break;
  }
  return "?";
}

bool HasExt(const fs::path& p, const char* ext) {
  std::string e = p.extension().string();
  for (char& c : e) c = char(std::toupper(uint8_t(c)));
  return e == ext;
}

// The block that a swap exchanges: a record of a data file, a page row of an
// index file (both from the file's own header, before damage), else 512.
size_t BlockOf(const fs::path& p, const Bytes& b) {
  size_t block = 512;
  if (HasExt(p, ".DAT") && b.size() >= 16) block = platform::LoadLe32(b.data() + 12);
  if (HasExt(p, ".IX") && b.size() >= 16) block = platform::LoadLe32(b.data() + 12);
  return std::clamp<size_t>(block, 16, std::max<size_t>(16, b.size() / 2));
}

// The header fields of the engine's files (data header and KeyHeader).
constexpr size_t kFieldOffsets[] = {0, 4, 8, 12, 16, 22};

std::string ApplyDamage(Bytes& b, const fs::path& p, Damage d, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  std::ostringstream what;
  what << p.filename().string() << " " << DamageName(d);
  switch (d) {
    case Damage::kFlipBytes: {
      int n = 1 + int(pick(8));
      // Headers and the first pages are where damage matters most.
      size_t span = pick(2) ? std::min<size_t>(b.size(), 6000) : b.size();
      for (int i = 0; i < n && !b.empty(); ++i) {
        size_t at = pick(span);
        b[at] = uint8_t(rng());
        what << " @" << at;
      }
      break;
    }
    case Damage::kTruncate: {
      size_t len = pick(b.size() + 1);
      b.resize(len);
      what << " to " << len;
      break;
    }
    case Damage::kExtend: {
      size_t n = 1 + pick(5000);
      for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(rng()));
      what << " by " << n;
      break;
    }
    case Damage::kZeroHeaderField:
    case Damage::kExtremeCount: {
      static constexpr uint32_t kExtremes[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE,
                                               1,          2,          0x10000,    0x7FFF};
      size_t at = kFieldOffsets[pick(std::size(kFieldOffsets))];
      // Engine files hold further KeyHeaders and headers at other places; any
      // aligned word of the first 64 bytes is fair game as well.
      if (pick(3) == 0) at = 4 * pick(16);
      uint32_t v = d == Damage::kZeroHeaderField ? 0 : kExtremes[pick(std::size(kExtremes))];
      if (at + 4 <= b.size()) platform::StoreLe32(b.data() + at, v);
      what << " @" << at << "=" << v;
      break;
    }
    case Damage::kSwapPages: {
      size_t block = BlockOf(p, b);
      size_t blocks = b.size() / block;
      if (blocks >= 2) {
        size_t i = pick(blocks), j = pick(blocks);
        std::swap_ranges(b.begin() + long(i * block), b.begin() + long((i + 1) * block),
                         b.begin() + long(j * block));
        what << " " << i << "<->" << j << " of " << block;
      }
      break;
    }
    case Damage::kForgedJournal: {
      // Header images of the data file or the index with extreme or random
      // fields and restore links, and page images of random pages: what a
      // replay at the next open writes back.
      static constexpr int32_t kValues[] = {-2, -1, 0, 1, 2, 3, 5, 100, 0x7FFFFFFF, INT32_MIN};
      auto value = [&] { return pick(2) ? kValues[pick(std::size(kValues))] : int32_t(rng()); };
      b.assign(1, 0);
      int images = 1 + int(pick(4));
      for (int i = 0; i < images; ++i) {
        size_t at = b.size();
        if (pick(2)) {
          b.resize(at + 36, 0);
          platform::StoreLe16(b.data() + at, 1000);
          platform::StoreLe16(b.data() + at + 2, uint16_t(pick(3)));
          for (int f = 0; f < 8; ++f) {
            platform::StoreLe32(b.data() + at + 4 + 4 * size_t(f), uint32_t(value()));
          }
          what << " header";
        } else {
          size_t n = 1 + pick(62);
          size_t item = 39;  // every register file's key is 30 characters
          b.resize(at + 14 + n * item, 0);
          platform::StoreLe16(b.data() + at, uint16_t(n));
          platform::StoreLe16(b.data() + at + 2, uint16_t(pick(3)));
          for (size_t k = 0; k < n * item; ++k) b[at + 6 + k] = uint8_t(pick(4) ? rng() : 0);
          platform::StoreLe32(b.data() + at + 6 + n * item, uint32_t(value()));
          platform::StoreLe32(b.data() + at + 10 + n * item, uint32_t(value()));
          what << " page" << n;
        }
      }
      break;
    }
    case Damage::kRecordField: {
      // Any place of a record (a DataStatus, a text's length byte, a number,
      // a six-byte real): an extreme word, 0xFF bytes or random bytes.
      size_t length = BlockOf(p, b);
      size_t records = b.size() / length;
      if (records < 2) break;
      size_t at = (1 + pick(records - 1)) * length + pick(length);
      size_t n = std::min<size_t>(b.size() - at, 1 + pick(6));
      int how = int(pick(3));
      for (size_t i = 0; i < n; ++i) {
        b[at + i] = how == 0 ? 0xFF : how == 1 ? uint8_t(rng()) : uint8_t(i == n - 1 ? 0x7F : 0xFF);
      }
      what << " @" << at << " n" << n << " how" << how;
      break;
    }
    case Damage::kIndexPage: {
      // A page of the (only) index: its ItemCount, its LeftChild, or an
      // item's DataRef, ChildPage or key length.
      size_t row = BlockOf(p, b);
      size_t rows = b.size() / row;
      if (rows < 2) break;
      size_t page = (1 + pick(rows - 1)) * row;
      static constexpr uint32_t kValues[] = {0, 1, 2, 3, 62, 63, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
      uint32_t v = pick(2) ? kValues[pick(std::size(kValues))] : uint32_t(pick(40));
      size_t item = page + 6 + 39 * pick(62);
      switch (pick(5)) {
        case 0:
          platform::StoreLe16(b.data() + page, uint16_t(v));
          what << " count";
          break;
        case 1:
          platform::StoreLe32(b.data() + page + 2, v);
          what << " left";
          break;
        case 2:
          if (item + 4 <= b.size()) platform::StoreLe32(b.data() + item, v);
          what << " ref";
          break;
        case 3:
          if (item + 8 <= b.size()) platform::StoreLe32(b.data() + item + 4, v);
          what << " child";
          break;
        default:
          if (item + 9 <= b.size()) b[item + 8] = uint8_t(v);
          what << " keylen";
          break;
      }
      what << " @" << page << "=" << v;
      break;
    }
    case Damage::kSettingsField: {
      // The fields the program reads: the general record's company, current
      // settings, data directories (texts left without their terminating
      // zero), names and window place; a label or print setting's numbers,
      // texts, device mode counts and page columns.
      constexpr size_t kLabel = 60352, kPrint = 158112;
      const size_t slot_label = kLabel + 9776 * pick(10), slot_print = kPrint + 16016 * pick(10);
      const size_t fields[] = {4,
                               8,
                               9,
                               3085,
                               5167,
                               7220 + 4 * 22,
                               7344 + 1025 * 22,
                               59359 + 41 * pick(11),
                               59810 + 41 * pick(10),
                               60220,
                               60224,
                               60228 + 4 * pick(4),
                               slot_label + 2 * pick(12),
                               slot_label + 40 + 244 + 100 * pick(3) + 8 * pick(3),
                               slot_label + 40 + 552 + 70,
                               slot_label + 40 + 9592,
                               slot_label + 9640,
                               slot_print + 1026,
                               slot_print + 1096 + 552 + 70,
                               slot_print + 1096 + 9592,
                               slot_print + 10720 + 1032 * pick(5) + 1025 * pick(2),
                               slot_print + 10720 + 1032 * pick(5) + 1028};
      size_t at = fields[pick(std::size(fields))];
      static constexpr uint32_t kValues[] = {0, 1, 11, 255, 0xFFFF, 0x7FFFFFFF, 0x80000000};
      if (pick(3) == 0) {
        size_t n = std::min<size_t>(b.size() > at ? b.size() - at : 0, 1025);
        std::fill_n(b.begin() + long(std::min(at, b.size())), n, uint8_t(pick(2) ? 0xFF : 'A'));
        what << " @" << at << " filled " << n;
      } else if (at + 4 <= b.size()) {
        uint32_t v = kValues[pick(std::size(kValues))];
        platform::StoreLe32(b.data() + at, v);
        what << " @" << at << "=" << v;
      }
      break;
    }
    case Damage::kCount:
      break;
  }
  return what.str();
}

}  // namespace kv::test
