#include "host_logic/render_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tarnwick {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<AccelerationPolicy> forced_policy(const char* forced) {
  if (forced == nullptr) return std::nullopt;
  const std::string value = lower(forced);
  if (value == "gpu") return AccelerationPolicy::kAlways;
  if (value == "cpu") return AccelerationPolicy::kNever;
  return std::nullopt;
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  static constexpr std::array<std::string_view, 6> kSoftware = {
      "llvmpipe", "softpipe", "lavapipe", "swiftshader", "software rasterizer", "swrast",
  };
  const std::string name = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

bool rendering_is_forced(const char* forced) {
  return forced_policy(forced).has_value();
}

AccelerationPolicy choose_acceleration_policy(std::optional<std::string_view> renderer,
                                              const char* forced) {
  if (auto policy = forced_policy(forced)) return *policy;
  // Without a GL context the composited path has nothing to draw with.
  if (!renderer || renderer->empty() || is_software_renderer(*renderer)) {
    return AccelerationPolicy::kNever;
  }
  return AccelerationPolicy::kWebKitDefault;
}

}  // namespace tarnwick
