#include "core/labels/label_record.h"

namespace kv::framework {

std::string_view EtikettFirstLine(std::string_view text) {
  size_t end = text.find("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

std::string EtikettKey(std::string_view text) {
  return std::string(EtikettFirstLine(text).substr(0, kEtikettKeyLength));
}

std::string EtikettDisplayLine(const TEtikettRec& rec) {
  return EtikettKey(rec.Etk());
}

std::optional<std::string> EtikettPictureFile(std::string_view text) {
  // The picture's line ends at any line break, as the label sheet reads it.
  std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  const std::string_view word(kBitmapWord);
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  for (size_t i = 0; i + word.size() <= line.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < word.size() && match; ++k) match = upper(line[i + k]) == word[k];
    if (match) return std::string(line.substr(i + word.size()));
  }
  return std::nullopt;
}

std::string EtikettPictureText(std::string_view file) {
  std::string text = std::string(kBitmapWord) + std::string(file);
  if (text.size() > kEtikettTextLimit) text.resize(kEtikettTextLimit);
  return text;
}

}  // namespace kv::framework
