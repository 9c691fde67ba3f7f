// The process's memory for "memory returns to its level" checks, and whether this build runs
// under a sanitizer (whose allocators keep freed memory in quarantine, so the figures mean
// nothing there).
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_UNDER_SANITIZER 1
#endif
#endif
#ifndef TARNWICK_UNDER_SANITIZER
#define TARNWICK_UNDER_SANITIZER 0
#endif

namespace tarnwick::testing {

inline constexpr bool kUnderSanitizer = TARNWICK_UNDER_SANITIZER != 0;

struct MemoryFigures {
  std::size_t resident_kib = 0;  // VmRSS of /proc/self/status
  std::size_t in_use_kib = 0;    // bytes the allocator has handed out and not got back
};

// Both figures after handing free heap pages back to the system.
MemoryFigures memory_after_trim();

// Makes every thread allocate from the one main arena. glibc gives threads their own arenas,
// and pages freed there stay resident even after malloc_trim; tests that start an I/O thread
// per case would otherwise see resident memory climb without any leak. The launcher itself
// has one I/O thread, so its retention is bounded by one arena. Call before any thread starts.
void use_one_allocator_arena();

}  // namespace tarnwick::testing
