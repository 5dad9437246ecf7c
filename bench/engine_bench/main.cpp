// engine_bench: this engine beside SQLite on the same disk and the same keys.
//
//   durable add   AddRec + AddKey of a 480-byte record with a 30-character
//                 key, against one SQLite transaction per insert
//                 (synchronous=FULL) in rollback-journal and in WAL mode, and
//                 the flush floor: the flushes our add makes times the
//                 latency of a small write followed by fdatasync;
//   lookup        FindKey against a prepared SQLite point lookup on the
//                 indexed column, inside one read transaction, warm;
//   scan          ClearKey + NextKey to the end against an SQLite index scan.
//
// The variants run interleaved round by round in one process; every figure is
// the median over the rounds, and the ratios are ratios of medians.
//
//   engine_bench [--dir DIR] [--adds N] [--rounds N] [--sizes N,N,...]
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/engine/btree.h"
#include "core/engine/engine.h"
#include "core/engine/fileblock.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace eng = kv::engine;
namespace plat = kv::platform;

constexpr int kRecordLength = 480;
constexpr int kKeyLen = 30;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "engine_bench: %s\n", what.c_str());
  std::exit(1);
}

void CheckEngine(const char* what) {
  if (!eng::IsamSucceeded()) Die(std::string(what) + ": error " + std::to_string(eng::IsamError()));
}

// 30-character keys, the same for both engines.
std::vector<std::string> MakeKeys(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> keys;
  keys.reserve(n);
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6";
  for (size_t i = 0; i < n; ++i) {
    char num[24];
    std::snprintf(num, sizeof num, "%08zu", i);
    std::string k;
    for (int j = 0; j < 10; ++j) k += letters[rng() % 29];
    k += " Kund ";
    k += num;
    while (k.size() < size_t(kKeyLen)) k += letters[rng() % 29];
    keys.push_back(k);
  }
  std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

// Counts the flushes of every file opened through it; with `sync` false the
// flushes return at once (used only to load the large indexes quickly).
class BenchEnv : public plat::EnvWrapper {
 public:
  BenchEnv() : EnvWrapper(plat::Env::Default()) {}
  bool sync = true;
  long flushes = 0;

  uint32_t OpenFile(const std::string& path, plat::OpenMode mode,
                    std::unique_ptr<plat::File>* result) override {
    std::unique_ptr<plat::File> f;
    uint32_t e = target()->OpenFile(path, mode, &f);
    if (e == 0) *result = std::make_unique<CountingFile>(this, std::move(f));
    return e;
  }

 private:
  class CountingFile : public plat::File {
   public:
    CountingFile(BenchEnv* env, std::unique_ptr<plat::File> f) : env_(env), f_(std::move(f)) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      return f_->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override { return f_->Truncate(l); }
    uint32_t Length(uint64_t* l) override { return f_->Length(l); }
    uint32_t Flush() override {
      ++env_->flushes;
      return env_->sync ? f_->Flush() : 0;
    }
    uint32_t Close() override { return f_->Close(); }
    const std::string& path() const override { return f_->path(); }

   private:
    BenchEnv* env_;
    std::unique_ptr<plat::File> f_;
  };
};

// ---------------------------------------------------------------------------
// This engine

class Ours {
 public:
  Ours(const std::string& name) : name_(name) {
    eng::KeySpecTable specs{};
    specs[0] = {uint8_t(kKeyLen), 0};
    eng::MakeFileBlock(name_, kRecordLength, 1, specs);
    CheckEngine("MakeFileBlock");
    Open();
  }
  ~Ours() {
    Close();
    eng::DeleteFileBlock(name_);
  }
  void Open() {
    eng::OpenFileBlock(fb_, name_);
    CheckEngine("OpenFileBlock");
  }
  void Close() {
    if (fb_) eng::CloseFileBlock(fb_);
  }
  void Add(const std::string& key) {
    int32_t rec = 0;
    eng::AddRec(fb_, rec, record_);
    CheckEngine("AddRec");
    eng::AddKey(fb_, 1, rec, kv::IsamKeyStr(key));
    CheckEngine("AddKey");
  }
  int32_t Find(const kv::IsamKeyStr& key) {
    int32_t ref = 0;
    eng::FindKey(fb_, 1, ref, key);
    return ref;
  }
  long Scan() {
    long n = 0;
    int32_t ref = 0;
    kv::IsamKeyStr key;
    eng::ClearKey(fb_, 1);
    for (;;) {
      eng::NextKey(fb_, 1, ref, key);
      if (!eng::IsamSucceeded()) break;
      ++n;
    }
    return n;
  }

 private:
  std::string name_;
  eng::FileBlock* fb_ = nullptr;
  uint8_t record_[kRecordLength] = {};
};

// ---------------------------------------------------------------------------
// SQLite

class Lite {
 public:
  Lite(const std::string& path, const char* journal_mode) : path_(path) {
    std::remove(path_.c_str());
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) Die("sqlite3_open " + path_);
    Exec(std::string("PRAGMA journal_mode=") + journal_mode);
    Exec("PRAGMA synchronous=FULL");
    Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, k TEXT NOT NULL, data BLOB NOT NULL)");
    Exec("CREATE UNIQUE INDEX t_k ON t(k)");
    Prepare("INSERT INTO t(k, data) VALUES(?1, ?2)", &insert_);
    Prepare("SELECT id FROM t WHERE k = ?1", &lookup_);
    Prepare("SELECT k, id FROM t ORDER BY k", &scan_);
  }
  ~Lite() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(lookup_);
    sqlite3_finalize(scan_);
    sqlite3_close(db_);
    std::remove(path_.c_str());
    std::remove((path_ + "-journal").c_str());
    std::remove((path_ + "-wal").c_str());
    std::remove((path_ + "-shm").c_str());
  }
  void Exec(const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      Die(sql + ": " + (msg ? msg : "?"));
    }
  }
  // One insert in its own transaction (autocommit).
  void Add(const std::string& key) {
    sqlite3_bind_text(insert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert_, 2, record_, kRecordLength, SQLITE_STATIC);
    if (sqlite3_step(insert_) != SQLITE_DONE) Die("insert");
    sqlite3_reset(insert_);
  }
  int64_t Find(const std::string& key) {
    sqlite3_bind_text(lookup_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int64_t id = 0;
    if (sqlite3_step(lookup_) == SQLITE_ROW) id = sqlite3_column_int64(lookup_, 0);
    sqlite3_reset(lookup_);
    return id;
  }
  long Scan() {
    long n = 0;
    while (sqlite3_step(scan_) == SQLITE_ROW) {
      // Read the columns as a caller would.
      if (sqlite3_column_bytes(scan_, 0) > 0 && sqlite3_column_int64(scan_, 1) > 0) ++n;
    }
    sqlite3_reset(scan_);
    return n;
  }

 private:
  void Prepare(const char* sql, sqlite3_stmt** stmt) {
    if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) Die(sql);
  }
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* lookup_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
  uint8_t record_[kRecordLength] = {};
};

// A small write followed by fdatasync: the floor of one flush.
class SyncProbe {
 public:
  explicit SyncProbe(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) Die("open " + path);
    std::vector<char> zeros(4096, 0);
    if (::pwrite(fd_, zeros.data(), zeros.size(), 0) != ssize_t(zeros.size())) Die("pwrite");
    ::fdatasync(fd_);
  }
  ~SyncProbe() {
    ::close(fd_);
    std::remove(path_.c_str());
  }
  // A small write in place, then fdatasync.
  void Run() {
    char buf[64];
    std::memset(buf, int(++n_), sizeof buf);
    if (::pwrite(fd_, buf, sizeof buf, 0) != ssize_t(sizeof buf)) Die("pwrite");
    if (::fdatasync(fd_) != 0) Die("fdatasync");
  }
  // A small write that changes the file's length, then fdatasync: by turns
  // an append of 64 bytes and a truncation back, as a journal grows and is
  // emptied and a data file gains a record.
  void RunResizing() {
    if (grown_) {
      if (::ftruncate(fd_, 4096) != 0) Die("ftruncate");
    } else {
      char buf[64];
      std::memset(buf, int(++n_), sizeof buf);
      if (::pwrite(fd_, buf, sizeof buf, 4096) != ssize_t(sizeof buf)) Die("pwrite");
    }
    grown_ = !grown_;
    if (::fdatasync(fd_) != 0) Die("fdatasync");
  }

 private:
  std::string path_;
  int fd_ = -1;
  unsigned n_ = 0;
  bool grown_ = false;
};

void PrintRow(const char* what, double us, const char* unit = "us") {
  std::printf("  %-44s %12.3f %s\n", what, us, unit);
}
void PrintRatio(const char* what, double r, const char* target = "") {
  std::printf("  %-44s %12.2f %s\n", what, r, target);
}

// ---------------------------------------------------------------------------

void DurableAdd(const std::string& dir, BenchEnv& env, int adds) {
  std::printf("durable add, %d adds of a %d-byte record with a %d-character key\n", adds,
              kRecordLength, kKeyLen);
  auto keys = MakeKeys(size_t(adds), 7);
  Ours ours(dir + "/bench_add");
  Lite rollback(dir + "/bench_add_rollback.db", "DELETE");
  Lite wal(dir + "/bench_add_wal.db", "WAL");
  SyncProbe probe(dir + "/bench_probe");
  std::vector<double> t_ours, t_rb, t_wal, t_probe, t_resize;
  long flushes = 0;
  for (int i = 0; i < adds; ++i) {
    const std::string& k = keys[size_t(i)];
    auto a = Clock::now();
    long f0 = env.flushes;
    ours.Add(k);
    flushes += env.flushes - f0;
    auto b = Clock::now();
    rollback.Add(k);
    auto c = Clock::now();
    wal.Add(k);
    auto d = Clock::now();
    probe.Run();
    auto e = Clock::now();
    probe.RunResizing();
    auto f = Clock::now();
    t_ours.push_back(Micros(a, b));
    t_rb.push_back(Micros(b, c));
    t_wal.push_back(Micros(c, d));
    t_probe.push_back(Micros(d, e));
    t_resize.push_back(Micros(e, f));
  }
  double per_add = double(flushes) / adds;
  double m_ours = Median(t_ours), m_rb = Median(t_rb), m_wal = Median(t_wal);
  double m_probe = Median(t_probe);
  double m_resize = Median(t_resize);
  double floor = per_add * m_probe;
  double floor_resize = per_add * m_resize;
  PrintRow("small write in place + fdatasync", m_probe);
  PrintRow("small write changing the length + fdatasync", m_resize);
  PrintRow("AddRec + AddKey", m_ours);
  std::printf("  %-44s %12.2f\n", "  flushes per add", per_add);
  PrintRow("  flush floor, writes in place", floor);
  PrintRow("  flush floor, writes changing the length", floor_resize);
  PrintRow("SQLite insert, rollback journal", m_rb);
  PrintRow("SQLite insert, WAL", m_wal);
  PrintRatio("ratio AddRec+AddKey / floor (in place)", m_ours / floor, "(target <= 1.3)");
  PrintRatio("ratio AddRec+AddKey / floor (length changing)", m_ours / floor_resize,
             "(target <= 1.3)");
  PrintRatio("ratio AddRec+AddKey / SQLite rollback", m_ours / m_rb, "(target <= 1.5)");
  PrintRatio("ratio AddRec+AddKey / SQLite WAL", m_ours / m_wal);
}

void LookupAndScan(const std::string& dir, BenchEnv& env, size_t n, int rounds) {
  std::printf("\n%zu keys\n", n);
  auto keys = MakeKeys(n, 11);
  // Load both without waiting for the disk; the figures below read only.
  env.sync = false;
  auto ours = std::make_unique<Ours>(dir + "/bench_look");
  for (const auto& k : keys) ours->Add(k);
  ours->Close();
  env.sync = true;
  ours->Open();
  Lite lite(dir + "/bench_look.db", "DELETE");
  lite.Exec("PRAGMA synchronous=OFF");
  lite.Exec("BEGIN");
  for (const auto& k : keys) lite.Add(k);
  lite.Exec("COMMIT");
  lite.Exec("PRAGMA synchronous=FULL");

  std::vector<kv::IsamKeyStr> counted;
  for (const auto& k : keys) counted.emplace_back(k);
  std::mt19937 rng(3);
  const size_t batch = 2000;
  std::vector<size_t> order(batch);
  for (auto& o : order) o = rng() % n;

  // Warm both.
  for (size_t i : order) ours->Find(counted[i]);
  lite.Exec("BEGIN");
  for (size_t i : order) lite.Find(keys[i]);
  lite.Exec("COMMIT");
  ours->Scan();
  lite.Scan();

  std::vector<double> f_ours, f_lite, s_ours, s_lite;
  long sink = 0;
  for (int r = 0; r < rounds; ++r) {
    auto a = Clock::now();
    for (size_t i : order) sink += ours->Find(counted[i]);
    auto b = Clock::now();
    lite.Exec("BEGIN");
    for (size_t i : order) sink += lite.Find(keys[i]);
    lite.Exec("COMMIT");
    auto c = Clock::now();
    long n1 = ours->Scan();
    auto d = Clock::now();
    long n2 = lite.Scan();
    auto e = Clock::now();
    if (n1 != long(n) || n2 != long(n)) Die("scan lost entries");
    f_ours.push_back(Micros(a, b) * 1000 / batch);
    f_lite.push_back(Micros(b, c) * 1000 / batch);
    s_ours.push_back(Micros(c, d) * 1000 / double(n));
    s_lite.push_back(Micros(d, e) * 1000 / double(n));
  }
  if (sink == 42) std::puts("");
  double fo = Median(f_ours), fl = Median(f_lite), so = Median(s_ours), sl = Median(s_lite);
  PrintRow("FindKey", fo, "ns per lookup");
  PrintRow("SQLite prepared lookup in one read txn", fl, "ns per lookup");
  PrintRow("NextKey scan", so, "ns per entry");
  PrintRow("SQLite index scan", sl, "ns per entry");
  bool target = n <= 2000;
  PrintRatio("speed-up FindKey over SQLite", fl / fo, target ? "(target >= 4)" : "");
  PrintRatio("speed-up NextKey scan over SQLite", sl / so, target ? "(target >= 3)" : "");
  ours.reset();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  int adds = 300;
  int rounds = 101;
  std::vector<size_t> sizes = {2000, 100000};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Die("missing value after " + a);
      return argv[++i];
    };
    if (a == "--dir") {
      dir = next();
    } else if (a == "--adds") {
      adds = std::atoi(next().c_str());
    } else if (a == "--rounds") {
      rounds = std::atoi(next().c_str());
    } else if (a == "--sizes") {
      sizes.clear();
      std::string s = next();
      for (size_t p = 0; p < s.size();) {
        size_t q = s.find(',', p);
        if (q == std::string::npos) q = s.size();
        sizes.push_back(size_t(std::atol(s.substr(p, q - p).c_str())));
        p = q + 1;
      }
    } else {
      std::fprintf(stderr,
                   "usage: engine_bench [--dir DIR] [--adds N] [--rounds N] [--sizes N,N]\n");
      return 2;
    }
  }
  BenchEnv env;
  plat::SetCurrentEnv(&env);
  if (eng::InitIsam(0, 200) < 8) Die("InitIsam");
  std::printf("engine_bench in %s (SQLite %s), medians\n\n", dir.c_str(), sqlite3_libversion());
  DurableAdd(dir, env, adds);
  for (size_t n : sizes) LookupAndScan(dir, env, n, rounds);
  eng::ExitIsam();
  plat::SetCurrentEnv(nullptr);
  return 0;
}
