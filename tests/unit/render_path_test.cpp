// The web view's drawing path from the GL driver, NVIDIA's kernel module and the variables
// the player set; the variables the launcher sets for it, which reach the web engine and
// no program started for the player; the name the page is told.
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

// What the launcher sets.
using Set = std::vector<EnvAssignment>;
const Set kNothing{};
const Set kDmabufOff{{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
const Set kOneThread{{"LP_NUM_THREADS", "1"}};

// Rows: the probe's driver, whether NVIDIA's kernel module is loaded, the player's
// TARNWICK_RENDERING, WEBKIT_DISABLE_DMABUF_RENDERER and LP_NUM_THREADS (nullptr: unset),
// then the policy and the variables the launcher sets.
TEST(RenderPath, PathAndVariablesFromDriverAndEnvironment) {
  struct {
    const char* name;
    std::optional<GlDriver> gl;
    bool module;
    const char* rendering;
    const char* dmabuf;
    const char* threads;
    Policy policy;
    Set set;
  } const cases[] = {
      // NVIDIA's proprietary driver composites without the DMA-BUF renderer.
      {"NVIDIA proprietary", kNvidia, true, nullptr, nullptr, nullptr, Policy::kWebKitDefault,
       kDmabufOff},
      {"NVIDIA vendor, no module", kNvidia, false, nullptr, nullptr, nullptr,
       Policy::kWebKitDefault, kDmabufOff},
      {"NVIDIA module, Intel GL", kIntel, true, nullptr, nullptr, nullptr, Policy::kWebKitDefault,
       kDmabufOff},
      // Every other hardware GL keeps WebKit's default, DMA-BUF included, and llvmpipe's
      // threads are nobody's business there.
      {"nouveau", kNouveau, false, nullptr, nullptr, nullptr, Policy::kWebKitDefault, kNothing},
      {"nouveau as Mesa", kNouveauMesa, false, nullptr, nullptr, nullptr, Policy::kWebKitDefault,
       kNothing},
      {"Mesa on Intel", kIntel, false, nullptr, nullptr, nullptr, Policy::kWebKitDefault, kNothing},
      {"Mesa on AMD", kAmd, false, nullptr, nullptr, nullptr, Policy::kWebKitDefault, kNothing},
      // Software GL and no GL paint on the CPU, where DMA-BUF frames do not arise and
      // llvmpipe draws the skin viewer on one thread.
      {"llvmpipe", kLlvmpipe, false, nullptr, nullptr, nullptr, Policy::kNever, kOneThread},
      {"llvmpipe, NVIDIA module", kLlvmpipe, true, nullptr, nullptr, nullptr, Policy::kNever,
       kOneThread},
      {"no GL", kNoGl, false, nullptr, nullptr, nullptr, Policy::kNever, kOneThread},
      {"no GL, NVIDIA module", kNoGl, true, nullptr, nullptr, nullptr, Policy::kNever, kOneThread},
      {"GL without a renderer", kEmptyRenderer, false, nullptr, nullptr, nullptr, Policy::kNever,
       kOneThread},
      // TARNWICK_RENDERING forces either path, in any letter case; a forced path is not
      // probed, so only the kernel module tells NVIDIA there.
      {"gpu, not probed", kNoGl, false, "gpu", nullptr, nullptr, Policy::kAlways, kNothing},
      {"gpu on llvmpipe", kLlvmpipe, false, "Gpu", nullptr, nullptr, Policy::kAlways, kNothing},
      {"gpu, NVIDIA module", kNoGl, true, "gpu", nullptr, nullptr, Policy::kAlways, kDmabufOff},
      {"cpu on AMD", kAmd, false, "cpu", nullptr, nullptr, Policy::kNever, kOneThread},
      {"CPU on NVIDIA", kNvidia, true, "CPU", nullptr, nullptr, Policy::kNever, kOneThread},
      // Any other value is no override.
      {"empty on AMD", kAmd, false, "", nullptr, nullptr, Policy::kWebKitDefault, kNothing},
      {"auto on llvmpipe", kLlvmpipe, false, "auto", nullptr, nullptr, Policy::kNever, kOneThread},
      {"1 on AMD", kAmd, false, "1", nullptr, nullptr, Policy::kWebKitDefault, kNothing},
      {"padded gpu on NVIDIA", kNvidia, true, " gpu", nullptr, nullptr, Policy::kWebKitDefault,
       kDmabufOff},
      // The player's own variables are left as they are, whatever their values.
      {"player's 0 on NVIDIA", kNvidia, true, nullptr, "0", nullptr, Policy::kWebKitDefault,
       kNothing},
      {"player's 1 on NVIDIA", kNvidia, true, nullptr, "1", nullptr, Policy::kWebKitDefault,
       kNothing},
      {"player's empty value", kNvidia, false, nullptr, "", nullptr, Policy::kWebKitDefault,
       kNothing},
      {"player's 1 on Intel", kIntel, false, nullptr, "1", nullptr, Policy::kWebKitDefault,
       kNothing},
      {"player's 1, forced gpu", kNoGl, true, "gpu", "1", nullptr, Policy::kAlways, kNothing},
      {"player's threads on llvmpipe", kLlvmpipe, false, nullptr, nullptr, "8", Policy::kNever,
       kNothing},
      {"player's empty threads, no GL", kNoGl, false, nullptr, nullptr, "", Policy::kNever,
       kNothing},
      {"player's threads, forced cpu", kNvidia, true, "cpu", nullptr, "4", Policy::kNever,
       kNothing},
      {"player's threads on NVIDIA", kNvidia, true, nullptr, nullptr, "4", Policy::kWebKitDefault,
       kDmabufOff},
  };
  for (const auto& row : cases) {
    Env env;
    if (row.rendering != nullptr) env["TARNWICK_RENDERING"] = row.rendering;
    if (row.dmabuf != nullptr) env["WEBKIT_DISABLE_DMABUF_RENDERER"] = row.dmabuf;
    if (row.threads != nullptr) env["LP_NUM_THREADS"] = row.threads;
    const RenderPath path = choose_render_path(
        {.gl = row.gl, .nvidia_kernel_driver = row.module, .env = lookup_in(env)});
    EXPECT_EQ(path.policy, row.policy) << row.name;
    EXPECT_EQ(path.environment, row.set) << row.name;
  }
}

// The value of `name` in "NAME=value" entries, or nothing.
std::optional<std::string> value_in(const std::vector<std::string>& environment,
                                    const std::string& name) {
  for (const std::string& entry : environment) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

// The player's environment, the launcher's after the drawing path has added its variables
// (what the web engine's processes inherit), and what a program the launcher starts for
// the player gets: the player's own value, the launcher's value, or none.
TEST(RenderPath, AStartedProgramGetsThePlayersEnvironmentAndTheWebEngineTheLaunchers) {
  const struct {
    const char* name;
    GlDriver gl;
    bool module;
    const char* variable;
    const char* players;  // nullptr: unset by the player
    const char* web;      // what the web engine gets; nullptr: unset
    const char* started;  // what a started program gets; nullptr: unset
  } cases[] = {
      {"launcher's threads on llvmpipe", kLlvmpipe, false, "LP_NUM_THREADS", nullptr, "1", nullptr},
      {"player's threads on llvmpipe", kLlvmpipe, false, "LP_NUM_THREADS", "4", "4", "4"},
      {"player's empty threads", kLlvmpipe, false, "LP_NUM_THREADS", "", "", ""},
      {"no threads with hardware GL", kIntel, false, "LP_NUM_THREADS", nullptr, nullptr, nullptr},
      {"launcher's DMA-BUF switch on NVIDIA", kNvidia, true, "WEBKIT_DISABLE_DMABUF_RENDERER",
       nullptr, "1", nullptr},
      {"player's DMA-BUF switch on NVIDIA", kNvidia, true, "WEBKIT_DISABLE_DMABUF_RENDERER", "0",
       "0", "0"},
      {"no DMA-BUF switch on Intel", kIntel, false, "WEBKIT_DISABLE_DMABUF_RENDERER", nullptr,
       nullptr, nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Env env{{"HOME", "/home/player"}, {"PATH", "/usr/bin:/bin"}};
    if (row.players != nullptr) env[row.variable] = row.players;
    std::vector<std::string> player;
    for (const auto& [name, value] : env) player.push_back(name + "=" + value);
    const RenderPath path = choose_render_path(
        {.gl = row.gl, .nvidia_kernel_driver = row.module, .env = lookup_in(env)});
    // As the launcher sets them: never over a value of the player's.
    std::vector<std::string> launchers = player;
    for (const EnvAssignment& variable : path.environment) {
      if (!env.contains(variable.name)) launchers.push_back(variable.name + "=" + variable.value);
    }
    const auto as_text = [](const char* value) {
      return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    EXPECT_EQ(value_in(launchers, row.variable), as_text(row.web));
    const std::vector<std::string> started = player_environment(launchers, path.environment);
    EXPECT_EQ(value_in(started, row.variable), as_text(row.started));
    EXPECT_EQ(started, player) << "the player's environment, whole and in its order";
  }
}

// Only a variable of that very name is taken out; entries are compared by name, never by
// a prefix or by text in a value.
TEST(RenderPath, AStartedProgramLosesOnlyTheVariablesTheLauncherAdded) {
  const std::vector<EnvAssignment> added{{"LP_NUM_THREADS", "1"}};
  const std::vector<std::string> environment{
      "LP_NUM_THREADS=1",      "LP_NUM_THREADS_EXTRA=2", "LP_NUM=3",        "XLP_NUM_THREADS=4",
      "NOTE=LP_NUM_THREADS=1", "LP_NUM_THREADS",         "=LP_NUM_THREADS", "LP_NUM_THREADS==",
  };
  EXPECT_EQ(player_environment(environment, added),
            (std::vector<std::string>{"LP_NUM_THREADS_EXTRA=2", "LP_NUM=3", "XLP_NUM_THREADS=4",
                                      "NOTE=LP_NUM_THREADS=1", "=LP_NUM_THREADS"}));
  EXPECT_EQ(player_environment(environment, {}), environment);
}

TEST(RenderPath, ThePageIsToldCpuOnlyWhereItIsPaintedWithoutCompositing) {
  EXPECT_EQ(drawing_path_name(Policy::kNever), "cpu");
  EXPECT_EQ(drawing_path_name(Policy::kAlways), "gpu");
  EXPECT_EQ(drawing_path_name(Policy::kWebKitDefault), "gpu");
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
