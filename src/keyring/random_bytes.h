// The operating system's cryptographic random source, for the vault key: getrandom() on
// Linux, BCryptGenRandom (the system-preferred generator) on Windows. Any thread.
#pragma once

#include <span>

namespace tarnwick {

// Fills all of `out` with random bytes. False when the source cannot be read; `out` then
// holds nothing to use.
[[nodiscard]] bool fill_random_bytes(std::span<unsigned char> out);

}  // namespace tarnwick
