#include "core/platform/memory.h"

#include <gtest/gtest.h>

namespace kv::platform {
namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

TEST(MemInfoTest, ReadsTheFiguresInKilobytes) {
  MemInfo info = ParseMemInfo(
      "MemTotal:       16384000 kB\n"
      "MemFree:         1000000 kB\n"
      "MemAvailable:    8192000 kB\n"
      "Buffers:          200000 kB\n"
      "SwapCached:           10 kB\n"
      "SwapTotal:       2048000 kB\n"
      "SwapFree:        1024000 kB\n"
      "HugePages_Total:       0\n");
  EXPECT_EQ(info.mem_total, 16384000 * kKiB);
  EXPECT_EQ(info.mem_free, 1000000 * kKiB);
  EXPECT_EQ(info.mem_available, 8192000 * kKiB);
  EXPECT_EQ(info.swap_total, 2048000 * kKiB);
  EXPECT_EQ(info.swap_free, 1024000 * kKiB);  // not SwapCached
}

TEST(MemInfoTest, OldKernelWithoutMemAvailableUsesMemFree) {
  MemInfo info = ParseMemInfo("MemTotal: 1000 kB\nMemFree: 300 kB\n");
  EXPECT_EQ(info.mem_available, 300 * kKiB);
  EXPECT_EQ(ParseMemInfo("garbage\n\nMemTotal:\n").mem_total, 0u);
}

TEST(MemoryStatusTest, VirtualIsTheSmallerOfLimitLeftAndCommitLeft) {
  MemInfo info;
  info.mem_total = 1000 * kMiB;
  info.mem_available = 250 * kMiB;
  info.swap_total = 500 * kMiB;
  info.swap_free = 100 * kMiB;

  // No address-space limit: the commit figure decides.
  MemoryStatus s = ComputeMemoryStatus(info, 50 * kMiB, 0);
  EXPECT_EQ(s.memory_load, 75u);
  EXPECT_EQ(s.total_physical, 1000 * kMiB);
  EXPECT_EQ(s.available_physical, 250 * kMiB);
  EXPECT_EQ(s.total_page_file, 1500 * kMiB);
  EXPECT_EQ(s.available_page_file, 350 * kMiB);
  EXPECT_GT(s.total_virtual, 1500 * kMiB);
  EXPECT_EQ(s.available_virtual, 350 * kMiB);

  // A limit of 300 MiB with 50 MiB in use leaves 250 MiB.
  s = ComputeMemoryStatus(info, 50 * kMiB, 300 * kMiB);
  EXPECT_EQ(s.total_virtual, 300 * kMiB);
  EXPECT_EQ(s.available_virtual, 250 * kMiB);

  // A process already beyond its limit has nothing left.
  s = ComputeMemoryStatus(info, 400 * kMiB, 300 * kMiB);
  EXPECT_EQ(s.available_virtual, 0u);
}

TEST(MemoryStatusTest, SystemAndInstalledQuery) {
  MemoryStatus s;
  ASSERT_TRUE(QueryMemoryStatus(&s));
  EXPECT_GT(s.total_physical, 0u);
  EXPECT_LE(s.available_physical, s.total_physical);
  EXPECT_GT(s.available_virtual, 0u);
  EXPECT_LE(s.memory_load, 100u);

  SetMemoryQuery([](MemoryStatus* m) {
    m->available_virtual = 42;
    return true;
  });
  ASSERT_TRUE(QueryMemoryStatus(&s));
  EXPECT_EQ(s.available_virtual, 42u);
  SetMemoryQuery(nullptr);
  ASSERT_TRUE(QueryMemoryStatus(&s));
  EXPECT_NE(s.available_virtual, 42u);
}

}  // namespace
}  // namespace kv::platform
