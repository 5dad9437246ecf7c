// The editor button: starts the text editor "deriduvi" (found on the PATH) in
// the program's text folder, and when it is missing the desktop's plain-text
// editor (the default application for text/plain, else a common editor found
// on the PATH). A start answers as the system's start-by-name did: a number
// above 31 when the program started, otherwise an error: 0 out of resources,
// 2 not found, 3 path not found, 11 not a valid program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv::shell {

inline constexpr int kStartOk = 33;
inline constexpr int kStartNoResources = 0;
inline constexpr int kStartNotFound = 2;
inline constexpr int kStartPathNotFound = 3;
inline constexpr int kStartBadProgram = 11;

// Names of the two editors as the button asks for them.
inline constexpr const char* kEditorProgram = "deriduvi";
inline constexpr const char* kFallbackEditor = "notepad";

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `program` (kEditorProgram or kFallbackEditor) in `folder`.
  virtual int Start(const std::string& program, const std::string& folder) = 0;
};

// The starter of the running program.
ProgramStarter& SystemStarter();

// The text for a failed start's result.
std::string StartErrorText(int result);

// Runs the button's starts and returns the status text (UTF-8) when the last
// start failed, or nothing when an editor started.
std::optional<std::string> StartEditor(ProgramStarter& starter, const std::string& folder);

// The command that opens the desktop's plain-text editor, from a desktop
// entry's Exec line: field codes (%f, %U, ...) are dropped, quoted arguments
// kept together. Empty when the line holds no command.
std::vector<std::string> ExecLineCommand(const std::string& exec);

}  // namespace kv::shell
