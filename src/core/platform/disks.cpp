#include "core/platform/disks.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/platform/codepage.h"

namespace kv::platform {

namespace {

// A mount point as /proc/self/mounts writes it: blanks and the like as
// octal escapes ("\040").
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out += char(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::string& MountsFile() {
  static std::string path = "/proc/self/mounts";
  return path;
}

bool Under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path.find('/', folder.size()) == std::string::npos;
}

}  // namespace

bool SameDisk(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(Cp1252ToUtf8(a.empty() ? "." : a).c_str(), &sa) != 0) return false;
  if (::stat(Cp1252ToUtf8(b.empty() ? "." : b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev;
}

void SetMountsFile(std::string path) {
  MountsFile() = path.empty() ? "/proc/self/mounts" : std::move(path);
}

std::vector<std::string> RemovableDisks(std::string_view mounts, std::string user) {
  std::string text(mounts);
  if (text.empty()) {
    std::ifstream in(MountsFile());
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (user.empty()) {
    const char* u = std::getenv("USER");
    user = u ? u : "";
  }
  std::vector<std::string> disks;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point;
    if (!(fields >> device >> point) || device.rfind("/dev/", 0) != 0) continue;
    point = Unescape(point);
    const bool removable = (!user.empty() && (Under(point, "/media/" + user + "/") ||
                                              Under(point, "/run/media/" + user + "/"))) ||
                           Under(point, "/mnt/");
    if (removable) disks.push_back(Utf8ToCp1252(point));
  }
  return disks;
}

}  // namespace kv::platform
