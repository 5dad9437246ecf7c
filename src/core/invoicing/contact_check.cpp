/*
 * Judges the four contact fields of a customer and words the first problem found. Each check takes
 * the text as given, lets an empty one pass and otherwise returns a Windows-1252 message or an
 * empty string. ContactProblem runs the four checks in a fixed order. None of them trims, so a
 * caller who wants to forgive blanks around a field passes the contact through TrimmedContact
 * first.
 */
#include "core/invoicing/contact_check.h"

#include "core/common/messages.h"
#include "core/platform/codepage.h"

namespace kv::invoicing {

namespace {

std::string Cp(const char* utf8) {
  return platform::Utf8ToCp1252(utf8);
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

std::string Trim(std::string_view t) {
  const size_t b = t.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const size_t e = t.find_last_not_of(" \t");
  return std::string(t.substr(b, e - b + 1));
}

}  // namespace

std::string EpostProblem(std::string_view text) {
  if (text.empty()) return {};
  const size_t at = text.find('@');
  const bool one_at =
      at != std::string_view::npos && text.find('@', at + 1) == std::string_view::npos;
  bool plain = true;
  for (char c : text) {
    // Bytes above 0x7F are negative where char is signed; without the cast they would compare as
    // below the blank and be refused.
    const unsigned char u = static_cast<unsigned char>(c);
    // No blank, control character, quote, comma or angle bracket: an
    // address the mail hand-off passes on as it stands.
    if (u <= ' ' || c == '"' || c == '\'' || c == ',' || c == '<' || c == '>' || c == ';' ||
        c == '(' || c == ')' || c == '\\' || u == 0x7F) {
      plain = false;
    }
  }
  const std::string_view domain = one_at ? text.substr(at + 1) : std::string_view();
  const size_t dot = domain.rfind('.');
  // The last dot needs text on both sides: in the domain "b.se" it stands at index 1 of 4 and
  // passes, while "b." and ".se" are refused.
  if (!one_at || !plain || at == 0 || dot == std::string_view::npos || dot == 0 ||
      dot + 1 >= domain.size() || domain.find("..") != std::string_view::npos) {
    return Cp("E-postadressen är inte giltig (exempel: namn@foretag.se).");
  }
  return {};
}

std::string TelefonProblem(std::string_view text) {
  if (text.empty()) return {};
  int digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (Digit(c)) {
      ++digits;
    } else if (!(c == ' ' || c == '-' || (c == '+' && i == 0) || c == '(' || c == ')')) {
      return Cp(
          "Telefonnumret får bara innehålla siffror, blanksteg, bindestreck och ett "
          "inledande +.");
    }
  }
  if (digits < 5 || digits > 15) {
    return Cp("Telefonnumret ska ha 5 till 15 siffror.");
  }
  return {};
}

std::string OrgnrProblem(std::string_view text) {
  if (text.empty()) return {};
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A hyphen passes just at index 6 of an 11-character text, so 556732-1707 and 5567321707 both
    // leave ten digits for the Luhn check.
    if (Digit(c)) {
      digits += c;
    } else if (!(c == '-' && i == 6 && text.size() == 11)) {
      return Cp("Organisationsnumret ska skrivas NNNNNN-NNNN (tio siffror).");
    }
  }
  if (digits.size() != 10) return Cp("Organisationsnumret ska ha tio siffror (NNNNNN-NNNN).");
  if (!common::LuhnValid(digits)) {
    return Cp("Organisationsnumrets kontrollsiffra stämmer inte.");
  }
  return {};
}

std::string PeppolProblem(std::string_view text) {
  if (text.empty()) return {};
  const size_t colon = text.find(':');
  // Without a colon, find gives npos, which is not 4; ok is then false and neither loop runs, so
  // the wrapped colon + 1 is not used as an index.
  bool ok = colon == 4 && colon + 1 < text.size();
  for (size_t i = 0; ok && i < 4; ++i) ok = Digit(text[i]);
  for (size_t i = colon + 1; ok && i < text.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(text[i]);
    ok = u > ' ' && u < 0x7F && text[i] != ':';
  }
  if (!ok) return Cp("Peppol-id skrivs schema:id, till exempel 0007:5567321707.");
  return {};
}

std::string ContactProblem(const data::CustomerContact& c, int* field) {
  // The order here sets the index handed out through `field`, so present positions must stay. When
  // there is no problem, `field` is left untouched.
  const std::string problems[] = {EpostProblem(c.epost), TelefonProblem(c.telefon),
                                  OrgnrProblem(c.orgnr), PeppolProblem(c.peppol)};
  for (int i = 0; i < 4; ++i) {
    if (problems[i].empty()) continue;
    if (field) *field = i;
    return problems[i];
  }
  return {};
}

// A field of blanks alone becomes empty and so passes its check. A telephone number with a blank
// before its + needs this too, as TelefonProblem accepts + at index 0 alone.
data::CustomerContact TrimmedContact(data::CustomerContact c) {
  c.epost = Trim(c.epost);
  c.telefon = Trim(c.telefon);
  c.orgnr = Trim(c.orgnr);
  c.peppol = Trim(c.peppol);
  return c;
}

}  // namespace kv::invoicing
