// peppol_bench: every invoice of a full year (1,998) written as an e-invoice
// by `kvx export peppol`, from the start of kvx to its end, against the floor
// of writing the same bytes (read back from kvx's files before the clock
// runs) to the same number of files, each whole through the same atomic
// write (temporary file, flush, rename, folder flush). A plain write of the
// bytes without flushes is printed beside it, and the time of making the
// documents alone in this process (reading the invoices and writing the
// XML in memory). Rounds alternate; medians are printed.
//
//   peppol_bench [ROUNDS] [DIR]
//
// With KV_BENCH_KEEP=1 in the environment the data directory and the files
// are left in DIR to be looked at.
//
// Target: kvx within 3 times the floor.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench_support/bench_company.h"
#include "bench_support/bench_figures.h"
#include "core/data/company_files.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/invoicing/peppol_export.h"
#include "core/platform/atomic_file.h"
#include "kvx/company_opening.h"

namespace {

namespace data = kv::data;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kInvoices = 1998;
constexpr int kCustomers = 400;

bool FillCompany(const fs::path& dir) {
  data::PlainCompanySettings settings;
  settings.saved_dir = dir.string();
  settings.saved = 1;
  data::DataSession s(settings);
  kv::bench::BenchCompany company;
  company.customers = kCustomers;
  company.invoices = kInvoices;
  company.info = [](data::InfoRec& info) {
    data::TAdress a;
    a.set_line(1, "Storgatan 1");
    a.set_line(2, "123 45 Staden");
    info.set_adress(a);
    info.set_momsreg("SE556677889901");
    info.set_EgetBG("5050-1055");
  };
  company.customer = [](data::KundRec& k, int i) {
    k.set_Company("Kund nummer " + std::to_string(1000 + i));
    data::TAdress a;
    a.set_line(1, "Storgatan " + std::to_string(i));
    a.set_line(2, "123 45 Staden");
    k.set_adress(a);
    k.set_momsreg("SE212000014201");
    k.set_referens("Inköp " + std::to_string(i));
  };
  company.invoice = [](data::FakturaRec& f, const data::InfoRec& info, int i) {
    kv::invoicing::InvoiceFields fields;
    fields.frakt = "80";
    fields.faktavg = i % 3 == 0 ? "25" : "0";
    fields.forsakr = "0";
    const int lines = 1 + i % 6;
    for (int k = 1; k <= lines; ++k) {
      data::FakturaSumRec line;
      line.set_txt("Vara nummer " + std::to_string(k) + " & tillbehör");
      line.set_nn(int16_t(1 + (i + k) % 9));
      line.set_aprice(19.9 * k + i % 100);
      f.set_fsum(k, line);
      kv::invoicing::RecalcInvoice(f, info, k, fields);
    }
    kv::invoicing::RecalcInvoice(f, info, 0, fields);
  };
  const bool ok = kv::bench::FillBenchCompany(s, company);
  s.DataExit();
  return ok;
}

// A refused invoice fails the run too (exit status 1).
double RunKvx(const fs::path& data_dir, const fs::path& out) {
  return kv::bench::TimeKvx(std::string(KVX_PATH) + " export peppol '" + data_dir.string() +
                                "' --company 1 --year 1 --out '" + out.string() + "'",
                            out.string(), "peppol_bench");
}

using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// The documents alone, made in this process from the open files (what kvx
// does between opening and writing), without writing them.
double RunMaking(const fs::path& data_dir) {
  kv::kvx::CompanyFiles files;
  std::vector<int32_t> recs;
  if (!files.Open(data_dir.string(), 1, std::cerr) || !files.OpenYear(1, std::cerr) ||
      !kv::kvx::NumberedInvoices(files.s(), 1, 1, {}, "peppol_bench", &recs, std::cerr))
    std::exit(1);
  const auto start = Clock::now();
  const kv::invoicing::PeppolBatch batch = kv::invoicing::BuildPeppolDocuments(files.s(), recs);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (batch.refused() != 0 || !files.Close(&std::cerr)) std::exit(1);
  return seconds;
}

double RunFloor(const Files& files, const fs::path& out, bool atomic) {
  fs::remove_all(out);
  fs::create_directories(out);
  kv::platform::Env* env = kv::platform::CurrentEnv();
  const auto start = Clock::now();
  for (const auto& [name, bytes] : files) {
    const std::string path = (out / name).string();
    if (atomic) {
      if (kv::platform::WriteFileReplacing(env, path, bytes) != 0) std::exit(1);
    } else {
      std::ofstream(path, std::ios::binary) << bytes;
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  const fs::path dir = base / ("kvpeppol-" + std::to_string(::getpid()));
  const fs::path data_dir = dir / "data", kvx_out = dir / "kvx", floor_out = dir / "floor";
  fs::create_directories(data_dir);
  if (!FillCompany(data_dir)) {
    std::fprintf(stderr, "peppol_bench: the company could not be filled\n");
    return 1;
  }
  RunKvx(data_dir, kvx_out);  // warms the caches, and gives the bytes
  Files files;
  size_t bytes = 0;
  for (const auto& e : fs::directory_iterator(kvx_out)) {
    std::ifstream in(e.path(), std::ios::binary);
    files.emplace_back(e.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
    bytes += files.back().second.size();
  }
  std::vector<double> kvx, floor, plain, making;
  for (int r = 0; r < rounds; ++r) {
    kvx.push_back(RunKvx(data_dir, kvx_out));
    floor.push_back(RunFloor(files, floor_out, true));
    plain.push_back(RunFloor(files, floor_out, false));
    making.push_back(RunMaking(data_dir));
  }
  const double k = kv::bench::Median(kvx), f = kv::bench::Median(floor),
               p = kv::bench::Median(plain);
  std::printf("invoices: %zu files, %.1f MB\n", files.size(), bytes / 1e6);
  std::printf("rounds: %d; kvx %s; atomic writes %s; plain writes %s (s)\n", rounds,
              kv::bench::Rounds(kvx, 3).c_str(), kv::bench::Rounds(floor, 3).c_str(),
              kv::bench::Rounds(plain, 3).c_str());
  std::printf("kvx export peppol: %.3f s, %.0f invoices/s\n", k, files.size() / k);
  std::printf("the same bytes, atomic writes: %.3f s; plain writes: %.3f s\n", f, p);
  const double m = kv::bench::Median(making);
  std::printf("the documents alone, made in one process without writing: %.3f s\n", m);
  std::printf("ratio to the atomic writes: %.2f (target <= 3)\n", k / f);
  std::printf("ratio of making and plain writing to plain writes: %.2f\n", (m + p) / p);
  if (std::getenv("KV_BENCH_KEEP"))
    std::printf("files kept in %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
