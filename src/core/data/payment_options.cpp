#include "core/data/payment_options.h"

#include "core/common/messages.h"

namespace kv::data {

namespace {

bool HasDigit(const std::string& text) {
  for (char c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}

}  // namespace

PaymentOptions DefaultPaymentOptions(const InfoRec& info) {
  const bool bankgiro = HasDigit(info.EgetBG());
  const bool plusgiro = HasDigit(info.EgetPG());
  if (!bankgiro && !plusgiro) return {};
  return {OcrMode::kCheckDigit, QrMode::kBank,
          bankgiro ? QrAccount::kBankgiro : QrAccount::kPlusgiro};
}

std::string MissingNumberText(const InfoRec& info, const PaymentOptions& options) {
  switch (options.qr) {
    case QrMode::kBank:
      if (options.account == QrAccount::kBankgiro && !HasDigit(info.EgetBG()))
        return "inget bankgironummer: ingen QR-kod skrivs ut";
      if (options.account == QrAccount::kPlusgiro && !HasDigit(info.EgetPG()))
        return "inget plusgironummer: ingen QR-kod skrivs ut";
      break;
    case QrMode::kSwish:
      if (!HasDigit(info.swish())) return "inget swishnummer: ingen QR-kod skrivs ut";
      break;
    case QrMode::kOff:
      break;
  }
  return {};
}

PaymentOptions ReadPaymentOptions(const ProgramIni& ini, int company, const InfoRec& info) {
  const PaymentOptions d = DefaultPaymentOptions(info);
  PaymentOptions o;
  o.ocr = OcrMode(ini.GetInt(company, kOcrKey, int(d.ocr), 0, 2));
  o.qr = QrMode(ini.GetInt(company, kQrKey, int(d.qr), 0, 2));
  o.account = QrAccount(ini.GetInt(company, kQrAccountKey, int(d.account), 0, 1));
  return o;
}

void WritePaymentOptions(ProgramIni& ini, int company, const PaymentOptions& options) {
  ini.SetInt(company, kOcrKey, int(options.ocr));
  ini.SetInt(company, kQrKey, int(options.qr));
  ini.SetInt(company, kQrAccountKey, int(options.account));
}

PaymentOptions LoadPaymentOptions(const std::string& ini_path, int company, const InfoRec& info) {
  const ProgramIni ini = ProgramIni::Load(ini_path);
  const PaymentOptions o = ReadPaymentOptions(ini, company, info);
  if (ini.damaged()) common::MsgBoxPlain(common::kCodeMessageLine, kPaymentIniDamagedText);
  return o;
}

uint32_t SavePaymentOptions(const std::string& ini_path, int company,
                            const PaymentOptions& options) {
  ProgramIni ini = ProgramIni::Load(ini_path);
  WritePaymentOptions(ini, company, options);
  const uint32_t rc = ini.Save();
  if (rc != 0) common::MsgBoxPlain(common::kCodeMessageLine, kPaymentIniNotSavedText);
  return rc;
}

}  // namespace kv::data
