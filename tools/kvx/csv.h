// CSV as the data commands of kvx write and read it. Fields are separated
// by commas and records end at a line end: LF is written, LF and CR LF are
// read. A field that holds a comma, a double quote, a CR or an LF is written
// between double quotes, a quote inside it doubled; such a field may span
// lines. The reader is strict, so that a damaged line is refused rather than
// read as something else: a quote inside an unquoted field, anything but a
// comma or a line end after a closing quote, and a quote that is never closed
// make the record malformed (a quote never closed takes the rest of the text
// with it, so that nothing after it is read as data). Empty lines are skipped; a UTF-8 byte order
// mark at the start of the text is skipped too. The texts are passed through as bytes (the commands
// use UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::kvx {

// One field, quoted when it needs to be.
std::string CsvField(std::string_view text);
// A whole record: the fields joined by commas, ended by LF.
std::string CsvLine(const std::vector<std::string>& fields);

// One record read.
struct CsvRecord {
  int line = 0;       // the line (1-based) on which the record begins
  int last_line = 0;  // the line on which it ends (a quoted field may span lines)
  std::vector<std::string> fields;
  std::string error;  // empty for a well-formed record; Swedish otherwise
};

class CsvReader {
 public:
  // `text` must outlive the reader.
  explicit CsvReader(std::string_view text);
  // The next record; false when the text is used up. After a malformed
  // record reading goes on at the next line.
  bool Next(CsvRecord* record);

 private:
  // Skips to just after the next line end.
  void SkipLine();
  bool AtLineEnd() const;
  // Steps over the line end at the current position.
  void TakeLineEnd();

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace kv::kvx
