// The program's own settings beside the original files: "KundVX64.ini" in the
// data directory, one section per company. Everything the original files have
// no room for (payment references, accounts for the bookkeeping export,
// reminders) lives here, so that those files keep their format; a data
// directory without the file behaves as one whose every value is the default.
//
// The file (UTF-8 text, lines ended by LF or CR LF):
//
//   [company1]            a section per company number 1..8
//   ocr=1                 key=value; white space around both is ignored
//   ; a comment           lines beginning with ';' or '#'
//
// A key may appear in any section; the section of company N is named
// "companyN". Reading never fails: lines that are no section, comment or
// key=value, sections of no company and values that are not what their key
// takes are damage, noted (damaged()) and passed over; so is a file that
// cannot be read at all or is larger than a megabyte. Writing keeps every
// line it did not change, damaged ones and other companies' sections
// included, so that a damaged file never loses what was in it; it writes a
// new file beside the old one, flushes it and renames it over the old one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file_env.h"

namespace kv::data {

// The file's name in the data directory.
inline constexpr const char* kProgramIniName = "KundVX64.ini";

class ProgramIni {
 public:
  // An empty file (every value its default).
  ProgramIni() = default;

  // Reads the file at `path` (a Windows-1252 path, as every path of the
  // program: the data directory's `kProgramIniName`). A missing file reads
  // as empty and is not damage; an unreadable one reads as empty and is.
  static ProgramIni Load(const std::string& path, platform::Env* env = nullptr);

  // Writes the file back (temporary file, flush, rename). Returns 0 or the
  // Windows error code of the failure; the old file is then untouched. A
  // file that exists but could not be read is never written over
  // (kInvalidAccess).
  [[nodiscard]] uint32_t Save(platform::Env* env = nullptr) const;

  // The value of `key` for `company`, if the file holds one.
  std::optional<std::string> Get(int company, std::string_view key) const;
  // A whole number in [min, max]; anything else (missing, not a number, out
  // of range) is `fallback`, and a present bad value is noted as damage.
  int64_t GetInt(int company, std::string_view key, int64_t fallback, int64_t min,
                 int64_t max) const;
  // Sets `key` of `company` (made when missing; the first key=value line of
  // the key in the company's section is changed in place).
  void Set(int company, std::string_view key, std::string_view value);
  void SetInt(int company, std::string_view key, int64_t value);
  // Removes the company's section (every one of that name).
  void RemoveCompany(int company);
  // True when the file has a section for the company.
  bool HasCompany(int company) const;

  // True when the file had lines or values that could not be read.
  bool damaged() const { return damaged_; }
  // The path the file was loaded from ("" for one never loaded).
  const std::string& path() const { return path_; }

 private:
  struct Line {
    std::string text;  // the line as read or written, without its end
    int company = 0;   // the section it stands in: 1..8, 0 for none
    std::string key;   // for a key=value line, trimmed
    std::string value;
  };
  static std::string SectionName(int company);
  void Parse(std::string_view text);

  std::vector<Line> lines_;
  std::string path_;
  mutable bool damaged_ = false;
  bool unreadable_ = false;
};

}  // namespace kv::data
