// How the web view draws: WebKit's accelerated compositing (every layer through GL) or its
// non-composited path (the page painted on the CPU), and the variables WebKit and the GL
// drivers read from the environment for that path. Chosen once, before the web process
// starts, from the GL driver the machine offers and the variables the player set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tarnwick {

enum class AccelerationPolicy {
  kWebKitDefault,  // left as WebKit chooses (composited on this WebKitGTK)
  kAlways,         // composited, forced
  kNever,          // non-composited
};

// The environment variable that forces a path: "gpu" (composited) or "cpu"
// (non-composited); unset, empty or anything else lets the GL driver decide.
inline constexpr const char* kRenderingVariable = "TARNWICK_RENDERING";

// WebKit's switch for its DMA-BUF renderer: set to anything but "0", WebKit composites
// into shared memory or through X11 instead of handing DMA-BUF frames to the UI process.
inline constexpr const char* kDisableDmabufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// How many threads Mesa's llvmpipe rasterises with; unset, one per core.
inline constexpr const char* kLlvmpipeThreadsVariable = "LP_NUM_THREADS";

// GL_VENDOR of NVIDIA's proprietary driver (nouveau reports "nouveau" or "Mesa").
inline constexpr std::string_view kNvidiaGlVendor = "NVIDIA Corporation";

// What the GL probe of the window's display found.
struct GlDriver {
  std::string vendor;    // GL_VENDOR
  std::string renderer;  // GL_RENDERER
};

// Everything the decision reads. `gl` is nullopt when no GL context could be made, or when
// the probe was skipped because the path is forced; `nvidia_kernel_driver` is true when
// /proc/driver/nvidia exists (NVIDIA's proprietary kernel module is loaded); `env` looks up
// the process environment as the player started it.
struct RenderInputs {
  std::optional<GlDriver> gl;
  bool nvidia_kernel_driver = false;
  EnvLookup env;
};

// One variable to put into the environment before the web process starts.
struct EnvAssignment {
  std::string name;
  std::string value;

  bool operator==(const EnvAssignment&) const = default;
};

struct RenderPath {
  AccelerationPolicy policy = AccelerationPolicy::kWebKitDefault;
  // Only variables the player left unset; a value of the player's is never replaced. Once
  // set, these are the variables the launcher added to its own environment.
  std::vector<EnvAssignment> environment;

  bool operator==(const RenderPath&) const = default;
};

// True for renderers that draw GL on the CPU (Mesa's llvmpipe and softpipe, lavapipe
// under zink, SwiftShader): compositing through them costs far more than painting.
bool is_software_renderer(std::string_view renderer);

// True when NVIDIA's proprietary driver is in use: GL_VENDOR says so, or its kernel module
// is loaded (which also covers a forced path, where no GL was probed).
bool is_nvidia_proprietary(const RenderInputs& inputs);

// Pure: the drawing path and the variables to set. TARNWICK_RENDERING forces the policy;
// otherwise software GL or none paints on the CPU and hardware GL keeps WebKit's default.
// On the composited path with NVIDIA's proprietary driver the DMA-BUF renderer is turned
// off, since it leaves the window blank there. On the CPU path llvmpipe gets one thread:
// there it draws only the page's small WebGL canvas, for which a thread per core costs
// more in hand-overs than it saves.
RenderPath choose_render_path(const RenderInputs& inputs);

// The name the page is told for the path: "cpu" for kNever (painted without compositing),
// "gpu" otherwise.
std::string_view drawing_path_name(AccelerationPolicy policy);

// The environment of a program the launcher starts for the player (a browser, the desktop's
// handler of an address): `environment` (the launcher's own, "NAME=value" entries) without
// the variables `added` holds, which the launcher set for the web engine alone. So the
// program gets what the player started the launcher with: a value of the player's stays
// (the launcher never replaces one), a value of the launcher's does not reach it.
std::vector<std::string> player_environment(const std::vector<std::string>& environment,
                                            const std::vector<EnvAssignment>& added);

// Whether the GL driver needs to be probed at all: not when TARNWICK_RENDERING forces a
// path, so that a driver that misbehaves on the probe can be kept out.
bool rendering_is_forced(const EnvLookup& env);

}  // namespace tarnwick
