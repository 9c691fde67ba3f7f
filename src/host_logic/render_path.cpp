#include "host_logic/render_path.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarnwick {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<AccelerationPolicy> forced_policy(const EnvLookup& env) {
  const std::optional<std::string> forced = env ? env(kRenderingVariable) : std::nullopt;
  if (!forced) return std::nullopt;
  const std::string value = lower(*forced);
  if (value == "gpu") return AccelerationPolicy::kAlways;
  if (value == "cpu") return AccelerationPolicy::kNever;
  return std::nullopt;
}

// What the environment rows below are decided on.
struct PathFacts {
  AccelerationPolicy policy;
  bool nvidia_proprietary;
};

bool composited(const PathFacts& facts) {
  return facts.policy != AccelerationPolicy::kNever;
}

// One row per variable the launcher may set: its value and when it applies.
struct EnvRule {
  const char* name;
  const char* value;
  bool (*applies)(const PathFacts&);
};

constexpr std::array<EnvRule, 2> kEnvRules = {{
    // NVIDIA's proprietary driver leaves the DMA-BUF renderer's window blank or black.
    {kDisableDmabufVariable, "1",
     [](const PathFacts& facts) { return composited(facts) && facts.nvidia_proprietary; }},
    // Painting on the CPU, GL is software (or unused): llvmpipe renders only the skin
    // viewer's 84 x 152 canvas, cheapest on one thread.
    {kLlvmpipeThreadsVariable, "1", [](const PathFacts& facts) { return !composited(facts); }},
}};

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  static constexpr std::array<std::string_view, 6> kSoftware = {
      "llvmpipe", "softpipe", "lavapipe", "swiftshader", "software rasterizer", "swrast",
  };
  const std::string name = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

bool is_nvidia_proprietary(const RenderInputs& inputs) {
  return inputs.nvidia_kernel_driver || (inputs.gl && inputs.gl->vendor == kNvidiaGlVendor);
}

bool rendering_is_forced(const EnvLookup& env) {
  return forced_policy(env).has_value();
}

RenderPath choose_render_path(const RenderInputs& inputs) {
  RenderPath path;
  if (auto forced = forced_policy(inputs.env)) {
    path.policy = *forced;
  } else if (!inputs.gl || inputs.gl->renderer.empty() ||
             is_software_renderer(inputs.gl->renderer)) {
    // Without hardware GL the composited path has nothing fast to draw with.
    path.policy = AccelerationPolicy::kNever;
  } else {
    path.policy = AccelerationPolicy::kWebKitDefault;
  }
  const PathFacts facts{path.policy, is_nvidia_proprietary(inputs)};
  for (const EnvRule& rule : kEnvRules) {
    if (!rule.applies(facts)) continue;
    // A value the player set, even an empty one, is theirs.
    if (inputs.env && inputs.env(rule.name).has_value()) continue;
    path.environment.push_back({rule.name, rule.value});
  }
  return path;
}

std::vector<std::string> player_environment(const std::vector<std::string>& environment,
                                            const std::vector<EnvAssignment>& added) {
  std::vector<std::string> kept;
  for (const std::string& entry : environment) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    const bool launchers =
        std::any_of(added.begin(), added.end(),
                    [&](const EnvAssignment& variable) { return variable.name == name; });
    if (!launchers) kept.push_back(entry);
  }
  return kept;
}

std::string_view drawing_path_name(AccelerationPolicy policy) {
  return policy == AccelerationPolicy::kNever ? "cpu" : "gpu";
}

}  // namespace tarnwick
