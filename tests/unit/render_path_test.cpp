// The web view's drawing path from the GL driver, NVIDIA's kernel module and the variables
// the player set.
#include "host_logic/render_path.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using Policy = AccelerationPolicy;

TEST(RenderPath, SoftwareRenderers) {
  struct {
    const char* renderer;
    bool software;
  } const cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
      {"zink Vulkan 1.3(lavapipe)", true},
      {"Google SwiftShader", true},
      {"LLVMPIPE (LLVM 17.0.0, 128 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) Iris(R) Xe Graphics)", false},
      {"SVGA3D; build: RELEASE;  LLVM;", false},
      {"", false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(is_software_renderer(row.renderer), row.software) << row.renderer;
  }
}

using Env = std::map<std::string, std::string>;

EnvLookup lookup_in(const Env& env) {
  return [env](std::string_view name) -> std::optional<std::string> {
    const auto found = env.find(std::string(name));
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

// GL drivers as they report themselves (GL_VENDOR, GL_RENDERER).
const GlDriver kNvidia{"NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2"};
const GlDriver kNouveau{"nouveau", "NV136"};
const GlDriver kNouveauMesa{"Mesa", "NV136"};
const GlDriver kIntel{"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"};
const GlDriver kAmd{"AMD", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"};
const GlDriver kLlvmpipe{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)"};
const GlDriver kEmptyRenderer{"Mesa", ""};

const std::optional<GlDriver> kNoGl = std::nullopt;
const std::vector<EnvAssignment> kDmabufOff{{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};

// Rows: the probe's driver, whether NVIDIA's kernel module is loaded, the player's
// TARNWICK_RENDERING and WEBKIT_DISABLE_DMABUF_RENDERER (nullptr: unset), then the policy
// and whether the launcher turns the DMA-BUF renderer off.
TEST(RenderPath, PathAndVariablesFromDriverAndEnvironment) {
  struct {
    const char* name;
    std::optional<GlDriver> gl;
    bool module;
    const char* rendering;
    const char* dmabuf;
    Policy policy;
    bool dmabuf_off;
  } const cases[] = {
      // NVIDIA's proprietary driver composites without the DMA-BUF renderer.
      {"NVIDIA proprietary", kNvidia, true, nullptr, nullptr, Policy::kWebKitDefault, true},
      {"NVIDIA vendor, no module", kNvidia, false, nullptr, nullptr, Policy::kWebKitDefault, true},
      {"NVIDIA module, Intel GL", kIntel, true, nullptr, nullptr, Policy::kWebKitDefault, true},
      // Every other hardware GL keeps WebKit's default, DMA-BUF included.
      {"nouveau", kNouveau, false, nullptr, nullptr, Policy::kWebKitDefault, false},
      {"nouveau as Mesa", kNouveauMesa, false, nullptr, nullptr, Policy::kWebKitDefault, false},
      {"Mesa on Intel", kIntel, false, nullptr, nullptr, Policy::kWebKitDefault, false},
      {"Mesa on AMD", kAmd, false, nullptr, nullptr, Policy::kWebKitDefault, false},
      // Software GL and no GL paint on the CPU, where DMA-BUF frames do not arise.
      {"llvmpipe", kLlvmpipe, false, nullptr, nullptr, Policy::kNever, false},
      {"llvmpipe, NVIDIA module", kLlvmpipe, true, nullptr, nullptr, Policy::kNever, false},
      {"no GL", kNoGl, false, nullptr, nullptr, Policy::kNever, false},
      {"no GL, NVIDIA module", kNoGl, true, nullptr, nullptr, Policy::kNever, false},
      {"GL without a renderer", kEmptyRenderer, false, nullptr, nullptr, Policy::kNever, false},
      // TARNWICK_RENDERING forces either path, in any letter case; a forced path is not
      // probed, so only the kernel module tells NVIDIA there.
      {"gpu, not probed", kNoGl, false, "gpu", nullptr, Policy::kAlways, false},
      {"gpu on llvmpipe", kLlvmpipe, false, "Gpu", nullptr, Policy::kAlways, false},
      {"gpu, NVIDIA module", kNoGl, true, "gpu", nullptr, Policy::kAlways, true},
      {"cpu on AMD", kAmd, false, "cpu", nullptr, Policy::kNever, false},
      {"CPU on NVIDIA", kNvidia, true, "CPU", nullptr, Policy::kNever, false},
      // Any other value is no override.
      {"empty on AMD", kAmd, false, "", nullptr, Policy::kWebKitDefault, false},
      {"auto on llvmpipe", kLlvmpipe, false, "auto", nullptr, Policy::kNever, false},
      {"1 on AMD", kAmd, false, "1", nullptr, Policy::kWebKitDefault, false},
      {"padded gpu on NVIDIA", kNvidia, true, " gpu", nullptr, Policy::kWebKitDefault, true},
      // The player's own DMA-BUF switch is left as it is, whatever its value.
      {"player's 0 on NVIDIA", kNvidia, true, nullptr, "0", Policy::kWebKitDefault, false},
      {"player's 1 on NVIDIA", kNvidia, true, nullptr, "1", Policy::kWebKitDefault, false},
      {"player's empty value", kNvidia, false, nullptr, "", Policy::kWebKitDefault, false},
      {"player's 1 on Intel", kIntel, false, nullptr, "1", Policy::kWebKitDefault, false},
      {"player's 1, forced gpu", kNoGl, true, "gpu", "1", Policy::kAlways, false},
  };
  for (const auto& row : cases) {
    Env env;
    if (row.rendering != nullptr) env["TARNWICK_RENDERING"] = row.rendering;
    if (row.dmabuf != nullptr) env["WEBKIT_DISABLE_DMABUF_RENDERER"] = row.dmabuf;
    const RenderPath path = choose_render_path(
        {.gl = row.gl, .nvidia_kernel_driver = row.module, .env = lookup_in(env)});
    EXPECT_EQ(path.policy, row.policy) << row.name;
    EXPECT_EQ(path.environment, row.dmabuf_off ? kDmabufOff : std::vector<EnvAssignment>{})
        << row.name;
  }
}

TEST(RenderPath, WithoutALookupEveryVariableCountsAsUnset) {
  const RenderPath path =
      choose_render_path({.gl = kNvidia, .nvidia_kernel_driver = false, .env = {}});
  EXPECT_EQ(path.policy, Policy::kWebKitDefault);
  EXPECT_EQ(path.environment, kDmabufOff);
}

TEST(RenderPath, OnlyAKnownOverrideSkipsTheProbe) {
  struct {
    Env env;
    bool forced;
  } const cases[] = {
      {{{"TARNWICK_RENDERING", "gpu"}}, true}, {{{"TARNWICK_RENDERING", "cpu"}}, true},
      {{{"TARNWICK_RENDERING", "GPU"}}, true}, {{}, false},
      {{{"TARNWICK_RENDERING", ""}}, false},   {{{"TARNWICK_RENDERING", "auto"}}, false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(rendering_is_forced(lookup_in(row.env)), row.forced)
        << (row.env.empty() ? "(unset)" : row.env.begin()->second);
  }
  EXPECT_FALSE(rendering_is_forced(EnvLookup{}));
}

}  // namespace
}  // namespace tarnwick
