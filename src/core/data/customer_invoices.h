// A customer's invoices in every year of its company: how many there are,
// how many are unpaid and what the unpaid ones come to. The customer
// register asks before deleting a customer: one with invoices is not
// deleted, so that every invoice issued keeps its recipient.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/company_files.h"

namespace kv::data {

struct CustomerInvoices {
  int count = 0;           // invoices naming the customer, every year
  int unpaid = 0;          // of them not paid
  int64_t unpaid_ore = 0;  // the amounts to pay of the unpaid ones, in öre
  // Years whose invoice file exists but could not be read: the customer may
  // have invoices there.
  std::vector<int> unreadable_years;

  bool any() const { return count > 0 || !unreadable_years.empty(); }
};

// Reads the invoice file of every year 1..10 of the session's company (the
// open year through its open file, the others opened for reading only and
// closed again) and counts the invoices in use whose `kundrec` is
// `kundrec`. A year without a file has none.
CustomerInvoices CountCustomerInvoices(DataSession& s, int32_t kundrec);

// What the customer's invoices are, for the question before deleting
// (Windows-1252), about `who`: "Kunden har 3 fakturor, varav 1 obetald på
// 7 739,00 kr", "Berg AB har 1 faktura, betald", and the years that could
// not be read.
std::string CustomerInvoicesText(const CustomerInvoices& invoices, std::string_view who = "Kunden");

}  // namespace kv::data
