// The engine's file access: every engine file is created, opened, read,
// written, flushed, closed and deleted through these operations, on the Env
// of platform::CurrentEnv(). Each failing call sets the engine status: its
// engine error number from the table below, and the system error code of the
// first failure since the status was cleared.
//
//   operation  system error code -> engine error number (namespace err)
//   create     3: kPathNotFound, 4: kTooManyOpenFiles, else kSystemCall
//   open       2: kFileNotFound, 3: kPathNotFound, 4: kTooManyOpenFiles,
//              12: kAccessCode, else kSystemCall
//   read       6: kInvalidHandle, else kSystemCall;
//              fewer bytes than asked: kShortRead
//   write      6: kInvalidHandle, else kSystemCall;
//              fewer bytes than asked: kShortWrite
//   truncate, length, flush, close
//              6: kInvalidHandle, else kSystemCall
//   delete     2: kFileNotFound, 3: kPathNotFound, else kSystemCall
//   replace    kSystemCall
//
// A flush that fails with code 4 (too many open files) closes the file and
// opens it again, then flushes the new handle once; that counts as the flush.
//
// File offsets are signed 32-bit: no engine file grows to 2^31 bytes. A write
// that would reach past that fails with err::kSystemCall (system code 112,
// disk full) and a read there with err::kShortRead, before any system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/engine/fileblock.h"

namespace kv::engine {

constexpr int64_t kMaxFileSize = 2147483647;

// Creates or truncates the file, for exclusive reading and writing.
[[nodiscard]] bool FileCreate(FileSlot& slot, const std::string& name);
// Opens an existing file: for exclusive reading and writing, or for reading.
[[nodiscard]] bool FileOpen(FileSlot& slot, const std::string& name, bool read_only = false);
// Reads exactly n bytes.
[[nodiscard]] bool FileRead(FileSlot& slot, int64_t offset, void* buf, size_t n);
// Reads up to n bytes; *got tells how many (fewer at the end of the file).
[[nodiscard]] bool FileReadSome(FileSlot& slot, int64_t offset, void* buf, size_t n, size_t* got);
[[nodiscard]] bool FileWrite(FileSlot& slot, int64_t offset, const void* buf, size_t n);
// Writes n zero bytes: one write up to 1 MiB, else several.
[[nodiscard]] bool FileWriteZeros(FileSlot& slot, int64_t offset, int64_t n);
[[nodiscard]] bool FileTruncate(FileSlot& slot, int64_t length);
[[nodiscard]] bool FileLength(FileSlot& slot, int64_t* length);
[[nodiscard]] bool FileFlush(FileSlot& slot);
// The slot's handle is released even when the close fails.
[[nodiscard]] bool FileClose(FileSlot& slot);
[[nodiscard]] bool FileDelete(const std::string& name);
// Puts the complete and closed file `from` in the place of `to` in one step
// (replacing what is there) and flushes their folder, so that after a kill
// or a power loss `to` is either what it was or all of `from`.
[[nodiscard]] bool FileReplace(const std::string& from, const std::string& to);

// Closes the slot without touching the engine status (for cleaning up after
// an earlier failure).
void FileCloseQuietly(FileSlot& slot);

}  // namespace kv::engine
