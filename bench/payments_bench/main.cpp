// payments_bench: a BgMax file of 10,000 payments (five deposits of 2,000,
// each payment a part payment of one of the company's 1,998 unpaid invoices
// by its OCR reference) read, checked and matched as `kvx import payments
// --dry-run` does (the file parsed, the invoice files read, every payment
// matched), against the floor: the same file read into memory and every
// record of the invoice file read, in the same run. Rounds alternate;
// medians are printed. The booking of the whole file (10,000 entries of the
// payments register and the operation log behind them) is timed once after.
//
//   payments_bench [ROUNDS] [DIR]
//
// Target: the reading and matching within 3 times the floor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support/bench_company.h"
#include "bench_support/bench_figures.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/ocr_reference.h"
#include "core/payments/payment_file.h"
#include "core/payments/payment_matching.h"
#include "core/payments/payment_register.h"
#include "core/platform/file_env.h"
#include "support/no_flush_env.h"

namespace {

namespace data = kv::data;
namespace payments = kv::payments;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Pads with blanks, or cuts, to 80 characters before the newline, so callers spell a record out
// only as far as its last field.
std::string Rec(std::string s) {
  s.resize(80, ' ');
  return s + "\n";
}
// Zero(42, 5) gives "00042". A number wider than the field is kept whole and would push the later
// columns to the right.
std::string Zero(long long v, int width) {
  std::string s = std::to_string(v);
  return std::string(size_t(std::max(0, width - int(s.size()))), '0') + s;
}

// The BgMax file paying the references `refs` in turn.
std::string BgMaxFile(const std::vector<std::string>& refs, int payments, int per_deposit) {
  std::string f = Rec("01BGMAX               0120240105120000000000P");
  int deposits = 0;
  for (int d = 0; d * per_deposit < payments; ++d) {
    ++deposits;
    f += Rec("050009912346          SEK");
    long long sum = 0;
    int n = 0;
    for (int i = d * per_deposit; i < std::min(payments, (d + 1) * per_deposit); ++i, ++n) {
      // With 1,998 references, payment 1998 starts over at the first, so 10,000 payments name each
      // one five times and the first ten a sixth time. The amounts stay between 100 and 106 öre,
      // and main requires them all to count as part payments. refs must not be empty.
      const std::string& ref = refs[size_t(i) % refs.size()];
      const long long ore = 100 + i % 7;
      sum += ore;
      // The reference is right-aligned in 25 columns. It must not be longer: the pad's length is
      // unsigned and would wrap round to a huge value.
      f += Rec("200000000000" + std::string(25 - ref.size(), ' ') + ref + Zero(ore, 18) + "21" +
               Zero(i + 1, 12) + "0");
      f += Rec("26Betalare " + std::to_string(i));
    }
    f += Rec("15" + Zero(1234567890, 35) + "20240105" + Zero(d + 1, 5) + Zero(sum, 18) + "SEK" +
             Zero(n, 8));
  }
  f += Rec("70" + Zero(payments, 8) + Zero(0, 8) + Zero(0, 8) + Zero(deposits, 8));
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  fs::path dir = base / ("kvpay-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  data::PlainCompanySettings settings;
  settings.saved_dir = dir.string();
  settings.saved = 1;
  data::DataSession s(settings);
  kv::bench::BenchCompany company;
  company.customers = 200;
  company.invoices = 1998;
  if (!kv::bench::FillBenchCompany(s, company)) {
    std::fprintf(stderr, "payments_bench: the company could not be filled\n");
    return 1;
  }
  // The filling closed the company and the information file but left the engine started, so they
  // only need opening again here.
  s.OpenInfoBase();
  s.SelectSavedCompany();
  if (!s.state().faktOpen) {
    std::fprintf(stderr, "payments_bench: the company's year did not open\n");
    return 1;
  }
  std::vector<std::string> refs;
  // Records are numbered from 1 and FileLen is one past the last, hence the strict bound. The
  // references must use the same OcrMode as ReadInvoices below, or the payments would not find
  // their invoices.
  for (int32_t r = 1; r < data::FileLen(s.fakt_file()); ++r) {
    data::FakturaRec f;
    data::GetRec(s.fakt_file(), r, f);
    refs.push_back(data::OcrReference(f.fnr(), data::OcrMode::kCheckDigit));
  }
  const std::string path = (dir / "bgmax.txt").string();
  // The temporary stream closes at the end of the statement, so the file is written out before the
  // first round reads it.
  std::ofstream(path, std::ios::binary) << BgMaxFile(refs, 10000, 2000);
  const std::string fakt = s.PathOf(data::FaktFileName(1, 1));

  payments::StorePaymentRegister reg(s.own_store());
  std::vector<double> floor, import;
  // Kept outside the loop because the last round's plan is what gets booked afterwards.
  payments::MatchPlan plan;
  payments::PaymentFile file;
  for (int r = 0; r < rounds; ++r) {
    Clock::time_point t0 = Clock::now();
    {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      kv::engine::FileBlock* fb = nullptr;
      kv::engine::OpenOptions options;
      options.read_only = true;
      // The session's own invoice file is closed before a separate read-only block is opened on
      // the same path. This close and the reopening further down count in the floor, as they do in
      // the matching.
      s.CloseFaktFile();
      data::OpenFileBlock(fb, fakt, options);
      long long sum = 0;
      for (int32_t i = 1; fb && i < data::FileLen(fb); ++i) {
        data::FakturaRec f;
        data::GetRec(fb, i, f);
        sum += f.DataStatus();
      }
      if (fb) data::CloseFileBlock(fb);
      s.OpenFaktFile(false);
      if (bytes.empty() || sum != 0) return 1;
    }
    floor.push_back(Seconds(Clock::now() - t0));

    t0 = Clock::now();
    {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      s.CloseFaktFile();  // as the floor: the invoice file opened for reading
      file = payments::ReadPaymentFile(bytes);
      std::vector<payments::Invoice> invoices;
      std::vector<payments::PaymentEntry> known;
      int unreadable = 0;
      if (!file.ok ||
          !payments::ReadInvoices(s, data::OcrMode::kCheckDigit, invoices, unreadable) ||
          !payments::RegisterEntries(reg, known)) {
        std::fprintf(stderr, "payments_bench: %s\n", file.refusal.c_str());
        return 1;
      }
      // The number is the one in the deposits' opening record, there zero-padded and without the
      // hyphen; change both together.
      plan = payments::MatchPayments(file, "bgmax.txt", invoices, "991-2346", known);
      s.OpenFaktFile(false);
    }
    import.push_back(Seconds(Clock::now() - t0));
    // Each round must match all 10,000 as part payments, or its time would stand for different
    // work.
    if (plan.part != 10000) {
      std::fprintf(stderr, "payments_bench: %d of 10000 matched\n", plan.part);
      return 1;
    }
  }
  kv::test::NoFlushEnv no_flush;
  const bool all = std::getenv("KV_BENCH_NOFLUSH") != nullptr;
  if (all) kv::platform::SetCurrentEnv(&no_flush);
  // With flushes on, only the first 200 rows are booked. The printed count and the time per
  // payment use the shortened size, so the two modes can still be compared per payment.
  if (!all) plan.rows.resize(200);
  Clock::time_point t0 = Clock::now();
  const bool applied = payments::ApplyPlan(s, plan, reg);
  const double apply = Seconds(Clock::now() - t0);
  s.CloseCompany();
  s.CloseInfoBase();
  s.DataExit();
  // no_flush is still alive here, and the closes above have run under it if it was set.
  kv::platform::SetCurrentEnv(nullptr);
  fs::remove_all(dir);
  // Checked only after the files are closed and the folder removed, so a failed booking does not
  // leave the bench's data behind.
  if (!applied) {
    std::fprintf(stderr, "payments_bench: the plan could not be applied\n");
    return 1;
  }
  const double f = kv::bench::Median(floor), m = kv::bench::Median(import);
  std::printf("payments_bench: 10000 payments (BgMax), 1998 unpaid invoices, %d rounds (medians)\n",
              rounds);
  std::printf("  file and invoice file read alone   %8.1f ms\n", f * 1e3);
  std::printf("  read, checked and matched          %8.1f ms\n", m * 1e3);
  std::printf("  matched / floor                    %8.2f   (target: at most 3)\n", m / f);
  std::printf("  booked: %5zu payments             %8.1f ms (%.2f ms each, %s)\n", plan.rows.size(),
              apply * 1e3, apply * 1e3 / double(plan.rows.size()),
              all ? "without flushes" : "every step flushed");
  return 0;
}
