// A company for the benchmarks that measure work on one: the information
// file and company 1 ("Bench AB") with its customer file and the invoice file
// of year 1, in the session's data directory. It is filled without flushes:
// the filling is set-up, not what is measured.
#pragma once

#include <functional>

#include "core/data/company_files.h"
#include "core/data/records.h"

namespace kv::bench {

struct BenchCompany {
  int customers = 0;
  int invoices = 0;
  int invoice_copies = 0;  // the company's invoice copies; 0 keeps the default
  // Gives customer i (1..customers) its fields before it is added.
  std::function<void(data::KundRec&, int i)> customer;
  // Gives the company its fields before its first customer is added.
  std::function<void(data::InfoRec&)> info;
  // Gives invoice i its fields (after its customer and total) before it is
  // added.
  std::function<void(data::FakturaRec&, const data::InfoRec&, int i)> invoice;
};

// Starts the engine of `s` and fills a new information file and company 1 in
// its data directory. Invoice i (0..invoices-1) names customer
// 1 + (i * 31) % customers and totals 100 + i. The company and the
// information file are closed again; the engine stays started. True when
// every record was added.
bool FillBenchCompany(data::DataSession& s, const BenchCompany& company);

}  // namespace kv::bench
