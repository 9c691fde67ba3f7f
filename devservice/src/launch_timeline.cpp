// Launch course: a list of timed phases and timed log lines, evaluated at a moment.
#include "launch_timeline.h"

#include <cmath>
#include <cstdio>

namespace tarnwick::devservice {
namespace {

// Colour sequences as a terminal program would print them.
constexpr const char* kGrey = "\x1b[90m";
constexpr const char* kGreen = "\x1b[32m";
constexpr const char* kYellow = "\x1b[33m";
constexpr const char* kCyan = "\x1b[36m";
constexpr const char* kReset = "\x1b[0m";

std::string coloured(const char* colour, const std::string& text) {
  return colour + text + kReset;
}

struct Phase {
  std::string stage;
  std::int64_t starts_at;
  std::int64_t ends_at;
};

struct LogEvent {
  std::int64_t at;
  std::string text;
};

std::int64_t download_duration_ms(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  return static_cast<std::int64_t>(static_cast<double>(bytes) * 8.0 / (kNominalSpeedMbps * 1e6) *
                                   1000.0);
}

// Phases before the game runs; durations in service milliseconds.
std::vector<Phase> preparation_phases(const LaunchPlan& plan) {
  const std::int64_t durations[] = {1200, 1400, 1000, download_duration_ms(plan.download_bytes),
                                    800,  800,  1500};
  std::vector<Phase> phases;
  std::int64_t at = 0;
  for (std::size_t i = 0; i < kPreparationStages.size(); ++i) {
    phases.push_back({kPreparationStages[i], at, at + durations[i]});
    at += durations[i];
  }
  return phases;
}

std::string megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::vector<LogEvent> log_events(const LaunchPlan& plan, const std::vector<Phase>& phases) {
  std::vector<LogEvent> events;
  events.push_back({0, "Launch requested: " + plan.sector_title + " as " + plan.profile_name});
  for (const Phase& phase : phases) {
    events.push_back({phase.starts_at, "Download stage: " + phase.stage});
    if (phase.stage == "assetVerify") {
      events.push_back({phase.starts_at + 500, coloured(kGrey, "Asset index verified")});
    } else if (phase.stage == "hashing") {
      events.push_back({phase.starts_at + 700, coloured(kGrey, "Hashed local files")});
    } else if (phase.stage == "diff") {
      events.push_back(
          {phase.ends_at - 100, "Total download: " + std::to_string(plan.download_bytes)});
    } else if (phase.stage == "download") {
      const std::int64_t span = phase.ends_at - phase.starts_at;
      for (int quarter = 1; quarter <= 3; ++quarter) {
        events.push_back({phase.starts_at + span * quarter / 4,
                          coloured(kCyan, "Downloaded " + std::to_string(quarter * 25) + "% of " +
                                              megabytes(plan.download_bytes))});
      }
      events.push_back({phase.ends_at, coloured(kGreen, "Download complete")});
    } else if (phase.stage == "deleteExtra") {
      events.push_back({phase.starts_at + 300, "Removed stale files"});
    } else if (phase.stage == "launching") {
      events.push_back({phase.starts_at + 200, "Starting game client for " + plan.profile_name});
    }
  }
  const std::int64_t running = phases.back().ends_at;
  events.push_back({running, coloured(kGreen, "Minecraft process started")});
  events.push_back({running + 1500, "[Render thread/INFO]: Setting user: " + plan.profile_name});
  events.push_back({running + 6000, "[Render thread/INFO]: Connecting to " + plan.sector_title});
  events.push_back(
      {running + 12000,
       coloured(kYellow, "[Server thread/WARN]: Can't keep up! Is the server overloaded?")});
  events.push_back({running + 20000, "[Render thread/INFO]: Loaded 1284 advancements"});
  events.push_back({running + kGameRunMs, "Minecraft process finished with exit code 0"});
  return events;
}

std::int64_t failure_time_ms(const std::vector<Phase>& phases) {
  return phases[1].starts_at + 600;  // the broken manifest shows while hashing
}

void append_logs_until(const std::vector<LogEvent>& events, std::int64_t until,
                       std::vector<std::string>& logs) {
  for (const LogEvent& event : events) {
    if (event.at <= until) logs.push_back(event.text);
  }
}

}  // namespace

const std::vector<std::string> kPreparationStages = {
    "assetVerify", "hashing", "diff", "download", "deleteExtra", "done.part", "launching"};

std::int64_t time_until_running_ms(const LaunchPlan& plan) {
  return preparation_phases(plan).back().ends_at;
}

LaunchSnapshot launch_snapshot(const LaunchPlan& plan, std::int64_t elapsed_ms,
                               std::optional<std::int64_t> terminated_at_ms) {
  const std::vector<Phase> phases = preparation_phases(plan);
  std::vector<LogEvent> events = log_events(plan, phases);
  const std::int64_t at = terminated_at_ms ? *terminated_at_ms : elapsed_ms;
  LaunchSnapshot snap;

  if (plan.failure && at >= failure_time_ms(phases)) {
    const std::int64_t failed_at = failure_time_ms(phases);
    append_logs_until(events, failed_at - 1, snap.logs);
    snap.logs.push_back("Launch failed: " + *plan.failure);
    snap.status = "error";
    snap.stage = "error";
    snap.error = *plan.failure;
    snap.message = "Launch failed";
    return snap;
  }

  append_logs_until(events, at, snap.logs);
  const Phase* current = nullptr;
  for (const Phase& phase : phases) {
    if (at >= phase.starts_at && at < phase.ends_at) current = &phase;
  }
  const Phase& diff = phases[2];
  const Phase& download = phases[3];
  if (at >= diff.ends_at - 100) snap.total_download = plan.download_bytes;
  if (at >= download.ends_at) {
    snap.current_download = plan.download_bytes;
  } else if (at > download.starts_at) {
    const double share = static_cast<double>(at - download.starts_at) /
                         static_cast<double>(download.ends_at - download.starts_at);
    snap.current_download =
        static_cast<std::int64_t>(share * static_cast<double>(plan.download_bytes));
  }

  const std::int64_t running = phases.back().ends_at;
  if (current) {
    snap.status = "preparing";
    snap.stage = current->stage;
    snap.can_terminate = true;
    if (current->stage == "download") {
      // a believable wobble of a few Mbit/s around the nominal speed, one decimal
      const double wobble = 4.0 * std::sin(static_cast<double>(at) / 700.0);
      snap.speed_mbps = std::round((kNominalSpeedMbps + wobble) * 10.0) / 10.0;
      snap.message = "Downloading " + megabytes(snap.current_download) + " of " +
                     megabytes(plan.download_bytes);
    } else {
      snap.message = "Preparing: " + current->stage;
    }
  } else if (at < running + kGameRunMs) {
    snap.status = "running";
    snap.stage = "running";
    snap.can_terminate = true;
    snap.message = "Game running";
  } else {
    snap.status = "finished";
    snap.stage = "finished";
    snap.message = "Game finished";
  }

  if (terminated_at_ms && snap.can_terminate) {
    const bool game_started = snap.status == "running";
    snap.logs.push_back("Terminate requested");
    snap.logs.push_back(game_started ? "Minecraft process finished with exit code 143"
                                     : "Launch cancelled before the game started");
    snap.status = "finished";
    snap.stage = "finished";
    snap.can_terminate = false;
    snap.speed_mbps = 0;
    snap.message = "Stopped on request";
  }
  return snap;
}

}  // namespace tarnwick::devservice
