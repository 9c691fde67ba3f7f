// The random source on Windows: BCryptGenRandom with the system-preferred generator, in
// parts of at most ULONG's range.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "keyring/random_bytes.h"

namespace tarnwick {

bool fill_random_bytes(std::span<unsigned char> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ULONG part = static_cast<ULONG>(
        std::min<std::size_t>(out.size() - filled, std::numeric_limits<ULONG>::max()));
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, out.data() + filled, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    filled += part;
  }
  return true;
}

}  // namespace tarnwick
