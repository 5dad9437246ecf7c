// print_bench: every invoice of a full year (1,998, one page each) written
// as PDF files by `kvx pdf invoices`, against the floor of drawing the same
// pages with Qt alone: a bare QPdfWriter loop on one core, one file per
// invoice, writing the same lines of text (read back from kvx's files with
// pdftotext, before the clock runs) in one font. kvx writes the documents
// side by side on the cores it may use (at most 8: run the bench under
// taskset to choose them); the floor for it is the bare loop's time shared
// out over those cores. Rounds alternate; medians are printed.
//
//   print_bench [ROUNDS] [DIR]
//
// With KV_BENCH_KEEP=1 in the environment the data directory and the PDF
// files are left in DIR to be looked at.
//
// Target: kvx within 1.5 times (bare loop / cores used).
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support/bench_company.h"
#include "bench_support/bench_figures.h"
#include "core/data/company_files.h"
#include "kvx/pdf_commands.h"

namespace {

namespace data = kv::data;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kInvoices = 1998;
constexpr int kCustomers = 400;

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    ::pclose(f);
  }
  return text;
}

bool FillCompany(const fs::path& dir) {
  data::PlainCompanySettings settings;
  settings.saved_dir = dir.string();
  settings.saved = 1;
  data::DataSession s(settings);
  kv::bench::BenchCompany company;
  company.customers = kCustomers;
  company.invoices = kInvoices;
  company.invoice_copies = 1;
  company.customer = [](data::KundRec& k, int i) {
    k.set_Company("Kund nummer " + std::to_string(1000 + i));
    data::TAdress a;
    a.set_line(1, "Storgatan " + std::to_string(i));
    a.set_line(2, "123 45 Staden");
    k.set_adress(a);
  };
  const bool ok = kv::bench::FillBenchCompany(s, company);
  s.DataExit();
  return ok;
}

// The pages of the PDF files in `dir`.
int CountPages(const fs::path& dir) {
  int pages = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; (at = bytes.find("/Type /Page", at)) != std::string::npos; at += 11)
      if (bytes.compare(at + 11, 1, "s") != 0) ++pages;
  }
  return pages;
}

double RunKvx(const fs::path& data_dir, const fs::path& out) {
  return kv::bench::TimeKvx(std::string(KVX_PATH) + " pdf invoices '" + data_dir.string() +
                                "' --company 1 --year 1 --out '" + out.string() + "'",
                            out.string(), "print_bench");
}

double RunFloor(const std::vector<std::vector<QString>>& documents, const fs::path& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  const auto start = Clock::now();
  int n = 0;
  for (const std::vector<QString>& lines : documents) {
    QPdfWriter writer(
        QString::fromStdString((out / ("f" + std::to_string(n++) + ".pdf")).string()));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
    QPainter p(&writer);
    QFont font("DejaVu Sans");
    font.setPointSizeF(9);
    p.setFont(font);
    int y = 200;
    for (const QString& line : lines) {
      p.drawText(200, y, line);
      y += 110;
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  const fs::path dir = base / ("kvprint-" + std::to_string(::getpid()));
  const fs::path data_dir = dir / "data", kvx_out = dir / "kvx", floor_out = dir / "floor";
  fs::create_directories(data_dir);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);  // the presets
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);

  if (!FillCompany(data_dir)) {
    std::fprintf(stderr, "print_bench: the company could not be filled\n");
    return 1;
  }
  RunKvx(data_dir, kvx_out);  // warms the caches, and gives the texts
  const int pages = CountPages(kvx_out);
  std::vector<std::vector<QString>> documents;
  for (const auto& e : fs::directory_iterator(kvx_out)) {
    std::vector<QString> lines;
    std::istringstream in(Output("pdftotext -layout '" + e.path().string() + "' -"));
    for (std::string line; std::getline(in, line);)
      if (line.find_first_not_of(" \f") != std::string::npos)
        lines.push_back(QString::fromStdString(line));
    documents.push_back(std::move(lines));
  }

  std::vector<double> kvx, floor;
  for (int r = 0; r < rounds; ++r) {
    kvx.push_back(RunKvx(data_dir, kvx_out));
    floor.push_back(RunFloor(documents, floor_out));
  }
  const double k = kv::bench::Median(kvx), f = kv::bench::Median(floor);
  const int cores = kv::kvx::PdfWorkers(documents.size());
  std::printf("invoices: %zu files, %d pages\n", documents.size(), pages);
  std::printf("rounds: %d; kvx %s; bare loop %s (s)\n", rounds, kv::bench::Rounds(kvx).c_str(),
              kv::bench::Rounds(floor).c_str());
  std::printf("kvx pdf invoices: %.2f s, %.0f pages/s, %d cores\n", k, pages / k, cores);
  std::printf("bare QPdfWriter:  %.2f s, %.0f pages/s, 1 core\n", f, pages / f);
  std::printf("ratio to the bare loop: %.2f\n", k / f);
  std::printf("ratio to the bare loop / %d cores: %.2f (target <= 1.5)\n", cores, k / (f / cores));
  if (std::getenv("KV_BENCH_KEEP"))
    std::printf("files kept in %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
