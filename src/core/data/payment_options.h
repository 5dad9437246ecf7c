// A company's payment options: whether its invoices carry an OCR reference
// (ocr_reference.h) and which QR code the invoice printout draws for the
// payer's phone, kept per company in KundVX64.ini (program_ini.h):
//
//   [companyN]
//   ocr=1        0 none, 1 with check digit, 2 with length and check digit
//   qr=1         0 none, 1 bank QR (the bank apps' invoice QR), 2 Swish QR
//   qraccount=0  the account the bank QR names: 0 bankgiro, 1 plusgiro
//
// A company without these keys has the defaults: OCR reference with check
// digit and bank QR naming its bankgiro (else its plusgiro) when it has a
// bankgiro or plusgiro number; nothing at all when it has neither. A value
// that is not one of the above is read as that key's default, and a damaged
// file puts one line on the message line; a printout with everything off is
// the invoice form exactly as it was without these options.
#pragma once

#include <cstdint>
#include <string>

#include "core/data/ocr_reference.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"

namespace kv::data {

enum class QrMode : int { kOff = 0, kBank = 1, kSwish = 2 };
enum class QrAccount : int { kBankgiro = 0, kPlusgiro = 1 };

struct PaymentOptions {
  OcrMode ocr = OcrMode::kOff;
  QrMode qr = QrMode::kOff;
  QrAccount account = QrAccount::kBankgiro;
  bool operator==(const PaymentOptions&) const = default;
};

// The keys in the company's section.
inline constexpr const char* kOcrKey = "ocr";
inline constexpr const char* kQrKey = "qr";
inline constexpr const char* kQrAccountKey = "qraccount";

// The message line for a damaged file, and for options that could not be
// saved (Windows-1252).
inline constexpr const char* kPaymentIniDamagedText =
    "KundVX64.ini \xE4r skadad: betalningsval med standardv\xE4rden";
inline constexpr const char* kPaymentIniNotSavedText =
    "KundVX64.ini kunde inte skrivas: betalningsvalen sparades inte";

// Why a choice prints no QR code for this company ("" when it prints one):
// the bank QR's account, or the Swish number, is missing (Windows-1252).
std::string MissingNumberText(const InfoRec& info, const PaymentOptions& options);

// The defaults of a company with this information record.
PaymentOptions DefaultPaymentOptions(const InfoRec& info);

// The options of `company` in `ini` (defaults for keys missing or damaged).
PaymentOptions ReadPaymentOptions(const ProgramIni& ini, int company, const InfoRec& info);
// Sets all three keys of `company`.
void WritePaymentOptions(ProgramIni& ini, int company, const PaymentOptions& options);

// The same on the file at `ini_path` (KundVX64.ini of the data directory): a
// damaged or unreadable file gives the message line kPaymentIniDamagedText.
PaymentOptions LoadPaymentOptions(const std::string& ini_path, int company, const InfoRec& info);
// Writes the options of `company` into the file, keeping everything else in
// it; 0, or the Windows error code after the message line
// kPaymentIniNotSavedText.
[[nodiscard]] uint32_t SavePaymentOptions(const std::string& ini_path, int company,
                                          const PaymentOptions& options);

}  // namespace kv::data
