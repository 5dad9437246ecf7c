// The seam between the file maintenance commands (the backup, the index
// rebuild, new files and deleting a company) and whatever shows them: the
// directory dialog, the progress window and the closing report, with a quiet
// stand-in for runs without windows. Also what every maintenance command
// shows in the same way: its progress lines and the message line.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "core/common/messages.h"

namespace kv::data {

// What file maintenance shows besides boxes and the message line.
class MaintenanceUi {
 public:
  virtual ~MaintenanceUi() = default;
  // The directory dialog with `caption`, starting at `start`: the directory
  // chosen, or the empty text when it was cancelled.
  virtual std::string ChooseDirectory(const std::string& caption, const std::string& start) = 0;
  // The progress window, owned by the main window; `lines` counts two more
  // lines than are shown. Texts are Windows-1252.
  virtual void OpenCounterNoCancel(int lines, const std::string& caption) = 0;
  virtual void SetCounterLine(int line, const std::string& text) = 0;
  virtual void CloseCounter() = 0;
  // The closing report of a command that went well, given once the progress
  // window has closed (Windows-1252): the windows show it in an information
  // box; a run without windows drops it.
  virtual void Report(const std::string& text) { (void)text; }
};

// The MaintenanceUi of a run without windows (kvx, tests, benchmarks): no
// directory is chosen and no progress is shown.
class QuietMaintenanceUi : public MaintenanceUi {
 public:
  std::string ChooseDirectory(const std::string&, const std::string&) override { return ""; }
  void OpenCounterNoCancel(int, const std::string&) override {}
  void SetCounterLine(int, const std::string&) override {}
  void CloseCounter() override {}
};

// A run without windows whose directory is given beforehand (kvx backup
// --out, tests): the directory dialog answers `dir`.
class ChosenDirectoryUi : public QuietMaintenanceUi {
 public:
  explicit ChosenDirectoryUi(std::string dir) : dir_(std::move(dir)) {}
  std::string ChooseDirectory(const std::string&, const std::string&) override { return dir_; }

 private:
  std::string dir_;
};

// The progress window of a maintenance command: `kCounterLines` asked for,
// one line shown, `kCounterLine`.
constexpr int kCounterLines = 3;
constexpr int kCounterLine = 2;

// The longest text a maintenance command puts in a box or on the message
// line; longer ones are cut.
constexpr size_t kMaintenanceMessageLength = 160;

// Shows `text` (Windows-1252) on the message line.
inline void MaintenanceMessage(const std::string& text) {
  common::MsgBox(common::kCodeMessageLine, text);
}

}  // namespace kv::data
