// maintenance_bench: the index rebuild of a full company (1,399 customers,
// 1,999 invoices of one year, every invoice naming a customer) against a
// plain copy of the same files (the customer and invoice files' .Dat and .Ix,
// read and written in 32 KiB pieces and flushed, as a backup copies them), in
// the same run and on the same disk. Rounds alternate; medians are printed.
//
//   maintenance_bench [ROUNDS] [DIR]
//
// With KV_BENCH_NOFLUSH=1 in the environment the rebuild runs without
// flushes, which shows what it costs apart from the disk.
//
// Target: the rebuild within 3 times the copy. It also prints how much the
// process's resident memory grew at the rebuild's peak (Linux), the largest
// of the rounds (the first: later rounds reuse memory the process keeps),
// beside the size of the files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support/bench_company.h"
#include "core/data/company_files.h"
#include "core/data/index_rebuild.h"
#include "core/platform/file_env.h"
#include "support/no_flush_env.h"

namespace {

namespace data = kv::data;
namespace fs = std::filesystem;
namespace platform = kv::platform;
using Clock = std::chrono::steady_clock;

// The process's resident memory and its peak since the last reset, in KiB
// (Linux: /proc/self/status; 0 where it cannot be read).
long StatusKib(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long value = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
  }
  std::fclose(f);
  return value;
}
void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A plain, durable copy of one file: 32 KiB pieces, then a flush.
bool CopyFile(const std::string& from, const std::string& to) {
  platform::Env* env = platform::Env::Default();
  std::unique_ptr<platform::File> src, dst;
  if (env->OpenFile(from, platform::OpenMode::kReadOnly, &src)) return false;
  if (env->OpenFile(to, platform::OpenMode::kCreate, &dst)) return false;
  std::vector<char> buf(32768);
  uint64_t at = 0;
  for (;;) {
    size_t got = 0, written = 0;
    if (src->Read(at, buf.data(), buf.size(), &got) || got == 0) break;
    if (dst->Write(at, buf.data(), got, &written) || written != got) return false;
    at += got;
  }
  bool ok = dst->Flush() == 0;
  dst->Close();
  src->Close();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  fs::path dir = base / ("kvmaint-" + std::to_string(::getpid()));
  fs::path copies = dir / "copies";
  fs::create_directories(copies);

  data::PlainCompanySettings settings;
  settings.saved_dir = dir.string();
  settings.saved = 1;
  data::DataSession s(settings);
  kv::bench::BenchCompany company;
  company.customers = 1399;
  company.invoices = 1999;
  // Names out of order, so that the rebuild's index is not built in order.
  company.customer = [](data::KundRec& k, int i) {
    k.set_Company("Kund nummer " + std::to_string(100000 + (i * 7919) % 1399));
  };
  if (!kv::bench::FillBenchCompany(s, company)) {
    std::fprintf(stderr, "maintenance_bench: the company could not be filled\n");
    return 1;
  }
  kv::test::NoFlushEnv no_flush;
  if (std::getenv("KV_BENCH_NOFLUSH")) platform::SetCurrentEnv(&no_flush);
  s.OpenInfoBase();
  s.SelectSavedCompany();

  data::QuietMaintenanceUi ui;
  std::vector<double> rebuild, copy, peak;
  const char* files[] = {"Kund01.DAT", "Kund01.IX", "Fakt0101.DAT", "Fakt0101.IX"};
  double files_kib = 0;
  for (const char* f : files) files_kib += double(fs::file_size(dir / f)) / 1024;
  for (int r = 0; r < rounds; ++r) {
    s.CloseCompany();
    Clock::time_point t0 = Clock::now();
    for (const char* f : files) {
      if (!CopyFile((dir / f).string(), (copies / f).string())) {
        std::fprintf(stderr, "maintenance_bench: copy of %s failed\n", f);
        return 1;
      }
    }
    copy.push_back(Seconds(Clock::now() - t0));
    s.ReopenCompany(1);
    ResetPeakMemory();
    const long resident = StatusKib("VmRSS");
    t0 = Clock::now();
    data::RebuildIndexes(s, ui);
    rebuild.push_back(Seconds(Clock::now() - t0));
    peak.push_back(double(StatusKib("VmHWM") - resident));
    if (!s.state().kundOpen || s.CustomerCount() != 1399 || s.InvoiceCount() != 1999) {
      std::fprintf(stderr, "maintenance_bench: the rebuild lost records\n");
      return 1;
    }
  }
  s.CloseCompany();
  s.CloseInfoBase();
  s.DataExit();
  platform::SetCurrentEnv(nullptr);
  fs::remove_all(dir);

  double c = Median(copy), b = Median(rebuild);
  std::printf("maintenance_bench: 1399 customers, 1999 invoices, %d rounds (medians)\n", rounds);
  std::printf("  plain copy of the four files   %8.1f ms\n", c * 1e3);
  std::printf("  index rebuild                  %8.1f ms\n", b * 1e3);
  std::printf("  rebuild / copy                 %8.2f   (target: at most 3)\n", b / c);
  std::printf("  memory added by the rebuild    %8.0f KiB (largest peak; the files: %.0f KiB)\n",
              *std::max_element(peak.begin(), peak.end()), files_kib);
  return 0;
}
