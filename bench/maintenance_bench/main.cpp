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

#include "core/common/date_text.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/file_maintenance.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"

namespace {

namespace data = kv::data;
namespace fs = std::filesystem;
namespace platform = kv::platform;
using Clock = std::chrono::steady_clock;

// Files whose Flush returns at once: for filling the company quickly.
class NoFlushEnv : public platform::EnvWrapper {
 public:
  NoFlushEnv() : EnvWrapper(platform::Env::Default()) {}
  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override {
    uint32_t code = target()->OpenFile(path, mode, result);
    if (code == 0) *result = std::make_unique<File>(std::move(*result));
    return code;
  }

 private:
  struct File : platform::File {
    explicit File(std::unique_ptr<platform::File> f) : f(std::move(f)) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      return f->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override { return f->Truncate(l); }
    uint32_t Length(uint64_t* l) override { return f->Length(l); }
    uint32_t Flush() override { return 0; }
    uint32_t Close() override { return f->Close(); }
    const std::string& path() const override { return f->path(); }
    std::unique_ptr<platform::File> f;
  };
};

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
  s.set_prepare_new_invoice([](data::DataSession& ds) { data::NewFakturaRec(ds); });

  // The full company, filled without flushes.
  NoFlushEnv no_flush;
  platform::SetCurrentEnv(&no_flush);
  s.DataInit();
  s.CreateInfoBase();
  s.OpenCompany(true, 0);
  s.info().set_Company("Bench AB");
  int32_t nr = 0;
  s.InfoAddPut(true, nr);
  s.CreateKundFile();
  s.CloseFaktFile();
  s.info().set_bokfval(1);
  s.OpenFaktFile(true);
  for (int i = 1; i <= 1399; ++i) {
    data::PrepareNewKund(s);
    s.kund().set_Company("Kund nummer " + std::to_string(100000 + (i * 7919) % 1399));
    int32_t rec = 0;
    data::KundAdd(s, true, rec);
  }
  for (int i = 0; i < 1999; ++i) {
    data::PrepareNewFaktura(s);
    s.faktura().set_kundrec(1 + (i * 31) % 1399);
    s.faktura().set_totals(100 + i);
    int32_t rec = 0;
    data::FaktAdd(s, true, rec);
  }
  if (!kv::engine::IsamSucceeded() || s.CustomerCount() != 1399 || s.InvoiceCount() != 1999) {
    std::fprintf(stderr, "maintenance_bench: the company could not be filled\n");
    return 1;
  }
  s.CloseCompany();
  s.CloseInfoBase();
  if (!std::getenv("KV_BENCH_NOFLUSH")) platform::SetCurrentEnv(nullptr);
  s.OpenInfoBase();
  s.SelectSavedCompany();

  data::QuietMaintenanceUi ui;
  std::vector<double> rebuild, copy, peak;
  double files_kib = 0;
  for (const char* f : {"Kund01.DAT", "Kund01.IX", "Fakt0101.DAT", "Fakt0101.IX"})
    files_kib += double(fs::file_size(dir / f)) / 1024;
  const char* files[] = {"Kund01.DAT", "Kund01.IX", "Fakt0101.DAT", "Fakt0101.IX"};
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
