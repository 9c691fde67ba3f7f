// The random source on Linux: getrandom(), which blocks only until the kernel's pool was
// first seeded and returns at most 32 MiB per call, so long requests come in parts.
#include <sys/random.h>

#include <cerrno>

#include "keyring/random_bytes.h"

namespace tarnwick {

bool fill_random_bytes(std::span<unsigned char> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace tarnwick
