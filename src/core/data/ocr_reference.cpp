#include "core/data/ocr_reference.h"

#include "core/common/messages.h"
#include "core/common/number_text.h"

namespace kv::data {

std::string OcrReference(std::string_view fnr, OcrMode mode) {
  if (mode != OcrMode::kCheckDigit && mode != OcrMode::kCheckAndLengthDigit) return {};
  std::string digits = common::DigitsOf(fnr);
  if (digits.empty()) return {};
  if (mode == OcrMode::kCheckAndLengthDigit) digits += char('0' + (digits.size() + 2) % 10);
  if (digits.size() + 1 < kOcrMinDigits || digits.size() + 1 > kOcrMaxDigits) return {};
  // The check digit is the one digit that makes the whole reference pass the
  // modulus-10 check.
  for (char check = '0'; check <= '9'; ++check)
    if (common::LuhnValid(digits + check)) return digits + check;
  return {};
}

}  // namespace kv::data
