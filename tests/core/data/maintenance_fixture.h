// The fixture of the file maintenance tests (the backup, the index rebuild
// and removing companies): a data directory with a company filled with
// customers and invoices, a scripted maintenance UI, a backup target folder
// and an Env that fails the file calls of one directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/data/maintenance_ui.h"
#include "support/data_dir_fixture.h"

namespace kv::data::test {

// The directory dialog answers as scripted; the progress window is recorded.
class ScriptedMaintenanceUi : public MaintenanceUi {
 public:
  std::string answer;
  std::vector<std::string> asked;  // caption and start of each dialog
  std::vector<std::string> counters;
  std::vector<std::string> lines;
  int level = 0;

  std::string ChooseDirectory(const std::string& caption, const std::string& start) override {
    asked.push_back(caption + "|" + start);
    return answer;
  }
  void OpenCounterNoCancel(int lines_asked, const std::string& caption) override {
    EXPECT_EQ(lines_asked, 3);
    counters.push_back(caption);
    ++level;
  }
  void SetCounterLine(int line, const std::string& text) override {
    EXPECT_EQ(line, 2);
    EXPECT_GT(level, 0);
    lines.push_back(text);
  }
  void CloseCounter() override { --level; }
  void Report(const std::string& text) override {
    EXPECT_EQ(level, 0);  // the progress window is gone
    reports.push_back(text);
  }
  std::vector<std::string> reports;
};

// Fails the file calls of one directory: creating a file there, or writing
// (with a code, or short without one), or flushing.
class TargetFaultEnv : public platform::EnvWrapper {
 public:
  enum class Fault { kCreate, kWrite, kShortWrite, kFlush };
  TargetFaultEnv(platform::Env* target, std::string dir, Fault fault, uint32_t code)
      : EnvWrapper(target), dir_(std::move(dir)), fault_(fault), code_(code) {}

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override {
    bool ours = path.compare(0, dir_.size(), dir_) == 0;
    if (ours && fault_ == Fault::kCreate) return code_;
    uint32_t code = target()->OpenFile(path, mode, result);
    if (code == 0 && ours) *result = std::make_unique<FaultyFile>(std::move(*result), this);
    return code;
  }

 private:
  class FaultyFile : public platform::File {
   public:
    FaultyFile(std::unique_ptr<platform::File> f, TargetFaultEnv* env)
        : f_(std::move(f)), env_(env) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      if (env_->fault_ == Fault::kWrite) {
        *w = 0;
        return env_->code_;
      }
      if (env_->fault_ == Fault::kShortWrite) return f_->Write(o, b, n / 2, w);
      return f_->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override { return f_->Truncate(l); }
    uint32_t Length(uint64_t* l) override { return f_->Length(l); }
    uint32_t Flush() override { return env_->fault_ == Fault::kFlush ? env_->code_ : 0; }
    uint32_t Close() override { return f_->Close(); }
    const std::string& path() const override { return f_->path(); }

   private:
    std::unique_ptr<platform::File> f_;
    TargetFaultEnv* env_;
  };

  std::string dir_;
  Fault fault_;
  uint32_t code_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MaintenanceTest : public DataDirTest {
 protected:
  void TearDown() override {
    if (!target_.empty()) {
      std::error_code ec;
      fs::remove_all(target_, ec);
    }
    DataDirTest::TearDown();
  }

  std::string MakeTarget() {
    target_ = dir_ + "-backup";
    fs::create_directory(target_);
    return target_;
  }

  // A company with customers 1..n (some deleted), invoices in years 1 and 3
  // naming them, and year 1 selected.
  void FillCompany(int customers, int invoices) {
    StartWithCompany("Firma AB", 3);
    for (int i = 1; i <= customers; ++i) AddCustomer("Kund " + std::to_string(1000 + i));
    for (int i = 0; i < invoices; ++i) AddInvoice(1 + (i * 7) % customers, 10 + i, i % 3 == 0);
    SelectYear(1);
    for (int i = 0; i < invoices; ++i) AddInvoice(1 + (i * 5) % customers, 20 + i, i % 2 == 0);
  }

  // Deletes customer k of FillCompany's company (year 1 selected) after
  // setting kundrec 0 in its invoices of years 1 and 3 by hand, as files of
  // an earlier generation hold them: a customer with invoices is not
  // deleted.
  void DeleteCustomerAndForgetIt(int32_t k) {
    engine::FileBlock* year3 = nullptr;
    OpenFileBlock(year3, Path("Fakt0301"));
    ASSERT_TRUE(engine::IsamSucceeded());
    for (engine::FileBlock* fb : {year3, s().fakt_file()}) {
      for (int32_t r = 1; r < FileLen(fb); ++r) {
        FakturaRec f;
        GetRec(fb, r, f);
        if (f.DataStatus() != 0 || f.kundrec() != k) continue;
        f.set_kundrec(0);
        PutRec(fb, r, f);
      }
    }
    CloseFileBlock(year3);
    KundDelete(s(), RcRtn, "", k, data::Removal::kKeysAndRecord);
    ASSERT_TRUE(engine::IsamSucceeded()) << k;
  }

  std::string target_;
  ScriptedMaintenanceUi mui_;
};

}  // namespace kv::data::test
