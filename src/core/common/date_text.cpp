#include "core/common/date_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kv::common {
namespace {

struct ClockState {
  std::function<LocalTime()> clock;
  bool read = false;
  std::string date;   // yyyy-mm-dd
  std::string stamp;  // yyyy-mm-dd hh:mm:ss
};

ClockState& Clock() {
  static ClockState state;
  return state;
}

LocalTime SystemClock() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The value of the leading digits of `piece` (0 when it starts with none).
int LeadingNumber(std::string_view piece) {
  int v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string_view Piece(std::string_view text, size_t pos, size_t len) {
  return pos >= text.size() ? std::string_view() : text.substr(pos, len);
}

// Applies the sign and padding rule to the digits of an absolute value.
std::string Pad(std::string digits, bool negative, char fill, int width) {
  std::string pad;
  int k = width - int(digits.size());
  if (k > 0) {
    pad.assign(size_t(k), fill);
    if (negative) pad[0] = '-';
  } else if (negative) {
    pad = "-";
  }
  return pad + digits;
}

std::string IntDigits(int64_t v) {
  uint64_t a = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  return std::to_string(a);
}

// The decimal text of the non-negative `v` rounded to `decimals` (0..2)
// places, halves away from zero. The rounding is decided on the exact binary
// value, so 0.125 gives 0.13 and 1.005, which is stored just below 1.005,
// gives 1.00. Integer arithmetic on the value's 53-bit significand m and
// binary exponent e (v = m * 2^e) gives the exact result without writing out
// the value's full decimal expansion.
std::string RoundedDecimal(double v, int decimals) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : "inf";
  const uint64_t scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
  int exp = 0;
  const double fraction = std::frexp(v, &exp);  // v = fraction * 2^exp, 0.5 <= fraction < 1
  const uint64_t m = uint64_t(std::ldexp(fraction, 53));  // exact: 2^52 <= m < 2^53, or 0
  const int e = exp - 53;
  std::string whole;
  uint64_t cents = 0;  // the decimals, 0 <= cents < scale
  if (m == 0) {
    whole = "0";
  } else if (e >= 0) {
    // A whole number: every decimal is zero.
    if (e <= 10) {
      whole = std::to_string(m << e);  // below 2^63
    } else {
      // Printing a whole double with no decimals is exact and short.
      char buf[320];
      std::snprintf(buf, sizeof buf, "%.0f", v);
      whole = buf;
    }
  } else {
    // scaled = v * scale = x / 2^s, with x below 2^60. Rounding up when the
    // remainder is at least half of 2^s.
    const int s = -e;
    const uint64_t x = m * scale;
    uint64_t q = 0;
    if (s < 64) {
      q = x >> s;
      const uint64_t r = x & ((uint64_t(1) << s) - 1);
      if (r >= (uint64_t(1) << (s - 1))) ++q;
    }  // else v * scale < 2^-4: rounds to 0
    whole = std::to_string(q / scale);
    cents = q % scale;
  }
  if (decimals <= 0) return whole;
  std::string out = whole + '.';
  std::string tail = std::to_string(cents);
  out.append(size_t(decimals) - tail.size(), '0');
  return out + tail;
}

}  // namespace

void SetClock(std::function<LocalTime()> clock) {
  Clock().clock = std::move(clock);
}

void RefreshNow() {
  ClockState& s = Clock();
  LocalTime t = s.clock ? s.clock() : SystemClock();
  s.date = ZeroPadInt(t.year, 4) + "-" + ZeroPadInt(t.month, 2) + "-" + ZeroPadInt(t.day, 2);
  s.stamp = s.date + " " + ZeroPadInt(t.hour, 2) + ":" + ZeroPadInt(t.minute, 2) + ":" +
            ZeroPadInt(t.second, 2);
  s.read = true;
}

std::string NowText(int selector) {
  if (!Clock().read) RefreshNow();
  if (selector == kNowDate) return Clock().date;
  if (selector == kNowStamp) return Clock().stamp;
  return {};
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

std::optional<int> DigitsNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<int32_t> DayNumber(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const std::optional<int> year = DigitsNumber(date.substr(0, 4));
  const std::optional<int> month = DigitsNumber(date.substr(5, 2));
  const std::optional<int> day = DigitsNumber(date.substr(8, 2));
  if (!year || !month || !day || *year < 1900 || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(*year, *month))
    return std::nullopt;
  const int y = *year - 1;
  int32_t n = 365 * y + y / 4;
  for (int m = 1; m < *month; ++m) n += DaysInMonth(*year, m);
  return n + *day;
}

bool IsCalendarDate(std::string_view text) {
  // Up to 2099 (the century "19" or "20") the program's calendar is the real
  // one, but for 1900-02-29.
  return DayNumber(text) && text.substr(0, 2) <= "20" && text != "1900-02-29";
}

std::string AddDays(std::string_view text, int days) {
  // The year prefixes in the order they are tried: 197, 198, 199, 200 .. 220.
  size_t p = std::string_view::npos;
  for (int prefix = 197; prefix <= 220 && p == std::string_view::npos; ++prefix) {
    p = text.find(std::to_string(prefix));
  }
  std::string today;
  std::string_view date = text;
  if (p == std::string_view::npos) {
    today = NowText(kNowDate);
    date = today;
    p = 0;
  }
  int year = LeadingNumber(Piece(date, p, 4));
  int month = LeadingNumber(Piece(date, p + 5, 2));
  int day = LeadingNumber(Piece(date, p + 8, 2));
  if (month < 1 || month > 12) return std::string(text);
  for (int i = 0; i < days; ++i) {
    if (++day > DaysInMonth(year, month)) {
      day = 1;
      if (month == 12) {
        month = 1;
        ++year;
      } else {
        ++month;
      }
    }
  }
  return ZeroPadInt(year, 4) + "-" + ZeroPadInt(month, 2) + "-" + ZeroPadInt(day, 2);
}

std::string PadRight(std::string_view s, char fill, int width) {
  std::string out(s);
  if (int(out.size()) < width) out.append(size_t(width) - out.size(), fill);
  return out;
}

std::string FillText(char c, int count) {
  return count > 0 ? std::string(size_t(count), c) : std::string();
}

std::string Cut(std::string_view s, size_t n) {
  return std::string(s.substr(0, n));
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

std::string ZeroPadInt(int64_t v, int width) {
  return Pad(IntDigits(v), v < 0, '0', width);
}

std::string RightInt(int64_t v, int width) {
  return Pad(IntDigits(v), v < 0, ' ', width);
}

std::string ZeroPadReal(double v, int width) {
  return Pad(RoundedDecimal(std::fabs(v), 0), v < 0, '0', width);
}

std::string FormatAmount(double v, int width) {
  return Pad(RoundedDecimal(std::fabs(v), 2), v < 0, ' ', width);
}

char UpCaseSe(char c) {
  uint8_t b = uint8_t(c);
  if (b >= 'a' && b <= 'z') return char(b - 'a' + 'A');
  switch (b) {
    case 0xE0:  // à á â
    case 0xE1:
    case 0xE2:
      return 'A';
    case 0xE4:  // ä å æ ç
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xE9:  // é
    case 0xF1:  // ñ
    case 0xF6:  // ö
    case 0xFC:  // ü
      return char(b - 0x20);
    case 0xE8:  // è ê ë
    case 0xEA:
    case 0xEB:
      return 'E';
    case 0xEC:  // ì í î ï
    case 0xED:
    case 0xEE:
    case 0xEF:
      return 'I';
    case 0xF2:  // ò ó ô
    case 0xF3:
    case 0xF4:
      return 'O';
    case 0xF9:  // ù ú û
    case 0xFA:
    case 0xFB:
      return 'U';
    case 0xFF:  // ÿ
      return 'Y';
    default:
      return c;
  }
}

char LowCaseSe(char c) {
  uint8_t b = uint8_t(c);
  if (b >= 'A' && b <= 'Z') return char(b - 'A' + 'a');
  switch (b) {
    case 0xC4:  // Ä Å Æ Ç
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xC9:  // É
    case 0xD1:  // Ñ
    case 0xD6:  // Ö
    case 0xDC:  // Ü
      return char(b + 0x20);
    default:
      return c;
  }
}

std::string UpCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCaseSe(c);
  return out;
}

std::string LowCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowCaseSe(c);
  return out;
}

}  // namespace kv::common
