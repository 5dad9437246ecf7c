#include "core/common/xml_writer.h"

#include <cstdint>

namespace kv::common {

namespace {

// The length of the UTF-8 sequence at `text[i]` when it is a well-formed one
// that XML 1.0 allows, else 0.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return uint8_t(text[k]); };
  const uint8_t b = byte(i);
  size_t n = 0;
  uint32_t cp = 0;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  const bool shortest = (n == 2) || (n == 3 && cp >= 0x800) || (n == 4 && cp >= 0x10000);
  const bool allowed =
      cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
  return shortest && allowed ? n : 0;
}

}  // namespace

XmlWriter::XmlWriter() {
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void XmlWriter::AppendEscaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        if (uint8_t(c) < 0x20) {
          out += ' ';
        } else if (size_t n = Utf8Length(text, i); n == 0) {
          out += ' ';
        } else {
          out.append(text.substr(i, n));
          i += n;
          continue;
        }
    }
    ++i;
  }
}

void XmlWriter::Indent() {
  out_.append(2 * open_.size(), ' ');
}

void XmlWriter::AppendAttributes(const Attributes& attributes) {
  for (const auto& [name, value] : attributes) {
    out_ += ' ';
    out_.append(name);
    out_ += "=\"";
    AppendEscaped(out_, value);
    out_ += '"';
  }
}

void XmlWriter::Open(std::string_view name, const Attributes& attributes) {
  Indent();
  out_ += '<';
  out_.append(name);
  AppendAttributes(attributes);
  out_ += ">\n";
  open_.emplace_back(name);
}

void XmlWriter::Close() {
  if (open_.empty()) return;
  const std::string name = std::move(open_.back());
  open_.pop_back();
  Indent();
  out_ += "</";
  out_ += name;
  out_ += ">\n";
}

void XmlWriter::Element(std::string_view name, std::string_view text,
                        const Attributes& attributes) {
  if (text.empty()) return;
  Indent();
  out_ += '<';
  out_.append(name);
  AppendAttributes(attributes);
  out_ += '>';
  AppendEscaped(out_, text);
  out_ += "</";
  out_.append(name);
  out_ += ">\n";
}

const std::string& XmlWriter::Finish() {
  while (!open_.empty()) Close();
  return out_;
}

}  // namespace kv::common
