// Tests of the rebuild's block files: every read, length and file on disk
// equals a plain file's under random writes, reads and truncations (across
// blocks, past the end, with blocks making room), and the calls reaching the
// file are few and flush only when the build says so.
#include "core/data/build_files.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "support/fault_env.h"

namespace kv::data::test {
namespace {

namespace fs = std::filesystem;
using kv::test::FaultEnv;
using kv::test::IoKind;
constexpr size_t kBlock = BlockFile::kBlockSize;

class BuildFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv-build-files-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ReleaseBuildMemory();
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string OnDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::unique_ptr<BlockFile> Open(platform::Env* env, const std::string& path,
                                  std::shared_ptr<BuildSync> sync) {
    std::unique_ptr<platform::File> f;
    EXPECT_EQ(env->OpenFile(path, platform::OpenMode::kOpenExisting, &f), 0u);
    return std::make_unique<BlockFile>(std::move(f), std::move(sync));
  }

  fs::path dir_;
};

TEST_F(BuildFilesTest, BehavesLikeThePlainFile) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&](size_t n) { return size_t(random() % n); };
    const std::string path = Path("file" + std::to_string(seed));
    // A file with contents of its own, sometimes empty.
    std::string model(seed % 3 == 0 ? 0 : 200000 + below(3 * kBlock), '\0');
    for (char& c : model) c = char(random());
    std::ofstream(path, std::ios::binary) << model;

    auto sync = std::make_shared<BuildSync>();
    std::unique_ptr<BlockFile> file = Open(platform::Env::Default(), path, sync);
    for (int step = 0; step < 400; ++step) {
      const int op = int(below(10));
      if (op < 4) {  // a write, sometimes past the end or over whole blocks
        const size_t at = below(model.size() + kBlock);
        std::string bytes(1 + below(op == 0 ? 3 * kBlock : 3000), '\0');
        for (char& c : bytes) c = char(random());
        size_t written = 0;
        ASSERT_EQ(file->Write(at, bytes.data(), bytes.size(), &written), 0u);
        ASSERT_EQ(written, bytes.size());
        if (model.size() < at + bytes.size()) model.resize(at + bytes.size(), '\0');
        model.replace(at, bytes.size(), bytes);
      } else if (op < 8) {  // a read, sometimes reaching past the end
        const size_t at = below(model.size() + 100);
        std::string bytes(1 + below(2 * kBlock), '\0');
        size_t got = 0;
        ASSERT_EQ(file->Read(at, bytes.data(), bytes.size(), &got), 0u);
        const size_t expected = at >= model.size() ? 0 : std::min(bytes.size(), model.size() - at);
        ASSERT_EQ(got, expected) << "read at " << at;
        ASSERT_EQ(bytes.substr(0, got), model.substr(std::min(at, model.size()), got))
            << "read at " << at;
      } else if (op == 8) {  // shorter, or longer with zeros
        const size_t length = below(model.size() + kBlock / 2 + 1);
        ASSERT_EQ(file->Truncate(length), 0u);
        model.resize(length, '\0');
      } else {
        uint64_t length = 0;
        ASSERT_EQ(file->Length(&length), 0u);
        ASSERT_EQ(length, model.size());
        if (step % 3 == 0) {
          ASSERT_EQ(file->Flush(), 0u);
          ASSERT_EQ(OnDisk(path), model) << "after a flush at step " << step;
        }
      }
    }
    ASSERT_EQ(file->Close(), 0u);
    EXPECT_EQ(OnDisk(path), model);
  }
}

TEST_F(BuildFilesTest, FewCallsAndFlushesOnlyOnceTheBuildSaysSo) {
  const std::string path = Path("file");
  std::ofstream(path, std::ios::binary) << std::string(16 * kBlock + 100, 'x');
  FaultEnv counting;
  auto sync = std::make_shared<BuildSync>();

  // Reading the whole file record by record: one read per block.
  std::unique_ptr<BlockFile> file = Open(&counting, path, sync);
  counting.ResetCounts();
  char record[1227];
  size_t got = 0;
  for (uint64_t at = 0; at < 16 * kBlock + 100; at += sizeof record) {
    ASSERT_EQ(file->Read(at, record, sizeof record, &got), 0u);
  }
  EXPECT_EQ(counting.count(IoKind::kRead), 17);
  // Adding records at the end and changing the first block each time: the
  // writes reach the file a block at a time, never flushed while building.
  counting.ResetCounts();
  std::memset(record, 'y', sizeof record);
  for (int i = 0; i < 200; ++i) {
    size_t written = 0;
    ASSERT_EQ(file->Write(16 * kBlock + 100 + uint64_t(i) * sizeof record, record, sizeof record,
                          &written),
              0u);
    ASSERT_EQ(file->Write(0, record, 8, &written), 0u);
  }
  ASSERT_EQ(file->Flush(), 0u);
  EXPECT_EQ(counting.count(IoKind::kFlush), 0);
  EXPECT_LE(counting.count(IoKind::kWrite), 10);
  EXPECT_EQ(OnDisk(path).size(), 16 * kBlock + 100 + 200 * sizeof record);

  // Once the build says so, the flush reaches the disk, and the close of a
  // file changed since its last flush flushes it; an unchanged one does not.
  sync->sync = true;
  size_t written = 0;
  ASSERT_EQ(file->Write(5, "z", 1, &written), 0u);
  ASSERT_EQ(file->Close(), 0u);
  EXPECT_EQ(counting.count(IoKind::kFlush), 1);
  file = Open(&counting, path, sync);
  ASSERT_EQ(file->Read(0, record, 10, &got), 0u);
  ASSERT_EQ(file->Close(), 0u);
  EXPECT_EQ(counting.count(IoKind::kFlush), 1);
  EXPECT_EQ(OnDisk(path).substr(0, 7), "yyyyyzy");
}

TEST_F(BuildFilesTest, AFailedWriteIsReportedByTheCallThatMadeRoomOrByTheClose) {
  const std::string path = Path("file");
  std::ofstream(path, std::ios::binary) << std::string(kBlock, 'x');
  std::string bytes(kBlock, 'y');
  size_t written = 0;
  {
    FaultEnv full;
    std::unique_ptr<BlockFile> file = Open(&full, path, std::make_shared<BuildSync>());
    full.FailNth(IoKind::kWrite, 1, platform::winerr::kDiskFull, true);
    for (uint64_t b = 0; b < BlockFile::kMostBlocks; ++b) {
      ASSERT_EQ(file->Write(b * kBlock, bytes.data(), kBlock, &written), 0u);
    }
    // The ninth block makes room by writing the oldest.
    EXPECT_EQ(file->Write(BlockFile::kMostBlocks * kBlock, bytes.data(), kBlock, &written),
              platform::winerr::kDiskFull);
    EXPECT_EQ(file->Close(), platform::winerr::kDiskFull);
  }
  {
    FaultEnv full;
    std::unique_ptr<BlockFile> file = Open(&full, path, std::make_shared<BuildSync>());
    ASSERT_EQ(file->Write(0, "z", 1, &written), 0u);
    full.ShortenNthWrite(1, 0);
    EXPECT_EQ(file->Close(), platform::winerr::kDiskFull);
  }
}

}  // namespace
}  // namespace kv::data::test
