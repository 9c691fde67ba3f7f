// The course of one simulated game launch as a pure function of elapsed service time:
// verify, hash, diff, download, clean up, prepare, start, run, finish (or fail early for a
// sector marked broken). Holding no clock or lock keeps it a plain table-testable function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::devservice {

// How long the simulated game runs before it exits by itself.
inline constexpr std::int64_t kGameRunMs = 30'000;

// The game's own course once started: how long it runs and how many log lines a second
// it writes besides its few fixed ones (0: only the fixed ones). A long run with a steady
// rate gives the journal a log that grows for as long as a soak needs.
struct GameCourse {
  std::int64_t run_ms = kGameRunMs;
  double log_lines_per_second = 0;
};

struct LaunchPlan {
  std::string sector_title;
  std::string profile_name;
  std::int64_t download_bytes = 0;
  // Set for a sector that cannot start: the launch fails with this reason.
  std::optional<std::string> failure;
  GameCourse game;
};

struct LaunchSnapshot {
  std::string status;  // "preparing", "running", "finished" or "error"
  std::string stage;   // assetVerify ... launching, running, finished, error
  std::vector<std::string> logs;
  std::int64_t total_download = 0;
  std::int64_t current_download = 0;
  double speed_mbps = 0;
  bool can_terminate = false;
  std::string error;
  std::string message;
};

// Stage keys in the order a successful launch passes them before the game runs.
extern const std::vector<std::string> kPreparationStages;

// Nominal download speed; the reported speed wobbles around it.
inline constexpr double kNominalSpeedMbps = 42.0;
// The launch state `elapsed_ms` after the launch began. With `terminated_at_ms` set, the
// state froze at that moment and the log ends with the stop lines.
// REQUIRES: elapsed_ms >= 0; terminated_at_ms, when set, <= elapsed_ms.
LaunchSnapshot launch_snapshot(const LaunchPlan& plan, std::int64_t elapsed_ms,
                               std::optional<std::int64_t> terminated_at_ms = std::nullopt);

// Service time from start until the game process is started (status "running").
std::int64_t time_until_running_ms(const LaunchPlan& plan);

// The `index`-th (from 0) of the game's steady log lines: a believable line of a running
// game, different for every index.
std::string steady_game_line(std::int64_t index);

}  // namespace tarnwick::devservice
