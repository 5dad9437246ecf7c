// The free-memory query: how much physical and virtual memory the machine and
// the process have left, in the figures that the memory check before each
// allocation of a working record and the about box use.
//
// On Linux the figures come from /proc/meminfo and the process's address-space
// limit:
//   physical   total = MemTotal, available = MemAvailable
//   page file  total = MemTotal + SwapTotal, available = MemAvailable + SwapFree
//              (the commit figures: what can still be handed out, swap included)
//   virtual    total = the address-space limit of the process (RLIMIT_AS, or the
//              user address space when unlimited); available = the smaller of
//              the limit left after the process's present size (VmSize) and
//              MemAvailable + SwapFree
//   load       the percentage of physical memory in use
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace kv::platform {

struct MemoryStatus {
  uint32_t memory_load = 0;  // percent of physical memory in use
  uint64_t total_physical = 0;
  uint64_t available_physical = 0;
  uint64_t total_page_file = 0;
  uint64_t available_page_file = 0;
  uint64_t total_virtual = 0;
  uint64_t available_virtual = 0;
};

// Fills `status` from the system, or from the query that tests put in place.
// Returns false when the system could not be asked (status left zeroed).
bool QueryMemoryStatus(MemoryStatus* status);

// Puts a query in place of the system's; an empty function restores it.
using MemoryQuery = std::function<bool(MemoryStatus*)>;
void SetMemoryQuery(MemoryQuery query);

// The system query's parts, open for tests: the figures of a /proc/meminfo
// text (values in kB), the process's size and its address-space limit (both
// in bytes; limit 0 = unlimited).
struct MemInfo {
  uint64_t mem_total = 0;
  uint64_t mem_free = 0;
  uint64_t mem_available = 0;  // MemFree where the kernel lacks MemAvailable
  uint64_t swap_total = 0;
  uint64_t swap_free = 0;
};
MemInfo ParseMemInfo(std::string_view text);
MemoryStatus ComputeMemoryStatus(const MemInfo& info, uint64_t process_size,
                                 uint64_t address_limit);

}  // namespace kv::platform
