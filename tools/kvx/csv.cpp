#include "kvx/csv.h"

namespace kv::kvx {

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += CsvField(fields[i]);
  }
  out += '\n';
  return out;
}

CsvReader::CsvReader(std::string_view text) : text_(text) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool CsvReader::AtLineEnd() const {
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == '\n') return true;
  return text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
}

void CsvReader::TakeLineEnd() {
  pos_ += text_[pos_] == '\r' ? 2 : 1;
  ++line_;
}

void CsvReader::SkipLine() {
  while (pos_ < text_.size() && !AtLineEnd()) ++pos_;
  if (pos_ < text_.size()) TakeLineEnd();
}

bool CsvReader::Next(CsvRecord* record) {
  while (AtLineEnd()) TakeLineEnd();
  if (pos_ >= text_.size()) return false;
  record->line = line_;
  record->fields.clear();
  record->error.clear();
  // The line of the last character taken.
  auto end = [&] {
    record->last_line = pos_ > 0 && text_[pos_ - 1] == '\n' ? line_ - 1 : line_;
    return true;
  };
  auto fail = [&](const char* why) {
    record->error = why;
    SkipLine();
    return end();
  };
  for (;;) {
    std::string field;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) return fail("ett citattecken avslutas aldrig");
        char c = text_[pos_];
        if (c == '"') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
            field += '"';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        if (c == '\n') ++line_;
        field += c;
        ++pos_;
      }
      if (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) {
        return fail("tecken efter ett avslutande citattecken");
      }
    } else {
      while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) {
        if (text_[pos_] == '"') return fail("citattecken inne i ett fält utan citattecken");
        field += text_[pos_++];
      }
    }
    record->fields.push_back(std::move(field));
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (AtLineEnd()) TakeLineEnd();
    return end();
  }
}

}  // namespace kv::kvx
