#include "bench_support/bench_company.h"

#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"
#include "support/no_flush_env.h"

namespace kv::bench {

bool FillBenchCompany(data::DataSession& s, const BenchCompany& company) {
  platform::Env* before = platform::CurrentEnv();
  test::NoFlushEnv no_flush(before);
  platform::SetCurrentEnv(&no_flush);
  s.set_prepare_new_invoice([](data::DataSession& ds) { data::NewFakturaRec(ds); });
  s.DataInit();
  s.CreateInfoBase();
  s.OpenCompany(true, 0);
  s.info().set_Company("Bench AB");
  int32_t nr = 0;
  s.InfoAddPut(true, nr);
  s.CreateKundFile();
  s.CloseFaktFile();
  s.info().set_bokfval(1);
  if (company.invoice_copies > 0) s.info().set_fcopies(company.invoice_copies);
  s.OpenFaktFile(true);
  if (company.info) company.info(s.info());
  for (int i = 1; i <= company.customers; ++i) {
    data::PrepareNewKund(s);
    if (company.customer) company.customer(s.kund(), i);
    int32_t rec = 0;
    data::KundAdd(s, data::RecordEdit::kNew, rec);
  }
  for (int i = 0; i < company.invoices; ++i) {
    data::PrepareNewFaktura(s);
    s.faktura().set_kundrec(1 + (i * 31) % company.customers);
    s.faktura().set_totals(100 + i);
    if (company.invoice) company.invoice(s.faktura(), s.info(), i);
    int32_t rec = 0;
    data::FaktAdd(s, data::RecordEdit::kNew, rec);
  }
  const bool ok = engine::IsamSucceeded() && s.CustomerCount() == company.customers &&
                  s.InvoiceCount() == company.invoices;
  s.CloseCompany();
  s.CloseInfoBase();
  platform::SetCurrentEnv(before);
  return ok;
}

}  // namespace kv::bench
