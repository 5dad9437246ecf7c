// The engine's error numbers for failures it can only meet, not cause: every
// system error code of the file access layer (a network path, a sharing
// violation, a full disk, a short read or write ...) injected through the
// fault-injecting Env, one table row each; and memory running out at each
// allocation of OpenFileBlock. This executable replaces the global operator
// new so that a test can make the n-th allocation fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>
#include <string>

#include "core/engine/engine_fixture.h"
#include "core/engine/file_access.h"
#include "support/fault_env.h"

// The replaced operator delete frees what the replaced operator new took
// from malloc; the compiler, seeing only the standard pairing, would object.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Allocations left before the one that fails; 0: none fails.
long g_allocations_to_failure = 0;
// Allocations counted since counting began; -1: not counting.
long g_allocations_counted = -1;

bool ThisAllocationFails() {
  if (g_allocations_counted >= 0) ++g_allocations_counted;
  return g_allocations_to_failure > 0 && --g_allocations_to_failure == 0;
}

}  // namespace

void* operator new(std::size_t n) {
  if (!ThisAllocationFails()) {
    if (void* p = std::malloc(n ? n : 1)) return p;
  }
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return ThisAllocationFails() ? nullptr : std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace kv::engine {
namespace {

namespace winerr = platform::winerr;
using test::FaultEnv;
using test::IoKind;

class ErrorNumbersTest : public test::EngineTest {
 protected:
  void TearDown() override {
    g_allocations_to_failure = 0;
    g_allocations_counted = -1;
    EngineTest::TearDown();
  }
};

// One file access call failing with one system code.
struct AccessCase {
  const char* what;
  IoKind kind;    // the call that fails
  uint32_t code;  // its system code; 0: a short write (half the bytes)
  int error;      // IsamError
};

const AccessCase kAccessCases[] = {
    {"create: path not found", IoKind::kOpen, winerr::kPathNotFound, err::kPathNotFound},
    {"create: network path not found", IoKind::kOpen, 53, err::kPathNotFound},
    {"create: too many open files", IoKind::kOpen, winerr::kTooManyOpenFiles,
     err::kTooManyOpenFiles},
    {"create: sharing violation", IoKind::kOpen, winerr::kSharingViolation, err::kSystemCall},
    {"create: disk full", IoKind::kOpen, winerr::kDiskFull, err::kSystemCall},
    {"open: file not found", IoKind::kOpen, winerr::kFileNotFound, err::kFileNotFound},
    {"open: path not found", IoKind::kOpen, winerr::kPathNotFound, err::kPathNotFound},
    {"open: network path not found", IoKind::kOpen, 53, err::kPathNotFound},
    {"open: too many open files", IoKind::kOpen, winerr::kTooManyOpenFiles, err::kTooManyOpenFiles},
    {"open: invalid access code", IoKind::kOpen, winerr::kInvalidAccess, err::kAccessCode},
    {"open: sharing violation", IoKind::kOpen, winerr::kSharingViolation, err::kSystemCall},
    {"open: access denied", IoKind::kOpen, winerr::kAccessDenied, err::kSystemCall},
    {"read: invalid handle", IoKind::kRead, winerr::kInvalidHandle, err::kInvalidHandle},
    {"read: read fault", IoKind::kRead, winerr::kReadFault, err::kSystemCall},
    {"read: sharing violation", IoKind::kRead, winerr::kSharingViolation, err::kSystemCall},
    {"write: invalid handle", IoKind::kWrite, winerr::kInvalidHandle, err::kInvalidHandle},
    {"write: disk full", IoKind::kWrite, winerr::kDiskFull, err::kSystemCall},
    {"write: short", IoKind::kWrite, 0, err::kShortWrite},
    {"truncate: invalid handle", IoKind::kTruncate, winerr::kInvalidHandle, err::kInvalidHandle},
    {"truncate: disk full", IoKind::kTruncate, winerr::kDiskFull, err::kSystemCall},
    {"length: invalid handle", IoKind::kLength, winerr::kInvalidHandle, err::kInvalidHandle},
    {"length: general failure", IoKind::kLength, winerr::kGenFailure, err::kSystemCall},
    {"flush: invalid handle", IoKind::kFlush, winerr::kInvalidHandle, err::kInvalidHandle},
    {"flush: disk full", IoKind::kFlush, winerr::kDiskFull, err::kSystemCall},
    {"close: invalid handle", IoKind::kClose, winerr::kInvalidHandle, err::kInvalidHandle},
    {"close: write fault", IoKind::kClose, winerr::kWriteFault, err::kSystemCall},
    {"delete: file not found", IoKind::kDelete, winerr::kFileNotFound, err::kFileNotFound},
    {"delete: path not found", IoKind::kDelete, winerr::kPathNotFound, err::kPathNotFound},
    {"delete: network path not found", IoKind::kDelete, 53, err::kPathNotFound},
    {"delete: sharing violation", IoKind::kDelete, winerr::kSharingViolation, err::kSystemCall},
    {"delete: access denied", IoKind::kDelete, winerr::kAccessDenied, err::kSystemCall},
};

// Each call of the file access layer on a file of 64 bytes, with the first
// call of its kind failing: the status holds the engine number and the
// system code (none for a short write), and a later failure does not
// replace that code.
TEST_F(ErrorNumbersTest, FileAccessMapsEverySystemCode) {
  const std::string path = Path("f.dat");
  WriteFileBytes(path, std::vector<uint8_t>(64, 7));
  for (const AccessCase& c : kAccessCases) {
    SCOPED_TRACE(c.what);
    const bool create = std::string(c.what).rfind("create", 0) == 0;
    FaultEnv env;
    platform::SetCurrentEnv(&env);
    FileSlot slot;
    if (c.kind != IoKind::kOpen && c.kind != IoKind::kDelete) {
      ASSERT_TRUE(FileOpen(slot, path));
    }
    if (c.code == 0) {
      env.ShortenNthWrite(1, 3);
    } else {
      env.FailNth(c.kind, 1, c.code);
    }
    IsamClearStatus();
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t got[8];
    int64_t length = 0;
    bool ok = true;
    switch (c.kind) {
      case IoKind::kOpen:
        ok = create ? FileCreate(slot, path) : FileOpen(slot, path);
        break;
      case IoKind::kRead:
        ok = FileRead(slot, 0, got, sizeof got);
        break;
      case IoKind::kWrite:
        ok = FileWrite(slot, 8, bytes, sizeof bytes);
        break;
      case IoKind::kTruncate:
        ok = FileTruncate(slot, 32);
        break;
      case IoKind::kLength:
        ok = FileLength(slot, &length);
        break;
      case IoKind::kFlush:
        ok = FileFlush(slot);
        break;
      case IoKind::kClose:
        ok = FileClose(slot);
        break;
      case IoKind::kDelete:
        ok = FileDelete(path);
        break;
    }
    EXPECT_FALSE(ok);
    EXPECT_ISAM_ERROR(c.error);
    EXPECT_EQ(IsamDosError(), int(c.code));
    EXPECT_EQ(env.injected(), 1);
    // The first system code since the status was cleared is the one kept.
    FileSlot none;
    EXPECT_FALSE(FileLength(none, &length));
    EXPECT_ISAM_ERROR(err::kInvalidHandle);
    EXPECT_EQ(IsamDosError(), int(c.code ? c.code : winerr::kInvalidHandle));
    FileCloseQuietly(slot);
    platform::SetCurrentEnv(nullptr);
    if (create || c.kind == IoKind::kDelete) WriteFileBytes(path, std::vector<uint8_t>(64, 7));
  }
}

// A read past the end of the file is short: 10070 without a system code.
TEST_F(ErrorNumbersTest, ShortReadIsItsOwnNumber) {
  const std::string path = Path("f.dat");
  WriteFileBytes(path, std::vector<uint8_t>(10, 7));
  FileSlot slot;
  ASSERT_TRUE(FileOpen(slot, path));
  uint8_t got[16];
  EXPECT_FALSE(FileRead(slot, 0, got, sizeof got));
  EXPECT_ISAM_ERROR(err::kShortRead);
  EXPECT_EQ(IsamDosError(), 0);
  FileCloseQuietly(slot);
}

// Memory running out at each allocation that OpenFileBlock makes, in turn:
// the open fails with 10100 (the fileblock or its place in the list of open
// fileblocks) or 10030 (its table of indexes), or the allocation's own
// exception ends it, or it does without (a buffer it can spare). Whatever
// the end, nothing stays open or locked and the next open works.
TEST_F(ErrorNumbersTest, OpenFileBlockWithoutMemory) {
  const std::string name = Path("M");
  KeySpecTable keys{};
  keys[0] = {20, 0};
  keys[1] = {10, 1};
  MakeFileBlock(name, 64, 2, keys);
  ASSERT_TRUE(IsamSucceeded());
  FileBlock* fb = nullptr;
  g_allocations_counted = 0;
  OpenFileBlock(fb, name);
  const long allocations = g_allocations_counted;
  g_allocations_counted = -1;
  ASSERT_TRUE(IsamSucceeded());
  CloseFileBlock(fb);
  ASSERT_GT(allocations, 2);

  std::set<int> errors;
  int thrown = 0, opened = 0;
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    fb = nullptr;
    g_allocations_to_failure = n;
    try {
      OpenFileBlock(fb, name);
      g_allocations_to_failure = 0;
      if (IsamSucceeded()) {
        ++opened;
        CloseFileBlock(fb);
        ASSERT_TRUE(IsamSucceeded());
      } else {
        errors.insert(IsamError());
      }
    } catch (const std::bad_alloc&) {
      g_allocations_to_failure = 0;
      ++thrown;
    }
    EXPECT_EQ(fb, nullptr);
    EXPECT_TRUE(OpenFileBlocks().empty());
    OpenFileBlock(fb, name);
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
    CloseFileBlock(fb);
  }
  EXPECT_EQ(errors, (std::set<int>{err::kNoMemoryIndexTable, err::kNoMemoryOpen}));
  std::printf("%ld allocations: %d failed with a number, %d with the exception, %d did without\n",
              allocations, int(allocations) - thrown - opened, thrown, opened);
}

}  // namespace
}  // namespace kv::engine
