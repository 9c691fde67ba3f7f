// How the web view draws: WebKit's accelerated compositing (every layer through GL) or its
// non-composited path (the page painted on the CPU). Chosen once, before the page loads,
// from the GL renderer the machine offers and an override in the environment.
#pragma once

#include <optional>
#include <string_view>

namespace tarnwick {

enum class AccelerationPolicy {
  kWebKitDefault,  // left as WebKit chooses (composited on this WebKitGTK)
  kAlways,         // composited, forced
  kNever,          // non-composited
};

// The environment variable that forces a path: "gpu" (composited) or "cpu"
// (non-composited); unset, empty or anything else lets the renderer decide.
inline constexpr const char* kRenderingVariable = "TARNWICK_RENDERING";

// True for renderers that draw GL on the CPU (Mesa's llvmpipe and softpipe, lavapipe
// under zink, SwiftShader): compositing through them costs far more than painting.
bool is_software_renderer(std::string_view renderer);

// `renderer` is GL_RENDERER of a context on the window's display, or nullopt when none
// could be made; `forced` is the value of kRenderingVariable, or nullptr when unset.
AccelerationPolicy choose_acceleration_policy(std::optional<std::string_view> renderer,
                                              const char* forced);

// Whether the renderer needs to be looked up at all for this override.
bool rendering_is_forced(const char* forced);

}  // namespace tarnwick
