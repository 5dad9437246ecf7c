#include "core/payments/bgmax_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::payments {

namespace {

constexpr size_t kRecordLength = 80;
const char* const kFormat = "BgMax";

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Positions 1-based and inclusive, as the format description has them.
std::string_view Field(const std::string& rec, size_t from, size_t to) {
  return std::string_view(rec).substr(from - 1, to - from + 1);
}

std::optional<int64_t> Digits(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The file's records one by one, each filled with blanks to 80 bytes.
class Records {
 public:
  explicit Records(std::string_view bytes)
      : bytes_(bytes), lines_(bytes.find('\n') != std::string_view::npos) {
    rec_.reserve(kRecordLength + 16);
  }
  // The next record into `rec()`; false at the end, or with `why` set when
  // the record is refused.
  bool Next(std::string& why) {
    for (;;) {
      if (pos_ >= bytes_.size()) return false;
      rec_.clear();
      if (!lines_) {
        rec_.assign(bytes_.substr(pos_, kRecordLength));
        pos_ += kRecordLength;
      } else {
        size_t end = bytes_.find('\n', pos_);
        if (end == std::string_view::npos) end = bytes_.size();
        std::string_view line = bytes_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\t') == std::string_view::npos) {
          rec_.assign(line);
        } else {
          for (char c : line) {
            if (c == '\t') {
              rec_.append(6, ' ');
            } else {
              rec_.push_back(c);
            }
          }
        }
      }
      if (rec_.find_first_not_of(lines_ ? " " : " \r") == std::string::npos) continue;
      ++count_;
      if (rec_.size() > kRecordLength) {
        why = "Post " + std::to_string(count_) +
              " \xE4r l\xE4ngre \xE4n 80 tecken (filen \xE4r inte Bankgirots egen)";
        return false;
      }
      rec_.resize(kRecordLength, ' ');
      return true;
    }
  }
  const std::string& rec() const { return rec_; }
  size_t count() const { return count_; }

 private:
  std::string_view bytes_;
  bool lines_;
  size_t pos_ = 0;
  size_t count_ = 0;
  std::string rec_;
};

std::string DateOf(std::string_view yyyymmdd) {
  return std::string(yyyymmdd.substr(0, 4)) + "-" + std::string(yyyymmdd.substr(4, 2)) + "-" +
         std::string(yyyymmdd.substr(6, 2));
}

class Reader {
 public:
  PaymentFile Read(std::string_view bytes) {
    Records recs(bytes);
    file_.payments.reserve(bytes.size() / 240);  // a payment takes 3 records or more
    std::string why;
    if (!recs.Next(why)) {
      return Refused(kFormat,
                     why.empty() ? "Filen b\xF6rjar inte med en startpost f\xF6r BGMAX" : why);
    }
    const std::string& first = recs.rec();
    if (Field(first, 1, 2) != "01" || Trim(Field(first, 3, 22)) != "BGMAX") {
      return Refused(kFormat, "Filen b\xF6rjar inte med en startpost f\xF6r BGMAX");
    }
    if (Field(first, 23, 24) != "01") {
      return Refused(kFormat, "BgMax-filen har en annan version \xE4n 01");
    }
    const char flag = first[44];
    if (flag == 'T') return Refused(kFormat, "Filen \xE4r en testfil fr\xE5n Bankgirot (T)");
    if (flag != 'P') return Refused(kFormat, "Startposten s\xE4ger varken produktion eller test");
    while (recs.Next(why)) {
      if (ended_) {
        return Refused(kFormat,
                       "Poster efter slutposten (post " + std::to_string(recs.count()) + ")");
      }
      if (!Record(recs.count(), recs.rec())) return Refused(kFormat, why_);
    }
    if (!why.empty()) return Refused(kFormat, why);
    if (!ended_) return Refused(kFormat, "Filen saknar slutpost (avbruten fil?)");
    file_.format = kFormat;
    file_.ok = true;
    NumberPayments(file_);
    return std::move(file_);
  }

 private:
  bool Fail(size_t n, const std::string& what) {
    why_ = "Post " + std::to_string(n) + ": " + what;
    return false;
  }

  bool Amount(size_t n, const std::string& rec, size_t from, size_t to, int64_t& v) {
    auto d = Digits(Field(rec, from, to));
    if (!d)
      return Fail(n, "beloppet eller antalet i position " + std::to_string(from) + "-" +
                         std::to_string(to) + " \xE4r inte bara siffror");
    v = *d;
    return true;
  }

  bool Add(size_t n, int64_t& sum, int64_t v) {
    if (__builtin_add_overflow(sum, v, &sum)) return Fail(n, "summan \xE4r f\xF6r stor");
    return true;
  }

  bool CheckExtra(size_t n) {
    if (current_ < 0) return true;
    const Payment& p = file_.payments[size_t(current_)];
    bool any = false;
    int64_t sum = 0;
    for (const ExtraReference& e : p.extra) {
      any = any || e.ore != 0;
      if (!Add(n, sum, e.ore)) return false;
    }
    if (any && sum != p.ore) {
      return Fail(n, "de extra referensernas belopp st\xE4mmer inte med betalningens belopp");
    }
    return true;
  }

  bool Record(size_t n, const std::string& rec) {
    const std::string_view tk = Field(rec, 1, 2);
    if (tk == "05") {
      if (in_section_) return Fail(n, "en \xF6ppningspost f\xF6re ins\xE4ttningsposten");
      in_section_ = true;
      section_start_ = file_.payments.size();
      section_sum_ = 0;
      section_count_ = 0;
      current_ = -1;
      last_ = 0;
      auto bg = Digits(Field(rec, 3, 12));
      if (!bg) return Fail(n, "mottagarens bankgironummer \xE4r inte bara siffror");
      account_ = std::to_string(*bg);
      currency_ = Trim(Field(rec, 23, 25));
      if (currency_.empty()) return Fail(n, "valutan saknas");
      return true;
    }
    if (tk == "20" || tk == "21") {
      if (!in_section_) return Fail(n, "en betalning utanf\xF6r en ins\xE4ttning");
      if (!CheckExtra(n)) return false;
      Payment p;
      if (!Amount(n, rec, 38, 55, p.ore)) return false;
      const char code = rec[55];
      if (code < '0' || code > '5') return Fail(n, "ok\xE4nd referenskod");
      p.code = code - '0';
      p.reference = Trim(Field(rec, 13, 37));
      p.serial = Trim(Field(rec, 58, 69));
      p.deduction = tk == "21";
      p.account = account_;
      p.currency = currency_;
      if (p.deduction) {
        ++n21_;
        if (!Add(n, section_sum_, -p.ore)) return false;
      } else {
        ++n20_;
        if (!Add(n, section_sum_, p.ore)) return false;
      }
      ++section_count_;
      file_.payments.push_back(std::move(p));
      current_ = int64_t(file_.payments.size()) - 1;
      last_ = 20;
      return true;
    }
    if (tk == "22" || tk == "23") {
      if (current_ < 0 || last_ > 23) return Fail(n, "en extra referens utan betalning f\xF6re");
      ExtraReference e;
      if (!Amount(n, rec, 38, 55, e.ore)) return false;
      if (tk == "23") e.ore = -e.ore;
      const char code = rec[55];
      if (code < '0' || code > '5') return Fail(n, "ok\xE4nd referenskod");
      e.code = code - '0';
      e.reference = Trim(Field(rec, 13, 37));
      file_.payments[size_t(current_)].extra.push_back(std::move(e));
      ++n22_;
      last_ = 23;
      return true;
    }
    if (tk == "25" || tk == "26" || tk == "27" || tk == "28" || tk == "29") {
      const int kind = (tk[0] - '0') * 10 + (tk[1] - '0');
      if (current_ < 0 || kind < last_ || (kind == last_ && kind != 25)) {
        return Fail(n, "posttyp " + std::string(tk) + " i fel ordning");
      }
      Payment& p = file_.payments[size_t(current_)];
      if (kind == 25) p.info.push_back(Trim(Field(rec, 3, 52)));
      if (kind == 26) p.payer = Trim(Field(rec, 3, 37));
      last_ = kind;
      return true;
    }
    if (tk == "15") {
      if (!in_section_) return Fail(n, "en ins\xE4ttningspost utan \xF6ppningspost");
      if (!CheckExtra(n)) return false;
      const std::string_view date = Field(rec, 38, 45);
      if (!Digits(date) || !PlausibleDate(DateOf(date))) {
        return Fail(n, "betalningsdagen " + std::string(date) + " \xE4r inget rimligt datum");
      }
      int64_t amount = 0, count = 0;
      if (!Amount(n, rec, 51, 68, amount) || !Amount(n, rec, 72, 79, count)) return false;
      if (amount != section_sum_) {
        return Fail(n, "ins\xE4ttningens belopp st\xE4mmer inte med betalningarna");
      }
      if (count != section_count_) {
        return Fail(n, "ins\xE4ttningens antal betalningar st\xE4mmer inte");
      }
      if (Trim(Field(rec, 69, 71)) != currency_) {
        return Fail(n, "ins\xE4ttningens valuta \xE4r inte \xF6ppningspostens");
      }
      const std::string deposit = Trim(Field(rec, 46, 50));
      for (size_t i = section_start_; i < file_.payments.size(); ++i) {
        file_.payments[i].date = DateOf(date);
        file_.payments[i].deposit = deposit;
      }
      ++n15_;
      in_section_ = false;
      current_ = -1;
      return true;
    }
    if (tk == "70") {
      if (in_section_) return Fail(n, "slutposten f\xF6re ins\xE4ttningsposten");
      int64_t c20 = 0, c21 = 0, c22 = 0, c15 = 0;
      if (!Amount(n, rec, 3, 10, c20) || !Amount(n, rec, 11, 18, c21) ||
          !Amount(n, rec, 19, 26, c22) || !Amount(n, rec, 27, 34, c15)) {
        return false;
      }
      if (c20 != n20_ || c21 != n21_ || c22 != n22_ || c15 != n15_) {
        return Fail(n, "slutpostens antal st\xE4mmer inte med filens poster");
      }
      ended_ = true;
      return true;
    }
    if (tk == "01") return Fail(n, "en andra startpost");
    return Fail(n, "ok\xE4nd posttyp \"" + std::string(tk) + "\"");
  }

  PaymentFile file_;
  std::string why_;
  bool in_section_ = false;
  bool ended_ = false;
  size_t section_start_ = 0;
  int64_t section_sum_ = 0;
  int64_t section_count_ = 0;
  int64_t current_ = -1;
  int last_ = 0;  // the last record type of the current payment (20, 23, 25..29)
  std::string account_;
  std::string currency_;
  int64_t n20_ = 0, n21_ = 0, n22_ = 0, n15_ = 0;
};

}  // namespace

PaymentFile ReadBgMax(std::string_view bytes) {
  return Reader().Read(bytes);
}

}  // namespace kv::payments
