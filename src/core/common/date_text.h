// Dates and texts: the program's idea of today's date, the adding of payment
// terms to a date, the padding, cutting and quoting of texts, the number
// formats with which amounts, counts and file-name numbers are written, and the
// upper- and lower-casing of 8-bit (Windows-1252) Swedish text.
//
// Dates are ten characters yyyy-mm-dd. Today's date is read from the clock at
// start and whenever the print engine writes a page footer (`RefreshNow`);
// between those moments it stands still, also across midnight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::common {

// A reading of the local clock.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Puts a clock in place of the system's local clock; an empty function
// restores the system clock. Takes effect at the next `RefreshNow`.
void SetClock(std::function<LocalTime()> clock);

// Reads the clock and renews today's date and the time stamp.
void RefreshNow();

// The clock texts: 19 gives today's date (yyyy-mm-dd), 21 the time stamp
// (yyyy-mm-dd hh:mm:ss); any other selector the empty text. The clock is read
// on the first call when `RefreshNow` has not run yet.
constexpr int kNowDate = 19;
constexpr int kNowStamp = 21;
std::string NowText(int selector);

// Days of `month` (1..12) in `year`; every year divisible by 4 is a leap year.
int DaysInMonth(int year, int month);

// The number that `text` writes in decimal digits alone (at most nine);
// nothing for an empty text or any other character.
std::optional<int> DigitsNumber(std::string_view text);

// The day number of a date text of exactly the form yyyy-mm-dd (years
// 1900..9999, the program's calendar: every fourth year a leap year, as
// DaysInMonth has it); nothing when the text is no such date. Two dates'
// numbers differ by the days between them.
std::optional<int32_t> DayNumber(std::string_view date);

// True when `text` is exactly a real calendar date yyyy-mm-dd of the years
// 1900..2099 (1900 is no leap year).
bool IsCalendarDate(std::string_view text);

// The date found in `text` advanced by `days` (nothing for days <= 0). The year
// is the first occurrence of "197", else of "198", ... else of "220"; month and
// day are read by position after it. A text without a year stands for today.
// When the month read is outside 1..12 the text is returned unchanged.
std::string AddDays(std::string_view text, int days);

// `s` followed by `fill` up to `width` characters; a longer `s` is not cut.
std::string PadRight(std::string_view s, char fill, int width);
// `count` copies of `c`; empty for count <= 0.
std::string FillText(char c, int count);
// The first `n` characters of `s`, or all of a shorter `s`.
std::string Cut(std::string_view s, size_t n);
// `s` between two double-quote characters.
std::string Quoted(std::string_view s);

// Number formats. The digits d of the absolute value are preceded by
// width - length(d) fill characters, the first of which becomes "-" for a
// negative value; when there is no room a negative value gets just "-". A
// number wider than `width` is never cut.
std::string ZeroPadInt(int64_t v, int width);  // fill "0"
std::string RightInt(int64_t v, int width);    // fill blank
// The value rounded to a whole number, halves away from zero; fill "0".
std::string ZeroPadReal(double v, int width);
// The value with two decimals, rounded halves away from zero; fill blank.
std::string FormatAmount(double v, int width);

// Swedish case mappings of one Windows-1252 character, and of every character
// of a text.
char UpCaseSe(char c);
char LowCaseSe(char c);
std::string UpCaseText(std::string_view text);
std::string LowCaseText(std::string_view text);

}  // namespace kv::common
