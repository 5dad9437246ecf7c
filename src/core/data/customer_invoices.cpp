/*
 * Totals one customer's invoices over the years of the session's company and words the result for
 * a question to the user. The years add to one shared result, so a file that fails midway leaves
 * its earlier records counted and its year listed as unreadable.
 */
#include "core/data/customer_invoices.h"

#include <cmath>

#include "core/common/number_text.h"
#include "core/data/engine_calls.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

// Counts the invoices of `kundrec` in the open file `fb`; false when a
// record could not be read.
bool CountIn(engine::FileBlock* fb, int32_t kundrec, CustomerInvoices& out) {
  const int32_t n = FileLen(fb);
  // Records are numbered from 1 and FileLen is one more than the highest number, so a length of 1
  // means no records.
  for (int32_t r = 1; r < n; ++r) {
    FakturaRec f;
    GetRec(fb, r, f);
    if (!engine::IsamSucceeded()) return false;
    if (f.DataStatus() != 0 || f.kundrec() != kundrec) continue;
    ++out.count;
    if (!f.betald()) {
      ++out.unpaid;
      // Rounded to the nearest öre: 19.99 * 100 comes out just under 1999 in binary, and
      // truncation would lose one.
      out.unpaid_ore += std::llround(f.totals() * 100.0);
    }
  }
  return true;
}

}  // namespace

CustomerInvoices CountCustomerInvoices(DataSession& s, int32_t kundrec) {
  CustomerInvoices out;
  const int company = s.state().curCompany;
  if (kundrec <= 0 || company < 1) return out;
  // 0 matches no year of the loop, so with no invoice file open each year is looked up on disk.
  const int open_year = s.state().faktOpen ? s.info().bokfval() : 0;
  for (int year = 1; year <= kYears; ++year) {
    if (year == open_year && s.fakt_file()) {
      if (!CountIn(s.fakt_file(), kundrec, out)) out.unreadable_years.push_back(year);
      continue;
    }
    const std::string path = s.PathOf(FaktFileName(year, company));
    if (!platform::CurrentEnv()->FileExists(engine::NamesOf(path).data)) continue;
    engine::FileBlock* fb = nullptr;
    engine::OpenOptions options;
    options.read_only = true;
    OpenFileBlock(fb, path, options);
    const bool opened = engine::IsamSucceeded();
    if (!opened || !CountIn(fb, kundrec, out)) out.unreadable_years.push_back(year);
    if (fb) CloseFileBlock(fb);
  }
  // Failures are already noted in unreadable_years; a status left failed could be taken for the
  // caller's own.
  engine::IsamClearStatus();
  return out;
}

std::string CustomerInvoicesText(const CustomerInvoices& invoices, std::string_view who) {
  std::string text = std::string(who) + " har " + std::to_string(invoices.count) +
                     (invoices.count == 1 ? " faktura" : " fakturor");
  if (invoices.count > 0) {
    if (invoices.unpaid == 0) {
      text += invoices.count == 1 ? ", betald" : ", alla betalda";
    } else {
      text += ", varav " + std::to_string(invoices.unpaid) +
              (invoices.unpaid == 1 ? " obetald" : " obetalda") + " p\xe5 " +
              common::KronorText(invoices.unpaid_ore) + " kr";
    }
  }
  // With nothing counted and year 2 unreadable: "Kunden har 0 fakturor, och fakturorna år 2 gick
  // inte att läsa".
  if (!invoices.unreadable_years.empty()) {
    text += ", och fakturorna \xe5r";
    for (size_t i = 0; i < invoices.unreadable_years.size(); ++i) {
      text += (i == 0 ? " " : ", ") + std::to_string(invoices.unreadable_years[i]);
    }
    text += " gick inte att l\xe4sa";
  }
  return text;
}

}  // namespace kv::data
