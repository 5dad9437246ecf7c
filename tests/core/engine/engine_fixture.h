// The fixture that engine tests (and tests of the layers above) share: a
// fresh temporary folder per test and a started engine, ended again after the
// test. Path(name) gives a path in the folder; ReadFileBytes and
// WriteFileBytes reach the files directly, beside the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/fileblock.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"

namespace kv::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    ASSERT_GT(engine::InitIsam(0, 200), 0) << engine::IsamError();
  }

  void TearDown() override {
    platform::SetCurrentEnv(nullptr);
    if (engine::IsamInitialized()) engine::ExitIsam();
    if (engine::IsamInitialized()) engine::ExitIsam();  // the first may report a failed close
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A path inside the test's folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  std::string dir_;
};

// Asserts that the latest engine call failed with `error`.
#define EXPECT_ISAM_ERROR(error)                   \
  do {                                             \
    EXPECT_FALSE(::kv::engine::IsamSucceeded());   \
    EXPECT_EQ(::kv::engine::IsamError(), (error)); \
  } while (0)

// Asserts that the latest engine call succeeded.
#define EXPECT_ISAM_OK()                                                                     \
  do {                                                                                       \
    EXPECT_TRUE(::kv::engine::IsamSucceeded()) << "IsamError " << ::kv::engine::IsamError(); \
  } while (0)

}  // namespace kv::test
