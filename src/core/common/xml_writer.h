// A small writer of XML documents: UTF-8 text, elements nested with an
// indentation of two spaces per level, attribute values and character data
// escaped as XML 1.0 asks (& < > " and '), and the characters XML 1.0 cannot
// hold (the control characters other than tab, line feed and carriage
// return, and bytes that are no UTF-8) written as a space, so that no text
// of a record can make the document unreadable. An element whose text is
// empty is not written at all: the formats written with it forbid empty
// elements.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::common {

class XmlWriter {
 public:
  using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

  // Starts the document with the XML declaration (version 1.0, UTF-8).
  XmlWriter();

  // Opens an element; Close() ends the innermost open one.
  void Open(std::string_view name, const Attributes& attributes = {});
  void Close();
  // An element holding `text` (UTF-8) alone; nothing when `text` is empty.
  void Element(std::string_view name, std::string_view text, const Attributes& attributes = {});

  // The document; every open element is closed first.
  const std::string& Finish();

  // `text` escaped as character data or an attribute value.
  static void AppendEscaped(std::string& out, std::string_view text);

 private:
  void Indent();
  void AppendAttributes(const Attributes& attributes);

  std::string out_;
  std::vector<std::string> open_;
};

}  // namespace kv::common
