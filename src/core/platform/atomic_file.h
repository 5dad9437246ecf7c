// Files written whole or not at all: the files the program and kvx write for
// the user (PDF, CSV and SIE files) and its own small files are written under
// a temporary name in the same folder and renamed over their own name only
// when complete, so that a kill or a power loss leaves the old file or the
// new one under the name, never a part of one.
//
// The temporary name of "<folder>/<name>" is "<folder>/.<name>.kvx-tmp": one
// per final name, so a write that is killed leaves at most one, which the
// next write of that file replaces, and which `RemoveLeftoverTemporaries`
// removes from a folder before a command writes there (a temporary that
// another writer holds open is left to it).
//
// Commit: the temporary file is flushed and closed, renamed over the final
// name in one step (Env::ReplaceFile) and the folder flushed, so that the
// rename is durable too. Any failure removes the temporary file and leaves
// the final name as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/file_env.h"

namespace kv::platform {

// The ending of the temporary names.
constexpr std::string_view kTemporaryEnding = ".kvx-tmp";

// The temporary path under which `path` is written (Windows-1252).
std::string TemporaryPathFor(const std::string& path);

// Makes the complete temporary file `temp` (written by anyone, Qt's PDF
// writer included, and closed) the file `path`: flushed, renamed over it, the
// folder flushed. 0 or the Windows error code of the failure (the temporary
// file is then removed).
uint32_t CommitTemporary(Env* env, const std::string& temp, const std::string& path);

// Writes `bytes` as the whole new content of `path` through its temporary
// file. 0 or the Windows error code; `path` is then as it was.
uint32_t WriteFileReplacing(Env* env, const std::string& path, std::string_view bytes);

// The folder part of a path ("" for a bare name: the working directory).
std::string FolderOfPath(const std::string& path);

// Removes from `folder` the temporary files of this naming that a killed
// write left behind, except those that are open.
void RemoveLeftoverTemporaries(Env* env, const std::string& folder);

}  // namespace kv::platform
