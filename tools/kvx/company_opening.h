// The opening of a company's files that every data command of kvx shares
// (the exports, the import, the SIE export and the PDF commands): the data
// directory's interrupted index rebuild restored first, the company's files
// opened exclusively as the program opens them and refused while the program
// (or another command) holds them, the company information only read, the
// walk of a file in key order, the engine's failures in words, and the user
// interaction that answers the program's boxes on standard error.
//
// Every command first finishes an interrupted restore and restores an
// interrupted index rebuild of the data directory as the program's start does, and refuses (exit 2,
// nothing written) when that cannot be done. It opens the company's files exclusively, as the
// program does, and refuses when the program (or another command) holds them. The company
// information is only read. Exit status: 0 done, 1 rows refused, 2 failure: bad arguments, or files
// that are held, or cannot be opened, read or closed (nothing is exported then; an import has
// reported the rows it added).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/common/user_interaction.h"
#include "core/data/company_files.h"

namespace kv::kvx {

constexpr int kExitOk = 0;
constexpr int kExitRowsRefused = 1;
constexpr int kExitFailed = 2;

// A text of the data files (Windows-1252) as the commands write it (UTF-8).
std::string U(std::string_view cp1252);

// The engine's last failure in Swedish: its message text, its number and the
// system's error code, and the cause where the code names one (the file in
// use by another program, no permission, the disk full).
std::string EngineFailureText();

// Finishes an interrupted restore (core/data/restore.h) and restores an
// interrupted index rebuild in the session's data directory (`dir`, UTF-8,
// as the user gave it) with the program's own code, as its start does, and
// says so on `err`. False, after a message, when files of
// the rebuild are left: the company's files under their own names may then
// be half built and are not to be opened.
bool RestoreRebuild(data::DataSession& s, const std::string& dir, std::ostream& err);

// The files of one company, opened for one command as the program opens them
// (exclusively). The company information is read, never written: the files
// are closed by the engine's end, not by the program's CloseCompany, which
// would write the working InfoRec back.
class CompanyFiles {
 public:
  CompanyFiles() : session_(settings_) {}
  ~CompanyFiles();
  CompanyFiles(const CompanyFiles&) = delete;
  CompanyFiles& operator=(const CompanyFiles&) = delete;

  // Opens company `company` of the data directory `dir` (UTF-8) with its
  // customer file; false after a message.
  bool Open(const std::string& dir, int company, std::ostream& err);
  // Opens the company's invoice file of `year` (with `create`, made empty
  // when the year has none, as the program makes it when the year is
  // chosen); false after a message.
  bool OpenYear(int year, std::ostream& err, bool create = false);
  // Closes everything; false (after a message, when `err` is given) when the
  // engine could not close the files.
  bool Close(std::ostream* err);

  data::DataSession& s() { return session_; }

 private:
  bool Held(std::ostream& err, const std::string& name);
  bool DataFileExists(const std::string& name);

  data::PlainCompanySettings settings_;
  data::DataSession session_;
  bool started_ = false;
  std::string dir_;
  int company_ = 0;
  int cwd_ = -1;  // the working directory to go back to (see Open)
};

// A select operation of the register operations (data::KundSelect,
// data::FaktSelect).
using SelectFn = void (*)(data::DataSession&, data::FixtRtnTypes, std::string_view, int32_t&, bool&,
                          bool&);

// Walks a file in the order of key 1 with its select operation and hands
// every record in use (its record number; the record is in the working
// record) to `row`. False (after a message naming the file `name`) when the
// walk could not reach the end: a read failure or a damaged index is never
// taken for the end of the file.
bool WalkInKeyOrder(data::DataSession& s, SelectFn select, const std::string& name,
                    const std::function<void(int32_t)>& row, std::ostream& err);

// The user interaction of the commands: boxes are written to standard error
// and answered with the button that changes nothing (No to a question).
class StderrInteraction : public common::UserInteraction {
 public:
  int ShowMessageBox(const common::MessageBox& box) override;
  std::optional<std::string> EnterNumber(const common::NumberRequest&) override {
    return std::nullopt;
  }
  void Beep(int, int) override {}
};

}  // namespace kv::kvx
