#include "core/payments/xml_reader.h"

#include <map>

namespace kv::payments {

namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxElements = 500000;

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || (static_cast<unsigned char>(c) >= 0x80);
}

void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  XmlDocument Parse() {
    XmlDocument doc;
    if (in_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    std::map<std::string, std::string> no_prefixes;
    while (ok_) {
      SkipBlanks();
      if (pos_ >= in_.size()) break;
      if (!Starts("<")) {
        Fail("text utanf\xF6r dokumentets element");
        break;
      }
      if (Starts("<?") || Starts("<!--")) {
        SkipMarkup();
        continue;
      }
      if (Starts("<!")) {
        Fail("filen har en DTD (<!DOCTYPE eller <!ENTITY), som inte l\xE4ses");
        break;
      }
      if (doc.root) {
        Fail("mer \xE4n ett rotelement");
        break;
      }
      doc.root = Element(no_prefixes, 1);
    }
    if (ok_ && !doc.root) Fail("inget element");
    if (!ok_) {
      doc.root.reset();
      doc.error = "XML-filen g\xE5r inte att l\xE4sa: " + error_;
    }
    return doc;
  }

 private:
  bool Starts(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }
  void Fail(const std::string& why) {
    if (ok_) error_ = why + " (vid tecken " + std::to_string(pos_) + ")";
    ok_ = false;
  }
  void SkipBlanks() {
    while (pos_ < in_.size() &&
           (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\r' || in_[pos_] == '\n')) {
      ++pos_;
    }
  }
  void SkipMarkup() {
    const std::string_view end = Starts("<?") ? "?>" : "-->";
    const size_t e = in_.find(end, pos_);
    if (e == std::string_view::npos) return Fail("en kommentar eller instruktion som inte slutar");
    pos_ = e + end.size();
  }
  std::string Name() {
    const size_t b = pos_;
    while (pos_ < in_.size() && NameChar(in_[pos_])) ++pos_;
    if (pos_ == b) Fail("ett namn saknas");
    return std::string(in_.substr(b, pos_ - b));
  }
  // Text up to `stop`, entities decoded.
  std::string Text(char stop) {
    std::string out;
    while (ok_ && pos_ < in_.size() && in_[pos_] != stop) {
      const char c = in_[pos_];
      if (c == '<' && stop == '"') return Fail("< i ett attribut"), out;
      if (c != '&') {
        out.push_back(c);
        ++pos_;
        continue;
      }
      const size_t semi = in_.find(';', pos_);
      if (semi == std::string_view::npos || semi - pos_ > 12) return Fail("en trasig entitet"), out;
      const std::string_view ent = in_.substr(pos_ + 1, semi - pos_ - 1);
      pos_ = semi + 1;
      if (ent == "lt") {
        out.push_back('<');
      } else if (ent == "gt") {
        out.push_back('>');
      } else if (ent == "amp") {
        out.push_back('&');
      } else if (ent == "quot") {
        out.push_back('"');
      } else if (ent == "apos") {
        out.push_back('\'');
      } else if (ent.size() > 1 && ent[0] == '#') {
        unsigned long cp = 0;
        const bool hex = ent[1] == 'x';
        const std::string_view digits = ent.substr(hex ? 2 : 1);
        if (digits.empty()) return Fail("en trasig teckenreferens"), out;
        for (char d : digits) {
          int v = -1;
          if (d >= '0' && d <= '9') v = d - '0';
          if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
          if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
          if (v < 0) return Fail("en trasig teckenreferens"), out;
          cp = cp * (hex ? 16 : 10) + unsigned(v);
          if (cp > 0x10FFFF) return Fail("en teckenreferens utanf\xF6r Unicode"), out;
        }
        AppendUtf8(out, cp);
      } else {
        return Fail("entiteten &" + std::string(ent) + "; \xE4r inte definierad"), out;
      }
    }
    return out;
  }

  std::unique_ptr<XmlElement> Element(const std::map<std::string, std::string>& outer, int depth) {
    if (depth > kMaxDepth) return Fail("f\xF6r djupt n\xE4stlade element"), nullptr;
    if (++elements_ > kMaxElements) return Fail("f\xF6r m\xE5nga element"), nullptr;
    ++pos_;  // '<'
    auto el = std::make_unique<XmlElement>();
    const std::string qname = Name();
    std::vector<std::pair<std::string, std::string>> raw;
    bool empty = false;
    while (ok_) {
      SkipBlanks();
      if (pos_ >= in_.size()) return Fail("taggen <" + qname + " slutar inte"), nullptr;
      if (Starts("/>")) {
        pos_ += 2;
        empty = true;
        break;
      }
      if (Starts(">")) {
        ++pos_;
        break;
      }
      const std::string an = Name();
      SkipBlanks();
      if (!Starts("=")) return Fail("ett attribut utan v\xE4rde"), nullptr;
      ++pos_;
      SkipBlanks();
      if (!Starts("\"") && !Starts("'")) return Fail("ett attribut utan citattecken"), nullptr;
      const char q = in_[pos_++];
      std::string v = Text(q == '"' ? '"' : '\'');
      if (pos_ >= in_.size()) return Fail("ett attribut som inte slutar"), nullptr;
      ++pos_;
      raw.emplace_back(an, std::move(v));
    }
    if (!ok_) return nullptr;
    std::map<std::string, std::string> prefixes = outer;
    for (const auto& [an, v] : raw) {
      if (an == "xmlns") prefixes[""] = v;
      if (an.rfind("xmlns:", 0) == 0) prefixes[an.substr(6)] = v;
    }
    auto resolve = [&](const std::string& q, bool attribute, std::string& local) -> bool {
      const size_t colon = q.find(':');
      std::string prefix = colon == std::string::npos ? "" : q.substr(0, colon);
      local = colon == std::string::npos ? q : q.substr(colon + 1);
      if (prefix.empty() && attribute) return true;
      auto it = prefixes.find(prefix);
      if (it == prefixes.end()) {
        if (prefix.empty()) return true;
        Fail("prefixet " + prefix + " \xE4r inte deklarerat");
        return false;
      }
      if (!attribute) el->ns = it->second;
      return true;
    };
    if (!resolve(qname, false, el->name)) return nullptr;
    for (const auto& [an, v] : raw) {
      if (an == "xmlns" || an.rfind("xmlns:", 0) == 0) continue;
      std::string local;
      if (!resolve(an, true, local)) return nullptr;
      el->attributes.emplace_back(local, v);
    }
    if (empty) return el;
    std::string text;
    while (ok_) {
      if (pos_ >= in_.size()) return Fail("elementet <" + qname + "> slutar inte"), nullptr;
      if (Starts("</")) {
        pos_ += 2;
        const std::string close = Name();
        SkipBlanks();
        if (close != qname || !Starts(">")) {
          return Fail("</" + close + "> st\xE4nger inte <" + qname + ">"), nullptr;
        }
        ++pos_;
        el->text = Trim(text);
        return el;
      }
      if (Starts("<![CDATA[")) {
        const size_t e = in_.find("]]>", pos_);
        if (e == std::string_view::npos) return Fail("en CDATA som inte slutar"), nullptr;
        text.append(in_.substr(pos_ + 9, e - pos_ - 9));
        pos_ = e + 3;
        continue;
      }
      if (Starts("<?") || Starts("<!--")) {
        SkipMarkup();
        continue;
      }
      if (Starts("<!")) return Fail("en deklaration inne i ett element"), nullptr;
      if (Starts("<")) {
        auto child = Element(prefixes, depth + 1);
        if (!child) return nullptr;
        el->children.push_back(std::move(child));
        continue;
      }
      text += Text('<');
    }
    return nullptr;
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool ok_ = true;
  std::string error_;
  size_t elements_ = 0;
};

}  // namespace

const XmlElement* XmlElement::Child(std::string_view n) const {
  for (const auto& c : children) {
    if (c->name == n) return c.get();
  }
  return nullptr;
}

const XmlElement* XmlElement::Find(std::string_view path) const {
  const XmlElement* e = this;
  while (e && !path.empty()) {
    const size_t slash = path.find('/');
    e = e->Child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return e;
}

std::string XmlElement::TextOf(std::string_view path) const {
  const XmlElement* e = Find(path);
  return e ? e->text : std::string();
}

std::vector<const XmlElement*> XmlElement::All(std::string_view n) const {
  std::vector<const XmlElement*> out;
  for (const auto& c : children) {
    if (c->name == n) out.push_back(c.get());
  }
  return out;
}

std::string XmlElement::Attribute(std::string_view n) const {
  for (const auto& [k, v] : attributes) {
    if (k == n) return v;
  }
  return "";
}

XmlDocument ReadXml(std::string_view utf8) {
  return Parser(utf8).Parse();
}

}  // namespace kv::payments
