// A small XML reader for the bank's payment files: UTF-8 text into a tree of
// elements with their namespace, local name, attributes and text. It takes
// only what such files use and refuses the rest, so that no file can make it
// read outside itself or grow without end: a document type declaration (and
// with it every entity of its own, the "XML bomb"), any entity but the five
// predefined ones and character references, nesting deeper than 64, more
// than 500,000 elements, an undeclared namespace prefix, a tag not closed.
// Comments, processing instructions and the XML declaration are skipped;
// CDATA sections are text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::payments {

struct XmlElement {
  std::string ns;                                               // the namespace name ("" for none)
  std::string name;                                             // the local name
  std::vector<std::pair<std::string, std::string>> attributes;  // local name, value
  std::string text;  // the text directly inside, blanks at the ends trimmed
  std::vector<std::unique_ptr<XmlElement>> children;

  // The first child of local name `n`, or nullptr.
  const XmlElement* Child(std::string_view n) const;
  // The first element down the path of local names "A/B/C", or nullptr.
  const XmlElement* Find(std::string_view path) const;
  // The text of Find(path), "" when absent.
  std::string TextOf(std::string_view path) const;
  // Every child of local name `n`.
  std::vector<const XmlElement*> All(std::string_view n) const;
  // The attribute's value, "" when absent.
  std::string Attribute(std::string_view n) const;
};

struct XmlDocument {
  std::unique_ptr<XmlElement> root;  // nullptr when refused
  std::string error;                 // why (Windows-1252)
};

XmlDocument ReadXml(std::string_view utf8);

}  // namespace kv::payments
