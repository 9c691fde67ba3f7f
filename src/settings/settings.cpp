// Parsing of the two environment variables; see settings.h.
#include "settings/settings.h"

#include <cstdlib>
#include <limits>

namespace tarnwick {

// Settings come from two lookups: a value that fails the UTF-8 check is dropped, and the time-out
// text must also parse as a number. Whatever is dropped leaves its default in place, so reading
// settings reports no error. The lookup is passed in, which keeps the parsing independent of the
// real process environment.
bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // Cannot wrap, since i is below the size here; a sequence cut off by the end is refused before
    // its missing bytes are read.
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    constexpr std::uint32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallestOfLength[length]) return false;  // overlong form
    if (code > 0x10FFFF) return false;
    if (code >= 0xD800 && code <= 0xDFFF) return false;  // surrogate halves
    i += length;
  }
  return true;
}

std::optional<std::uint64_t> parse_timeout_ms(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Checked after the sign is removed, so a lone "+" is refused too.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, which would wrap: after 1844674407370955161 a 5 gives exactly the
    // maximum, a 6 is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Settings read_settings(const EnvLookup& lookup) {
  auto usable = [&](std::string_view name) -> std::optional<std::string> {
    auto value = lookup(name);
    if (value && !is_valid_utf8(*value)) return std::nullopt;
    return value;
  };

  Settings settings{std::string(kDefaultBaseUrl), kDefaultTimeoutMs};
  if (auto base_url = usable(kBaseUrlVariable)) settings.base_url = *std::move(base_url);
  if (auto timeout = usable(kTimeoutVariable)) {
    // "0" parses, so it stays 0 rather than becoming the default.
    settings.timeout_ms = parse_timeout_ms(*timeout).value_or(kDefaultTimeoutMs);
  }
  return settings;
}

}  // namespace tarnwick
