// The program's pick lists: customers (`TKundPick`) and invoices of the
// selected year (`TFakturaPick`), over the open files of a company session.
// Constructing one loads it and runs its window at once; the caller then
// reads the choice through OkExec, Antal and GetPickData, which leaves each
// chosen record in the session's working record (an invoice also loads its
// customer into the working KundRec).
//
// Lines (each step cut to the stated total length):
//   customer: KundNr + " " (9), then + Company (39)
//   invoice:  fnr + " " (17), then + tDatum (27), then + " " (28), then +
//             Company of the invoice's customer (58)
#pragma once

#include <cstdint>
#include <string_view>

#include "core/data/company_files.h"
#include "core/registers/pick_list.h"

namespace kv::registers {

// Appends `add` to `s` and cuts the result to `total` characters.
void AppendCut(std::string& s, std::string_view add, size_t total);

// The customer pick line of the working KundRec.
allStrng KundPickLine(const data::KundRec& kund);
// The invoice pick line of the working FakturaRec and its customer.
allStrng FakturaPickLine(const data::FakturaRec& faktura, const data::KundRec& kund);

class TKundPick : public TEPick {
 public:
  // Loads the company's customers and runs the window.
  TKundPick(data::DataSession& session, QWidget* owner, std::string_view caption, int32_t param,
            bool multi, bool sorted = false);
  allStrng FormPickStr() override;
  // The customer lookup, the key cut to 30 characters.
  void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                  bool& FileEnd) override;

 private:
  data::DataSession& s_;
};

class TFakturaPick : public TEPick {
 public:
  // Loads the invoices of the open year and runs the window.
  TFakturaPick(data::DataSession& session, QWidget* owner, std::string_view caption, int32_t param,
               bool multi, bool sorted = false);
  allStrng FormPickStr() override;
  // The invoice lookup, the key cut to 30 characters.
  void FixtSelect(FixtRtnTypes FixtRtn, const IsamKeyStr& sStri, int32_t& Rc, bool& Exst,
                  bool& FileEnd) override;

 private:
  data::DataSession& s_;
};

}  // namespace kv::registers
