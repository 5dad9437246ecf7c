// The label register's record: one free-form label as it lies in the label
// file, its key and its register line. A label is a short text of several
// lines (an address, say) or, when its first line holds "BITMAP", a
// reference to a picture file printed into the label's cell.
//
// Label file: the fileblock "Etikett" in the data directory; record length
// 248, one index, key length 30, no duplicates. The key of a label is the
// first line of its text (up to the first CR LF, or the whole text) cut to
// 30 characters.
//
// TEtikettRec, one label, 248 bytes (text Windows-1252):
//   OFFSET SIZE DESCRIPTION
//        0    4 DataStatus   Integer, 0 = in use (the engine's record status)
//        4  241 Etk          TEtikett: counted string of 240 (length byte
//                            first), lines separated by CR LF
//      245    3 unused, zero in new records
//
// A length byte above 240 (a damaged record) reads as 240 characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/records.h"

namespace kv::framework {

constexpr int32_t kEtikettRecLength = 248;
constexpr int kEtikettKeyLength = 30;
constexpr size_t kEtikettTextLimit = 240;
// The register holds at most this many labels in use: with more, nothing
// more is added.
constexpr int32_t kMaxEtiketter = 298;
// The fileblock's name inside the data directory.
constexpr const char* kEtikettFileName = "Etikett";
// The text a label gets when it is stored empty.
constexpr const char* kEmptyEtikettText = "XXX";
// The word that makes a label a picture label.
constexpr const char* kBitmapWord = "BITMAP";

class TEtikettRec : public data::ByteBlock<kEtikettRecLength> {
 public:
  int32_t DataStatus() const { return GetInt32(0); }
  void set_DataStatus(int32_t v) { SetInt32(0, v); }
  std::string Etk() const { return GetText(4, kEtikettTextLimit); }
  // Cut to 240 characters.
  void set_Etk(std::string_view t) { SetText(4, kEtikettTextLimit, t); }
};

// The first line of a label text: up to the first CR LF, or the whole text.
std::string_view EtikettFirstLine(std::string_view text);
// The key of a label text: its first line cut to 30 characters.
std::string EtikettKey(std::string_view text);
// The register line of a label: the same first 30 characters of its first
// line.
std::string EtikettDisplayLine(const TEtikettRec& rec);
// The picture file of a picture label (a first line holding "BITMAP" in any
// case: the rest of that line after the word); none for a text label.
std::optional<std::string> EtikettPictureFile(std::string_view text);
// The text of a picture label for `file`, cut to 240 characters.
std::string EtikettPictureText(std::string_view file);

}  // namespace kv::framework
