// Files written whole or not at all: the old content stays under the name
// whatever call fails, no temporary file is left, and the temporaries a
// killed write left are removed unless a writer holds them.
#include "core/platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/fault_env.h"
#include "temp_folder_fixture.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public TempFolderTest {
 protected:
  size_t Entries() const {
    return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
};

TEST_F(AtomicFileTest, EveryFailedCallLeavesTheOldFile) {
  const std::string path = Path("lista.csv");
  ASSERT_EQ(WriteFileReplacing(Env::Default(), path, "gammal"), 0u);
  EXPECT_EQ(TemporaryPathFor(path), Path(".lista.csv.kvx-tmp"));
  int failures = 0;
  for (int n = 1;; ++n) {
    kv::test::FaultEnv faults(Env::Default());
    faults.FailNthCall(n, winerr::kWriteFault);
    uint32_t rc = WriteFileReplacing(&faults, path, "ny text");
    if (faults.injected() == 0) {
      EXPECT_EQ(rc, 0u);
      break;
    }
    ++failures;
    if (rc != 0) {
      EXPECT_EQ(Contents(path), "gammal") << "call " << n;
      EXPECT_EQ(Entries(), 1u) << "call " << n;
    }
    ASSERT_EQ(WriteFileReplacing(Env::Default(), path, "gammal"), 0u);
  }
  EXPECT_GT(failures, 2);
  EXPECT_EQ(Contents(path), "ny text");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, LeftoversAreRemovedUnlessHeld) {
  std::ofstream(Path(".Faktura 1.pdf.kvx-tmp")) << "del";
  std::ofstream(Path("Faktura 1.pdf")) << "hel";
  std::ofstream(Path("annan.kvx-tmp")) << "inte vår";  // not of our naming
  std::unique_ptr<File> held;
  ASSERT_EQ(Env::Default()->OpenFile(Path(".Faktura 2.pdf.kvx-tmp"), OpenMode::kCreate, &held), 0u);
  RemoveLeftoverTemporaries(Env::Default(), dir_);
  EXPECT_FALSE(fs::exists(Path(".Faktura 1.pdf.kvx-tmp")));
  EXPECT_TRUE(fs::exists(Path(".Faktura 2.pdf.kvx-tmp")));
  EXPECT_EQ(Contents(Path("Faktura 1.pdf")), "hel");
  EXPECT_TRUE(fs::exists(Path("annan.kvx-tmp")));
  held->Close();
}

}  // namespace
}  // namespace kv::platform
