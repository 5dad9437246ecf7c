// Fuzz target: the CSV reader of kvx's import. Every record of the input is
// read to the end; each record's lines must lie in order and inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kvx/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kv::kvx::CsvReader reader(text);
  kv::kvx::CsvRecord record;
  int last = 0;
  size_t records = 0;
  while (reader.Next(&record)) {
    if (record.line < last || record.last_line < record.line) std::abort();
    if (size_t(record.last_line) > size + 1) std::abort();
    last = record.last_line;
    // Every record takes at least one byte of the text.
    if (++records > size) std::abort();
  }
  return 0;
}
