// The reading of a number as a user types it into a number field (an
// amount, a quantity or a whole-number setting), and the writing of an
// amount as the user reads it. Every number field of the
// program reads its text here when it is left or Enter is pressed, never
// keystroke by keystroke.
//
// The text is Windows-1252. Accepted, with blanks (space or no-break space,
// 0xA0) around it: an optional sign, digits, and one decimal comma or point
// followed by digits ("12,50", "12.50", "-12,50", ",5"). The digits before
// the decimal sign may be grouped by thousands with single blanks, a group
// of one to three digits first and then groups of exactly three ("3 450,00",
// "1 250 000"). Nothing else is a number: no exponent, no letters, no
// second decimal sign, no point as a thousands separator ("1.250,00").
// An empty text (or blanks alone) is read as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::common {

struct TypedNumber {
  bool ok = false;     // the text is a number
  double value = 0.0;  // its value (0 for an empty text)
  bool whole = false;  // it has no fraction ("12,00" is whole, "12,5" not)
};

TypedNumber ReadTypedNumber(std::string_view text);

// An amount in öre written as a reader reads it (and as ReadTypedNumber
// reads it back): kronor grouped by thousands with blanks and a decimal
// comma ("7 739,00", "-12,50").
std::string KronorText(int64_t ore);

// The Windows-1252 text of a number field from its UTF-8 text: the narrow
// no-break space (U+202F) and the thin space (U+2009), which the code page
// lacks and which a desktop may type between thousands, become no-break
// spaces.
std::string NumberTextFromUtf8(std::string_view utf8);

// The digits 0-9 of `text` alone, in their order ("5050-1055" -> "50501055").
std::string DigitsOf(std::string_view text);

}  // namespace kv::common
