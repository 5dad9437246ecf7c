#include "core/platform/atomic_file.h"

#include <memory>
#include <vector>

namespace kv::platform {
namespace {

bool IsTemporaryName(std::string_view name) {
  return name.size() > kTemporaryEnding.size() + 1 && name.front() == '.' &&
         name.substr(name.size() - kTemporaryEnding.size()) == kTemporaryEnding;
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string TemporaryPathFor(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + "." + path.substr(start) + std::string(kTemporaryEnding);
}

uint32_t CommitTemporary(Env* env, const std::string& temp, const std::string& path) {
  std::unique_ptr<File> file;
  uint32_t rc = env->OpenFile(temp, OpenMode::kOpenExisting, &file);
  if (rc == 0) {
    rc = file->Flush();
    uint32_t closed = file->Close();
    if (rc == 0) rc = closed;
  }
  if (rc == 0) rc = env->ReplaceFile(temp, path);
  if (rc != 0) {
    env->DeleteFile(temp);
    return rc;
  }
  return env->FlushDirectory(FolderOfPath(path));
}

uint32_t WriteFileReplacing(Env* env, const std::string& path, std::string_view bytes) {
  const std::string temp = TemporaryPathFor(path);
  std::unique_ptr<File> file;
  uint32_t rc = env->OpenFile(temp, OpenMode::kCreate, &file);
  if (rc != 0) return rc;
  size_t written = 0;
  rc = file->Write(0, bytes.data(), bytes.size(), &written);
  if (rc == 0 && written != bytes.size()) rc = winerr::kDiskFull;
  if (rc == 0) rc = file->Flush();
  uint32_t closed = file->Close();
  if (rc == 0) rc = closed;
  if (rc != 0) {
    env->DeleteFile(temp);
    return rc;
  }
  rc = env->ReplaceFile(temp, path);
  if (rc != 0) {
    env->DeleteFile(temp);
    return rc;
  }
  return env->FlushDirectory(FolderOfPath(path));
}

void RemoveLeftoverTemporaries(Env* env, const std::string& folder) {
  std::vector<std::string> names;
  if (env->ListDirectory(folder, &names) != 0) return;
  for (const std::string& name : names) {
    if (!IsTemporaryName(name)) continue;
    const std::string path = PathIn(folder, name);
    std::unique_ptr<File> file;
    // One that another writer holds open cannot be opened exclusively.
    if (env->OpenFile(path, OpenMode::kOpenExisting, &file) != 0) continue;
    file->Close();
    file.reset();
    env->DeleteFile(path);
  }
}

}  // namespace kv::platform
