#include "core/printing/payment_qr.h"

#include <qrencode.h>

#include <cstdio>

#include "core/common/date_text.h"
#include "core/common/number_text.h"
#include "core/platform/codepage.h"

namespace kv::printing {

namespace {

// A date yyyy-mm-dd as yyyymmdd; "" when it holds no such date.
std::string CompactDate(std::string_view date) {
  const std::string d = common::DigitsOf(date.substr(0, 10));
  return d.size() == 8 ? d : std::string();
}

// A JSON string of a UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto b = uint8_t(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string UrlEncoded(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    const auto b = uint8_t(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", b);
      out += esc;
    }
  }
  return out;
}

// The amount to pay with two decimals and a point, "" when there is nothing
// to pay or the invoice is paid.
std::string AmountToPay(const data::FakturaRec& faktura) {
  if (faktura.betald()) return {};
  const std::string amount = common::FormatAmount(faktura.totals(), 0);
  if (faktura.totals() <= 0 || amount == "0.00") return {};
  return amount;
}

}  // namespace

std::string PaymentReference(const data::FakturaRec& faktura, data::OcrMode mode) {
  const std::string ocr = data::OcrReference(faktura.fnr(), mode);
  return ocr.empty() ? faktura.fnr() : ocr;
}

std::string OrganisationNumber(std::string_view momsreg) {
  std::string d = common::DigitsOf(momsreg);
  if (d.size() == 12 && d.ends_with("01")) d.resize(10);
  if (d.size() != 10) return {};
  return d.substr(0, 6) + "-" + d.substr(6);
}

std::string BankQrText(const data::InfoRec& info, const data::FakturaRec& faktura,
                       const data::PaymentOptions& options) {
  const std::string amount = AmountToPay(faktura);
  const bool plusgiro = options.account == data::QrAccount::kPlusgiro;
  const std::string account = plusgiro ? info.EgetPG() : info.EgetBG();
  if (options.qr != data::QrMode::kBank || amount.empty() || common::DigitsOf(account).empty())
    return {};
  auto text = [](const std::string& cp1252) { return JsonString(platform::Cp1252ToUtf8(cp1252)); };
  std::string json = "{\"uqr\":1,\"tp\":1,\"nme\":" + text(info.Company()) + ",\"cc\":\"SE\"";
  const std::string org = OrganisationNumber(info.momsreg());
  if (!org.empty()) json += ",\"cid\":" + text(org);
  json += ",\"iref\":" + text(PaymentReference(faktura, options.ocr));
  json += ",\"idt\":" + text(CompactDate(faktura.tDatum()));
  json += ",\"ddt\":" + text(CompactDate(faktura.fDatum()));
  json += ",\"due\":" + amount + ",\"cur\":\"SEK\"";
  json += std::string(",\"pt\":\"") + (plusgiro ? "PG" : "BG") + "\"";
  json += ",\"acc\":" + text(account) + "}";
  return json;
}

std::string SwishQrText(const data::InfoRec& info, const data::FakturaRec& faktura,
                        const data::PaymentOptions& options) {
  std::string amount = AmountToPay(faktura);
  const std::string payee = common::DigitsOf(info.swish());
  if (options.qr != data::QrMode::kSwish || amount.empty() || payee.empty()) return {};
  amount[amount.find('.')] = ',';
  const std::string message =
      UrlEncoded(platform::Cp1252ToUtf8(PaymentReference(faktura, options.ocr)));
  return "C" + payee + ";" + amount + ";" + message + ";0";
}

std::string PaymentQrText(const data::InfoRec& info, const data::FakturaRec& faktura,
                          const data::PaymentOptions& options) {
  switch (options.qr) {
    case data::QrMode::kBank:
      return BankQrText(info, faktura, options);
    case data::QrMode::kSwish:
      return SwishQrText(info, faktura, options);
    case data::QrMode::kOff:
      break;
  }
  return {};
}

QrMatrix EncodeQr(std::string_view text) {
  QrMatrix m;
  if (text.empty()) return m;
  QRcode* code = QRcode_encodeData(
      int(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
  if (code == nullptr) return m;
  m.size = code->width;
  m.dark.resize(size_t(m.size) * size_t(m.size));
  for (size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = (code->data[i] & 1) != 0;
  QRcode_free(code);
  return m;
}

}  // namespace kv::printing
