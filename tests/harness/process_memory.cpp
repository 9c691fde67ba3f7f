// Reads VmRSS from /proc/self/status and the allocator's own statistics; see
// process_memory.h.
#include "process_memory.h"

#include <malloc.h>

#include <fstream>
#include <string>

namespace tarnwick::testing {

MemoryFigures memory_after_trim() {
  ::malloc_trim(0);
  MemoryFigures figures;
  const struct mallinfo2 info = ::mallinfo2();
  figures.in_use_kib = (info.uordblks + info.hblkhd) / 1024;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) figures.resident_kib = std::stoul(line.substr(6));
  }
  return figures;
}

void use_one_allocator_arena() {
  ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace tarnwick::testing
