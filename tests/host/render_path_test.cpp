// The web view's drawing path from the GL renderer and the environment's override.
#include "host_logic/render_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tarnwick {
namespace {

using Policy = AccelerationPolicy;

// Checks how a GL renderer name and an override text lead to the web view's acceleration policy.
// is_software_renderer classifies the name, choose_acceleration_policy combines a possibly absent
// name with the override, and rendering_is_forced tells whether the override alone settles the
// matter.
TEST(RenderPath, SoftwareRenderers) {
  // A software renderer is recognised by part of its name in any case, so llvmpipe wrapped inside
  // a zink name still counts. The word LLVM is not enough: the Radeon and SVGA3D rows contain it
  // and are hardware.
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

TEST(RenderPath, PolicyFromRendererAndOverride) {
  const std::optional<std::string_view> llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const std::optional<std::string_view> radeon = "AMD Radeon RX 6600 (radeonsi, navi23)";
  const std::optional<std::string_view> none = std::nullopt;
  // An empty name needs its own handling: is_software_renderer says false for it, yet the policy
  // must be kNever, as for no GL at all.
  struct {
    std::optional<std::string_view> renderer;
    const char* forced;
    Policy policy;
  } const cases[] = {
      // Hardware GL keeps WebKit's own choice; software GL and no GL paint on the CPU.
      {radeon, nullptr, Policy::kWebKitDefault},
      {llvmpipe, nullptr, Policy::kNever},
      {none, nullptr, Policy::kNever},
      {std::optional<std::string_view>(""), nullptr, Policy::kNever},
      // The override wins either way.
      {llvmpipe, "gpu", Policy::kAlways},
      {none, "gpu", Policy::kAlways},
      {radeon, "cpu", Policy::kNever},
      {radeon, "CPU", Policy::kNever},
      {llvmpipe, "Gpu", Policy::kAlways},
      // Anything else is no override.
      {radeon, "", Policy::kWebKitDefault},
      {llvmpipe, "auto", Policy::kNever},
      {radeon, "1", Policy::kWebKitDefault},
      {radeon, " gpu", Policy::kWebKitDefault},
  };
  for (const auto& row : cases) {
    // Both inputs can be absent, and neither an empty optional nor a null pointer may be read for
    // the failure message.
    EXPECT_EQ(choose_acceleration_policy(row.renderer, row.forced), row.policy)
        << (row.renderer ? *row.renderer : "(no GL)") << " / "
        << (row.forced ? row.forced : "(unset)");
  }
}

// A known override gives the same policy for any renderer, so its name need not be found out
// first. With auto or an unset variable the policy still depends on it.
TEST(RenderPath, OnlyAKnownOverrideSkipsTheProbe) {
  EXPECT_TRUE(rendering_is_forced("gpu"));
  EXPECT_TRUE(rendering_is_forced("cpu"));
  EXPECT_FALSE(rendering_is_forced(nullptr));
  EXPECT_FALSE(rendering_is_forced(""));
  EXPECT_FALSE(rendering_is_forced("auto"));
}

}  // namespace
}  // namespace tarnwick
