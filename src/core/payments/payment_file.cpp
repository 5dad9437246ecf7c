/*
 * Tells the format of a payment file from its first characters and hands it to the reader for that
 * format. It also holds what the readers share: the refusal, the date check and the numbering that
 * gives payments their ids. The ids are stored in the payments register, and a payment read again
 * is known by them.
 */
#include "core/payments/payment_file.h"

#include <unordered_map>

#include "core/common/date_text.h"
#include "core/payments/bgmax_file.h"
#include "core/payments/camt054_file.h"

namespace kv::payments {

// ok stays false and payments empty, so a caller can return the result as it is.
PaymentFile Refused(std::string format, std::string reason) {
  PaymentFile f;
  f.format = std::move(format);
  f.refusal = std::move(reason);
  return f;
}

bool PlausibleDate(std::string_view text) {
  // The calendar check comes first, so the year can then be compared as text; 1990 itself passes.
  return common::IsCalendarDate(text) && text.substr(0, 4) >= "1990";
}

void NumberPayments(PaymentFile& file) {
  std::unordered_map<std::string, int> seen;
  seen.reserve(file.payments.size());
  for (Payment& p : file.payments) {
    std::string key;
    key.reserve(64 + p.reference.size() + p.serial.size() + p.deposit.size());
    for (const std::string* part : {&p.account, &p.date, &p.deposit, &p.serial}) {
      key += *part;
      key += '|';
    }
    key += std::to_string(p.ore);
    key += p.deduction ? "|-" : "|+";
    key += p.reference;
    // The copy in the map counts payments alike in every part of the key. The first gets
    // "5551234|2024-03-15|77|9001|125000|+12344|1", a second one ends in "|2". The register holds
    // ids of this form, so with another layout payments already read would look new.
    const int n = ++seen[key];
    p.id = std::move(key);
    p.id += '|';
    p.id += std::to_string(n);
  }
}

PaymentFile ReadPaymentFile(std::string_view bytes) {
  if (bytes.size() > kMaxPaymentFileBytes) {
    return Refused("", "Filen \xE4r st\xF6rre \xE4n 16 MB och \xE4r ingen betalningsfil");
  }
  size_t i = 0;
  // The byte order mark and leading blanks are passed over only to recognise the format; the
  // reader gets the bytes from the start. An empty file, or one of blanks alone, matches neither
  // format and is refused.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < bytes.size() &&
         (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t')) {
    ++i;
  }
  if (bytes.substr(i, 2) == "01") return ReadBgMax(bytes);
  if (bytes.substr(i, 1) == "<") return ReadCamt054(bytes);
  return Refused("", "Filen \xE4r varken en BgMax-fil eller en camt.054-fil");
}

}  // namespace kv::payments
