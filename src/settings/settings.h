// Start-up settings: the service's base address and the request time-out, read once from
// the environment. Unusable values silently fall back to the defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view kBaseUrlVariable = "LAUNCHER_REST_API_BASE_URL";
inline constexpr std::string_view kTimeoutVariable = "LAUNCHER_REST_API_TIMEOUT_MS";
inline constexpr std::string_view kDefaultBaseUrl = "http://127.0.0.1:8080/api";
inline constexpr std::uint64_t kDefaultTimeoutMs = 10000;

struct Settings {
  std::string base_url;
  std::uint64_t timeout_ms;

  bool operator==(const Settings&) const = default;
};

// Returns the raw bytes of a variable, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Pure: the settings `lookup` describes. A value that is not valid UTF-8 counts as unset.
// The base address is taken unchanged (no trimming, empty stays empty).
Settings read_settings(const EnvLookup& lookup);

// The process environment as an EnvLookup (on Windows read through the wide API, in UTF-8).
std::optional<std::string> process_env(std::string_view name);

// An unsigned 64-bit decimal: at most one leading '+', then one or more digits, nothing
// else. Returns nothing for any other text or on overflow.
std::optional<std::uint64_t> parse_timeout_ms(std::string_view text);

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace tarnwick
