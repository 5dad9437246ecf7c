#include "core/payments/payment_register.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/data/engine_calls.h"
#include "core/engine/status.h"

namespace kv::payments {

namespace {

enum Tag : uint8_t {
  kId = 1,
  kDate,
  kOre,
  kCurrency,
  kReference,
  kCode,
  kPayer,
  kFile,
  kSerial,
  kYear,
  kFnr,
  kStatus,
  kReason,
  kOrder
};

const struct {
  Status status;
  const char* code;
} kStatusCodes[] = {
    {Status::kPaid, "P"}, {Status::kPart, "D"}, {Status::kExcess, "O"}, {Status::kUnmatched, "E"}};

std::string OwnerOf(const std::string& id, int probe) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx-%06d", static_cast<unsigned long long>(h), probe);
  return buf;
}

bool Number(const std::string& text, int64_t& v) {
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  return true;
}

}  // namespace

data::OwnEntry EncodePaymentEntry(const PaymentEntry& e, int64_t order) {
  data::OwnEntry own;
  own.kind = kPaymentKind;
  own.SetField(kId, e.id);
  own.SetField(kDate, e.date);
  own.SetField(kOre, std::to_string(e.ore));
  own.SetField(kCurrency, e.currency);
  own.SetField(kReference, e.reference);
  own.SetField(kCode, std::to_string(e.code));
  own.SetField(kPayer, e.payer.substr(0, 50));
  own.SetField(kFile, e.file.substr(0, 40));
  own.SetField(kSerial, e.serial);
  if (e.year > 0) own.SetField(kYear, std::to_string(e.year));
  own.SetField(kFnr, e.fnr);
  for (const auto& s : kStatusCodes) {
    if (s.status == e.status) own.SetField(kStatus, s.code);
  }
  own.SetField(kReason, e.reason.substr(0, 120));
  own.SetField(kOrder, std::to_string(order));
  return own;
}

bool DecodePaymentEntry(const data::OwnEntry& own, PaymentEntry& e, int64_t& order) {
  e = PaymentEntry();
  e.id = own.Field(kId);
  e.date = own.Field(kDate);
  e.currency = own.Field(kCurrency);
  e.reference = own.Field(kReference);
  e.payer = own.Field(kPayer);
  e.file = own.Field(kFile);
  e.serial = own.Field(kSerial);
  e.fnr = own.Field(kFnr);
  e.reason = own.Field(kReason);
  int64_t code = 0, year = 0;
  if (e.id.empty() || !Number(own.Field(kOre), e.ore) || !Number(own.Field(kCode), code) ||
      code < 0 || code > 5 || !Number(own.Field(kOrder), order)) {
    return false;
  }
  e.code = int(code);
  const std::string y = own.Field(kYear);
  if (!y.empty() && (!Number(y, year) || year < 1 || year > 10)) return false;
  e.year = int(year);
  const std::string st = own.Field(kStatus);
  for (const auto& s : kStatusCodes) {
    if (st == s.code) {
      e.status = s.status;
      return true;
    }
  }
  return false;
}

bool StorePaymentRegister::Walk(const std::function<void(const PaymentEntry&)>& fn) {
  std::vector<std::pair<int64_t, PaymentEntry>> entries;
  const bool ok = store_.Walk(kPaymentKind, [&](const data::OwnEntry& own) {
    PaymentEntry e;
    int64_t order = 0;
    if (DecodePaymentEntry(own, e, order)) entries.emplace_back(order, std::move(e));
    return true;
  });
  if (!ok) return false;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [order, e] : entries) fn(e);
  return true;
}

bool StorePaymentRegister::Add(const PaymentEntry& entry) {
  if (next_ < 0) {
    next_ = 0;
    if (!store_.Walk(kPaymentKind, [&](const data::OwnEntry& own) {
          PaymentEntry e;
          int64_t order = 0;
          if (DecodePaymentEntry(own, e, order)) next_ = std::max(next_, order + 1);
          return true;
        })) {
      next_ = -1;
      return false;
    }
  }
  data::OwnEntry own = EncodePaymentEntry(entry, next_);
  for (int probe = 0;; ++probe) {
    own.owner = OwnerOf(entry.id, probe);
    data::OwnEntry there;
    if (!store_.Get(kPaymentKind, own.owner, there)) {
      if (!engine::IsamSucceeded()) return false;
      break;
    }
    if (there.Field(kId) == entry.id) break;  // the same settlement: written again
  }
  if (!store_.Put(own)) return false;
  ++next_;
  return true;
}

invoicing::PartPayments PartPaymentsOfOpenYear(data::DataSession& s) {
  invoicing::PartPayments paid;
  if (!s.state().faktOpen) return paid;
  const int year = s.info().bokfval();
  StorePaymentRegister reg(s.own_store());
  if (!reg.Walk([&](const PaymentEntry& e) {
        if (e.status == Status::kPart && e.year == year) paid[e.fnr] += e.ore;
      })) {
    paid.clear();
  }
  engine::IsamClearStatus();
  return paid;
}

namespace {

// An entry that paid an invoice, in full, in part or with an excess.
bool Settles(const PaymentEntry& e) {
  return e.status == Status::kPaid || e.status == Status::kPart || e.status == Status::kExcess;
}

}  // namespace

std::string SiePaymentsOfOpenYear(data::DataSession& s,
                                  std::vector<invoicing::SiePayment>& payments) {
  payments.clear();
  if (!s.state().faktOpen) return {};
  const int year = s.info().bokfval();
  StorePaymentRegister reg(s.own_store());
  if (!reg.Walk([&](const PaymentEntry& e) {
        if (Settles(e) && e.year == year) payments.push_back({e.date, e.ore, e.fnr, e.payer});
      })) {
    payments.clear();
    return "Betalningsregistret (" + s.own_store().name() +
           ") kan inte l\xE4sas: " + data::EngineFailureText();
  }
  return {};
}

std::vector<invoicing::InvoicePayment> PaymentsOfInvoiceInRegister(data::DataSession& s, int year,
                                                                   std::string_view fnr) {
  std::vector<invoicing::InvoicePayment> payments;
  const auto trimmed = [](std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  StorePaymentRegister reg(s.own_store());
  if (!reg.Walk([&](const PaymentEntry& e) {
        if (Settles(e) && e.year == year && trimmed(e.fnr) == trimmed(fnr)) {
          payments.push_back({e.date, e.ore});
        }
      })) {
    payments.clear();
  }
  engine::IsamClearStatus();
  return payments;
}

}  // namespace kv::payments
