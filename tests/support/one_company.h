// One company on an empty data directory, started as the program starts one:
// the engine, the information file, the company "Firma AB" with its customer
// file and the invoice file of year 1 open, new invoices prepared from the
// company's mask. For the window tests; the data layer's own tests have their
// GoogleTest fixture (tests/support/data_dir_fixture.h). Header only; link
// kv_data.
#pragma once

#include <functional>

#include "core/data/company_files.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"

namespace kv::test {

// True when the invoice file is open. `adjust` may change the company's
// record before it is added.
inline bool StartOneCompany(data::DataSession& s,
                            const std::function<void(data::InfoRec&)>& adjust = {}) {
  s.set_prepare_new_invoice([](data::DataSession& d) { data::NewFakturaRec(d); });
  s.DataInit();
  if (!s.engine_started()) return false;
  s.OpenInfoBase();
  s.CreateInfoBase();
  s.OpenCompany(true, 0);
  s.info().set_Company("Firma AB");
  if (adjust) adjust(s.info());
  int32_t nr = 0;
  s.InfoAddPut(true, nr);
  s.CreateKundFile();
  s.info().set_bokfval(1);
  s.OpenFaktFile(true);
  return s.state().faktOpen;
}

// The program's end of the company file set.
inline void StopOneCompany(data::DataSession& s) {
  s.CloseCompany();
  s.CloseInfoBase();
  s.DataExit();
}

}  // namespace kv::test
