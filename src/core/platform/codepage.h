// Code pages: every 8-bit text of the program (files, keys, file names,
// windows) is Windows-1252. This module maps it to Unicode and back, and
// converts to and from the UTF-8 of the Linux file system and of Qt. Old
// text in the OEM code page 850 is converted to Windows-1252 here as well,
// and text for files in code page 437 from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::platform {

// The Unicode code point of a Windows-1252 byte. The five bytes that the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// with the same value, as the system's own conversion does.
char16_t Cp1252ToUnicode(uint8_t byte);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int UnicodeToCp1252(char32_t code_point);

std::u16string Cp1252ToUtf16(std::string_view text);
std::string Cp1252ToUtf8(std::string_view text);
// Characters outside the code page become `replacement`.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// The OEM code page of old data and of a few built-in texts is the DOS code
// page 850 (Western European), fixed: it does not follow the machine's
// settings. Bytes below 0x80 are ASCII.
char16_t Cp850ToUnicode(uint8_t byte);

// Converts code page 850 text to Windows-1252, byte for byte. The characters
// that Windows-1252 lacks get a look-alike: box-drawing lines become '-', '|'
// or '+', shades and blocks '#', the dotless i 'i' and the double low line
// '='.
std::string OemToAnsi(std::string_view oem);

// True when `text` holds one of the bytes of the Swedish letters of the OEM
// code page, å ä ö Å Ä Ö (0x86 0x84 0x94 0x8F 0x8E 0x99): the sign by which
// built-in messages tell a text still to be converted with `OemToAnsi`.
bool HasOemSwedishLetter(std::string_view text);

// The DOS code page 437, which the exchange formats of Swedish bookkeeping
// prescribe for their files. Bytes below 0x80 are ASCII.
char16_t Cp437ToUnicode(uint8_t byte);

// Converts Windows-1252 text to code page 437: a character the code page
// holds becomes its byte (å ä ö Å Ä Ö become 0x86 0x84 0x94 0x8F 0x8E 0x99);
// a letter it lacks loses its accent (À Á Â Ã -> A, Ø -> O, š -> s, Þ -> TH);
// a few signs get ASCII look-alikes (€ -> EUR, – and — -> -, curly quotes ->
// straight ones, … -> ...); anything else becomes '?'. Bytes below 0x80 stay
// as they are.
std::string AnsiToCp437(std::string_view ansi);

}  // namespace kv::platform
