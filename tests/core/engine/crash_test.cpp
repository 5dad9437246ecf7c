// Crash tests. A child process adds and deletes records with their keys at
// random and reports each finished operation through a pipe; it is killed
// with SIGKILL at a random moment, or at a file call chosen from the seed (a
// round that can be replayed). The same work then runs under the
// simulated power loss of the file-access layer, which loses, keeps or tears
// what was not flushed. Each time, the reopened fileblock (journal replayed)
// passes the integrity check and holds every operation reported done, in
// both indexes; only the one operation under way may be half done.
//
//   engine_crash_tests [--rounds N] [gtest flags]
//
// N rounds of each kind (12 under ctest; hundreds when run by hand).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "btree_test_env.h"
#include "core/engine/btree.h"
#include "core/engine/engine.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"
#include "core/platform/file_env.h"
#include "support/dying_env.h"
#include "support/power_loss_env.h"

namespace kv::engine {
namespace {

int g_rounds = 12;

constexpr int kRecordLength = 64;
constexpr int kName = 4;    // offset of the unique key in a record
constexpr int kGroup = 35;  // offset of the group key (duplicates), 10 characters

// One record and its two keys: index 1 unique (KeyLen 30), index 2 with
// duplicates (KeyLen 10).
struct Rec {
  std::string name;
  std::string group;
};
using Model = std::map<int32_t, Rec>;

std::string Hex(const std::string& s) {
  std::string out;
  char b[3];
  for (char c : s) {
    std::snprintf(b, sizeof b, "%02X", uint8_t(c));
    out += b;
  }
  return out.empty() ? "-" : out;
}
std::string Unhex(const std::string& h) {
  std::string out;
  if (h == "-") return out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// The fileblock's records as its index 1 and the records tell them.
Model ReadModel(FileBlock* fb) {
  Model m;
  IsamKeyStr key;
  int32_t ref = 0;
  ClearKey(fb, 1);
  for (NextKey(fb, 1, ref, key); IsamSucceeded(); NextKey(fb, 1, ref, key)) {
    uint8_t rec[kRecordLength];
    GetRec(fb, ref, rec);
    CountedString<10> group;
    group.LoadFrom(rec + kGroup);
    m[ref] = Rec{key.str(), group.str()};
  }
  return m;
}

// Random adds and deletes of records with their keys. `report` gets a line
// before an operation starts ("a" or "d REC") and one when it is done
// ("A REC NAME GROUP" or "D REC"); false from an engine call ends the work.
class Workload {
 public:
  Workload(FileBlock* fb, Model model, uint32_t seed)
      : fb_(fb), model_(std::move(model)), rng_(seed) {}

  template <typename Report>
  bool Step(Report&& report) {
    bool add = model_.empty() || rng_() % 100 < (model_.size() < 300 ? 60 : 40);
    if (add) {
      std::string name;
      do {
        name = RandomName();
      } while (Taken(name));
      std::string group = "grp" + std::to_string(rng_() % 7);
      report("a");
      uint8_t rec[kRecordLength] = {};
      IsamKeyStr(name).StoreTo(rec + kName);
      CountedString<10>(group).StoreTo(rec + kGroup);
      int32_t n = 0;
      AddRec(fb_, n, rec);
      if (!IsamSucceeded()) return false;
      AddKey(fb_, 1, n, IsamKeyStr(name));
      if (!IsamSucceeded()) return false;
      AddKey(fb_, 2, n, IsamKeyStr(group));
      if (!IsamSucceeded()) return false;
      model_[n] = Rec{name, group};
      report("A " + std::to_string(n) + " " + Hex(name) + " " + Hex(group));
    } else {
      auto it = model_.begin();
      std::advance(it, rng_() % model_.size());
      int32_t n = it->first;
      report("d " + std::to_string(n));
      DeleteKey(fb_, 1, n, IsamKeyStr(it->second.name));
      if (!IsamSucceeded()) return false;
      DeleteKey(fb_, 2, n, IsamKeyStr(it->second.group));
      if (!IsamSucceeded()) return false;
      DeleteRec(fb_, n);
      if (!IsamSucceeded()) return false;
      model_.erase(it);
      report("D " + std::to_string(n));
    }
    return true;
  }

 private:
  std::string RandomName() {
    static const std::string chars = "ABab Zz09\xC4\xC5\xD6\xE4\xE5\xF6\x80\xE9";
    std::string s;
    int len = 1 + int(rng_() % 30);
    for (int i = 0; i < len; ++i) s += chars[rng_() % chars.size()];
    return s;
  }
  bool Taken(const std::string& name) const {
    for (const auto& [n, r] : model_) {
      if (r.name == name) return true;
    }
    return false;
  }

  FileBlock* fb_;
  Model model_;
  std::mt19937 rng_;
};

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvcrash-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    name_ = dir_ + "/C";
    ASSERT_GT(InitIsam(0, 200), 0);
    KeySpecTable specs{};
    specs[0] = {30, 0};
    specs[1] = {10, 1};
    MakeFileBlock(name_, kRecordLength, 2, specs);
    ASSERT_TRUE(IsamSucceeded());
    ExitIsam();
    // Index 1 gets pages of 4 items (a PageSize a file may hold, with the
    // PageBytes that fit it): a few hundred keys make a tree six levels deep,
    // where one call splits or merges all the way up and, with 8 page
    // buffers, writes pages out in the middle of the call.
    const size_t slot1 = 39 * 4 + 6;
    const size_t slot2 = 62 * 10 + 564;
    std::vector<uint8_t> row0(slot1 + slot2, 0);
    auto header = [&](size_t at, int32_t page_bytes, int16_t page_size, uint8_t dups) {
      platform::StoreLeI32(&row0[at], -1);
      platform::StoreLeI32(&row0[at + 12], page_bytes);
      row0[at + 20] = dups;
      platform::StoreLeI16(&row0[at + 26], page_size);
    };
    header(0, int32_t(slot1), 4, 0);
    header(slot1, int32_t(slot2), 62, 1);
    FILE* f = std::fopen((name_ + ".IX").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(row0.data(), 1, row0.size(), f), row0.size());
    std::fclose(f);
  }
  void TearDown() override {
    platform::SetCurrentEnv(nullptr);
    if (IsamInitialized()) ExitIsam();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Reopens the fileblock (replaying its journal), checks it, compares it
  // with the model (`in_flight`: the operation under way, which may be half
  // done), then finishes or undoes that operation so that files and model
  // agree exactly again.
  void Settle(Model& model, const std::string& in_flight) {
    ASSERT_GT(InitIsam(0, 200), 0);
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, name_);
    ASSERT_TRUE(IsamSucceeded()) << "open after the crash: " << IsamError();
    auto problems = CheckFileBlock(*fb);
    ASSERT_TRUE(problems.empty()) << problems.front();

    std::optional<int32_t> deleting;
    if (in_flight.rfind("d ", 0) == 0) deleting = std::stoi(in_flight.substr(2));
    Model found = ReadModel(fb);
    for (const auto& [n, r] : model) {
      if (deleting && *deleting == n) continue;
      auto it = found.find(n);
      ASSERT_TRUE(it != found.end()) << "record " << n << " reported added is gone";
      EXPECT_EQ(it->second.name, r.name);
      int32_t ref = 0;
      FindKey(fb, 1, ref, IsamKeyStr(r.name));
      EXPECT_EQ(ref, n);
    }
    for (const auto& [n, r] : found) {
      // Only an add under way can have left a record the model lacks.
      if (!model.count(n)) {
        EXPECT_EQ(in_flight, "a") << "record " << n << " appeared";
      }
    }
    // Index 2 (duplicates) holds each record of the model once, under its
    // group; besides them only the record under way may be there.
    std::map<int32_t, int> in_index2;
    IsamKeyStr group;
    int32_t ref = 0;
    ClearKey(fb, 2);
    for (NextKey(fb, 2, ref, group); IsamSucceeded(); NextKey(fb, 2, ref, group)) {
      ++in_index2[ref];
      auto it = model.find(ref);
      if (it == model.end()) {
        EXPECT_EQ(in_flight, "a") << "index 2 names record " << ref;
      } else {
        EXPECT_EQ(group.str(), it->second.group) << "index 2, record " << ref;
      }
    }
    for (const auto& [n, r] : model) {
      if (deleting && *deleting == n) continue;
      EXPECT_EQ(in_index2[n], 1) << "record " << n << " in index 2";
    }

    // Undo a half add, finish a half delete: every record that is not in the
    // model leaves both indexes and the data file.
    if (deleting) model.erase(*deleting);
    for (int index = 1; index <= 2; ++index) {
      std::vector<std::pair<std::string, int32_t>> extra;
      IsamKeyStr key;
      int32_t ref = 0;
      ClearKey(fb, index);
      for (NextKey(fb, index, ref, key); IsamSucceeded(); NextKey(fb, index, ref, key)) {
        if (!model.count(ref)) extra.push_back({key.str(), ref});
      }
      for (const auto& [k, r] : extra) {
        DeleteKey(fb, index, r, IsamKeyStr(k));
        ASSERT_TRUE(IsamSucceeded());
      }
    }
    int32_t records = FileLen(fb) - 1;
    if (deleting) {
      // A DeleteRec cut short by the power loss can leave its record with a
      // free link in its first bytes while the replayed header still counts
      // it in use: it is neither active nor in the free chain. That record
      // was being deleted; deleting it again finishes the job.
      std::vector<bool> free(size_t(records) + 1, false);
      uint8_t head[kRecordLength];
      GetRec(fb, 0, head);
      for (int32_t link = int32_t(platform::LoadLe32(head));
           link > 0 && link <= records && !free[size_t(link)];) {
        free[size_t(link)] = true;
        uint8_t rec[kRecordLength];
        GetRec(fb, link, rec);
        link = int32_t(platform::LoadLe32(rec));
      }
      uint8_t rec[kRecordLength];
      GetRec(fb, *deleting, rec);
      bool active = platform::LoadLe32(rec) == 0;
      if (!active && !free[size_t(*deleting)]) {
        DeleteRec(fb, *deleting);
        ASSERT_TRUE(IsamSucceeded());
      }
    }
    for (int32_t n = 1; n <= records; ++n) {
      uint8_t rec[kRecordLength];
      GetRec(fb, n, rec);
      ASSERT_TRUE(IsamSucceeded());
      bool active = rec[0] == 0 && rec[1] == 0 && rec[2] == 0 && rec[3] == 0;
      if (active && !model.count(n)) {
        DeleteRec(fb, n);
        ASSERT_TRUE(IsamSucceeded());
      }
    }
    problems = CheckFileBlock(*fb);
    ASSERT_TRUE(problems.empty()) << problems.front();
    Model now = ReadModel(fb);
    ASSERT_EQ(now.size(), model.size());
    EXPECT_EQ(UsedRecs(fb), int32_t(model.size()));
    CloseFileBlock(fb);
    ExitIsam();
  }

  int KillRound(Model& model, uint32_t seed, int buffers, int die_at, useconds_t sleep_us);

  std::string dir_;
  std::string name_;
};

// The child: works until it is killed, reporting through `fd`; with
// `die_at` > 0 it kills itself at that call that changes a file.
[[noreturn]] void Child(const std::string& name, int fd, uint32_t seed, int buffers, int die_at) {
  testing::NoSyncEnv no_sync;  // a killed process loses nothing the kernel holds
  test::DyingEnv dying(&no_sync);
  dying.die_at = die_at;
  platform::SetCurrentEnv(&dying);
  auto say = [fd](const std::string& line) {
    std::string l = line + "\n";
    if (::write(fd, l.data(), l.size()) != ssize_t(l.size())) ::_exit(4);
  };
  if (InitIsam(0, buffers) == 0) ::_exit(2);
  FileBlock* fb = nullptr;
  OpenFileBlock(fb, name);
  if (!IsamSucceeded()) ::_exit(2);
  Workload work(fb, ReadModel(fb), seed);
  for (int i = 0; i < 100000; ++i) {
    if (!work.Step(say)) {
      say("E " + std::to_string(IsamError()));
      ::_exit(3);
    }
  }
  ::_exit(0);
}

// One round: a child works on the fileblock and is killed, after `sleep_us`
// or (die_at > 0) at its die_at-th file call; then the fileblock is settled
// against the model. Returns the operations the child reported done.
int CrashTest::KillRound(Model& model, uint32_t seed, int buffers, int die_at,
                         useconds_t sleep_us) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  EXPECT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    Child(name_, fds[1], seed, buffers, die_at);
  }
  ::close(fds[1]);
  if (die_at == 0) {
    ::usleep(sleep_us);
    ::kill(pid, SIGKILL);
  }
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the child ended otherwise: " << out.substr(0, 200);
  if (HasFailure()) return 0;

  // Every complete line is a report; what follows the last "a"/"d" without
  // its "A"/"D" was under way.
  std::istringstream lines(out);
  std::string line, in_flight;
  int done = 0;
  while (std::getline(lines, line)) {
    if (lines.eof()) break;  // cut off by the kill
    std::istringstream f(line);
    std::string op;
    f >> op;
    EXPECT_NE(op, "E") << line;
    if (op == "a" || op == "d") {
      in_flight = line;
    } else if (op == "A") {
      int32_t n;
      std::string name, group;
      f >> n >> name >> group;
      model[n] = Rec{Unhex(name), Unhex(group)};
      in_flight.clear();
      ++done;
    } else if (op == "D") {
      int32_t n;
      f >> n;
      model.erase(n);
      in_flight.clear();
      ++done;
    }
  }
  Settle(model, in_flight);
  return done;
}

TEST_F(CrashTest, KilledProcessLosesNoFinishedOperation) {
  Model model;
  std::mt19937 rng(1234);
  int total_done = 0;
  for (int round = 0; round < g_rounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    uint32_t seed = rng();
    total_done += KillRound(model, seed, round % 2 ? 8 : 200, 0, useconds_t(2000 + rng() % 40000));
  }
  std::printf("%d rounds, %d operations reported done, %zu records at the end\n", g_rounds,
              total_done, model.size());
}

// As above, but each child dies at a file call that the seed chooses, so that
// a failing round comes back the same when the test runs again.
TEST_F(CrashTest, KilledAtAFileCallLosesNoFinishedOperation) {
  Model model;
  std::mt19937 rng(4321);
  int total_done = 0;
  for (int round = 0; round < g_rounds && !HasFailure(); ++round) {
    uint32_t seed = rng();
    int die_at = 1 + int(rng() % 3000);
    SCOPED_TRACE("round " + std::to_string(round) + ", dying at file call " +
                 std::to_string(die_at));
    total_done += KillRound(model, seed, round % 2 ? 8 : 200, die_at, 0);
  }
  std::printf("%d rounds, %d operations reported done, %zu records at the end\n", g_rounds,
              total_done, model.size());
}

TEST_F(CrashTest, PowerLossLosesNoFinishedOperation) {
  Model model;
  std::mt19937 rng(99);
  int total_done = 0;
  test::PowerLossEnv power;
  {
    // A tree of a few hundred records first, so that the crashes fall into
    // splits, balancing, borrowing and merging.
    platform::SetCurrentEnv(&power);
    ASSERT_GT(InitIsam(0, 200), 0);
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, name_);
    ASSERT_TRUE(IsamSucceeded());
    Workload work(fb, model, 7);
    auto note = [&](const std::string& line) {
      std::istringstream f(line);
      std::string op;
      int32_t n;
      f >> op >> n;
      if (op == "A") {
        std::string name, group;
        f >> name >> group;
        model[n] = Rec{Unhex(name), Unhex(group)};
      }
      if (op == "D") model.erase(n);
    };
    for (int i = 0; i < 800; ++i) ASSERT_TRUE(work.Step(note));
    CloseFileBlock(fb);
    ExitIsam();
  }
  for (int round = 0; round < g_rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto tear = test::PowerLossEnv::Tear(rng() % 3);
    platform::SetCurrentEnv(&power);
    power.Reboot();
    ASSERT_GT(InitIsam(0, round % 2 ? 8 : 200), 0);
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, name_);
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
    power.ResetFlushCount();
    power.CrashAtFlush(1 + int(rng() % 2000), tear, rng());
    Workload work(fb, model, rng());
    std::string in_flight;
    auto note = [&](const std::string& line) {
      std::istringstream f(line);
      std::string op;
      f >> op;
      if (op == "a" || op == "d") {
        in_flight = line;
        return;
      }
      int32_t n;
      f >> n;
      if (op == "A") {
        std::string name, group;
        f >> name >> group;
        model[n] = Rec{Unhex(name), Unhex(group)};
      } else {
        model.erase(n);
      }
      in_flight.clear();
    };
    for (int i = 0; i < 1000 && !power.crashed(); ++i) {
      if (!work.Step(note)) break;
      ++total_done;
    }
    if (!power.crashed()) power.Crash(tear, rng());
    // The engine's handles died with the power; the files are what a reboot
    // shows.
    CloseFileBlock(fb);
    ExitIsam();
    if (IsamInitialized()) ExitIsam();
    power.Reboot();
    Settle(model, in_flight);
    if (HasFatalFailure()) return;
  }
  std::printf("%d rounds, %d operations done, %zu records at the end\n", g_rounds, total_done,
              model.size());
}

// Making a fileblock and opening it the first time (which makes its
// journal), killed at every call that changes the disk in turn: what is left
// is no data file, which the next make begins again, or a whole fileblock
// that opens and passes the check; never files that no open reads (a data
// file cut short, an index missing beside it, a journal of 0 bytes).
TEST_F(CrashTest, KilledWhileMakingLeavesNothingOrAWholeFileBlock) {
  const std::string made = dir_ + "/M";
  KeySpecTable specs{};
  specs[0] = {30, 0};
  auto make_and_open = [&] {
    MakeFileBlock(made, kRecordLength, 1, specs);
    if (!IsamSucceeded()) return false;
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, made);
    if (!IsamSucceeded()) return false;
    CloseFileBlock(fb);
    return IsamSucceeded();
  };
  testing::NoSyncEnv no_sync;
  test::DyingEnv counting(&no_sync);
  platform::SetCurrentEnv(&counting);
  ASSERT_GT(InitIsam(0, 200), 0);
  ASSERT_TRUE(make_and_open());
  ExitIsam();
  platform::SetCurrentEnv(nullptr);
  const int calls = counting.calls;
  ASSERT_GT(calls, 4);
  int whole = 0;
  for (int die_at = 1; die_at <= calls && !HasFailure(); ++die_at) {
    SCOPED_TRACE("dying at call " + std::to_string(die_at));
    for (const char* ext : {".DAT", ".IX", ".DIA"}) std::filesystem::remove(made + ext);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      testing::NoSyncEnv child_sync;
      test::DyingEnv dying(&child_sync);
      dying.die_at = die_at;
      platform::SetCurrentEnv(&dying);
      if (InitIsam(0, 200) == 0) ::_exit(2);
      ::_exit(make_and_open() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before its call " << die_at;
    ASSERT_GT(InitIsam(0, 200), 0);
    if (std::filesystem::exists(made + ".DAT")) {
      ++whole;
      FileBlock* fb = nullptr;
      OpenFileBlock(fb, made);
      ASSERT_TRUE(IsamSucceeded()) << "error " << IsamError();
      const std::vector<std::string> problems = CheckFileBlock(*fb);
      EXPECT_TRUE(problems.empty()) << problems.front();
      CloseFileBlock(fb);
    } else {
      EXPECT_TRUE(make_and_open()) << "error " << IsamError();
    }
    ExitIsam();
  }
  EXPECT_GT(whole, 0);
}

}  // namespace
}  // namespace kv::engine

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      kv::engine::g_rounds = std::atoi(argv[i + 1]);
    }
  }
  return RUN_ALL_TESTS();
}
