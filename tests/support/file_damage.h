// Damages to a file's bytes, as a power cut, a bad disk or a careless copy
// leaves them: what the damage fuzz test runs the program over and what the
// fuzzers' seeds are made from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace kv::test {

using Bytes = std::vector<uint8_t>;

enum class Damage {
  kFlipBytes,        // a few bytes anywhere take random values
  kTruncate,         // the file is cut short, anywhere (also to nothing)
  kExtend,           // garbage is appended
  kZeroHeaderField,  // a field of the header becomes 0
  kExtremeCount,     // a count or link of the header takes an extreme value
  kSwapPages,        // two records, rows or blocks change places
  kForgedJournal,    // the fileblock's journal holds images of random content
  kRecordField,      // a field of a record takes an extreme or random value
  kIndexPage,        // a count, link, record number or key length of a page
  kSettingsField,    // a number, text or count of the settings file
  kCount
};

const char* DamageName(Damage d);

// True when `p`'s extension is `ext` (".DAT"), in any letter case.
bool HasExt(const std::filesystem::path& p, const char* ext);

// Applies damage `d`, drawn from `rng`, to the bytes `b` of the file `p`
// (whose name and header tell the record or page size); returns what was
// done, for a report that lets the case be replayed.
std::string ApplyDamage(Bytes& b, const std::filesystem::path& p, Damage d, std::mt19937& rng);

}  // namespace kv::test
