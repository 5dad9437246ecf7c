// Fuzz target: the readers of the bank's payment files (BgMax, camt.054 with
// its XML reader). A file is read whole or refused with a reason; a file
// read holds only payments with a date and an id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/payments/payment_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kv::payments::PaymentFile file = kv::payments::ReadPaymentFile(bytes);
  if (file.ok != file.refusal.empty()) std::abort();
  if (!file.ok && !file.payments.empty()) std::abort();
  for (const kv::payments::Payment& p : file.payments) {
    if (p.id.empty() || !kv::payments::PlausibleDate(p.date) || p.ore < 0) std::abort();
  }
  return 0;
}
