#include "core/platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace kv::platform {
namespace {

constexpr uint64_t kKiB = 1024;

MemoryQuery& InstalledQuery() {
  static MemoryQuery query;
  return query;
}

// The value of "Name:   1234 kB" lines, in kB; false when the line is not `name`.
bool FieldValue(std::string_view line, std::string_view name, uint64_t* value) {
  if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
      line[name.size()] != ':') {
    return false;
  }
  std::string_view rest = line.substr(name.size() + 1);
  size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  rest = rest.substr(start);
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc()) return false;
  *value = v;
  return true;
}

// The size of the user address space when no limit is set.
uint64_t UserAddressSpace() {
  if constexpr (sizeof(void*) >= 8) {
    return uint64_t(1) << 47;
  } else {
    return uint64_t(3) << 30;
  }
}

bool SystemQuery(MemoryStatus* status) {
  std::ifstream meminfo("/proc/meminfo");
  if (!meminfo) return false;
  std::stringstream text;
  text << meminfo.rdbuf();
  MemInfo info = ParseMemInfo(text.str());
  if (info.mem_total == 0) return false;

  uint64_t process_size = 0;
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  if (statm >> pages) {
    long page_size = sysconf(_SC_PAGESIZE);
    process_size = pages * uint64_t(page_size > 0 ? page_size : 4096);
  }

  uint64_t limit = 0;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) limit = rl.rlim_cur;

  *status = ComputeMemoryStatus(info, process_size, limit);
  return true;
}

}  // namespace

MemInfo ParseMemInfo(std::string_view text) {
  MemInfo info;
  bool has_available = false;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    uint64_t v = 0;
    if (FieldValue(line, "MemTotal", &v)) {
      info.mem_total = v * kKiB;
    } else if (FieldValue(line, "MemFree", &v)) {
      info.mem_free = v * kKiB;
    } else if (FieldValue(line, "MemAvailable", &v)) {
      info.mem_available = v * kKiB;
      has_available = true;
    } else if (FieldValue(line, "SwapTotal", &v)) {
      info.swap_total = v * kKiB;
    } else if (FieldValue(line, "SwapFree", &v)) {
      info.swap_free = v * kKiB;
    }
  }
  if (!has_available) info.mem_available = info.mem_free;
  return info;
}

MemoryStatus ComputeMemoryStatus(const MemInfo& info, uint64_t process_size,
                                 uint64_t address_limit) {
  MemoryStatus s;
  s.total_physical = info.mem_total;
  s.available_physical = std::min(info.mem_available, info.mem_total);
  if (s.total_physical > 0) {
    s.memory_load = uint32_t((s.total_physical - s.available_physical) * 100 / s.total_physical);
  }
  s.total_page_file = info.mem_total + info.swap_total;
  s.available_page_file = std::min(s.available_physical + info.swap_free, s.total_page_file);
  s.total_virtual = address_limit != 0 ? address_limit : UserAddressSpace();
  uint64_t left = s.total_virtual > process_size ? s.total_virtual - process_size : 0;
  s.available_virtual = std::min(left, s.available_page_file);
  return s;
}

bool QueryMemoryStatus(MemoryStatus* status) {
  *status = MemoryStatus();
  const MemoryQuery& query = InstalledQuery();
  return query ? query(status) : SystemQuery(status);
}

void SetMemoryQuery(MemoryQuery query) {
  InstalledQuery() = std::move(query);
}

}  // namespace kv::platform
