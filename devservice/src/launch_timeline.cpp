// Launch course: a list of timed phases and timed log lines, evaluated at a moment.
#include "launch_timeline.h"

#include <cmath>
#include <cstdio>
#include <iterator>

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

// Covers starts_at up to but not including ends_at, so a boundary moment belongs to the next phase
// and a phase of zero length is never the current one.
struct Phase {
  std::string stage;
  std::int64_t starts_at;
  std::int64_t ends_at;
};

// The time counts from the launch request in log_events but from the game's start in
// fixed_game_events, so the two lists must not be mixed.
struct LogEvent {
  std::int64_t at;
  std::string text;
};

std::int64_t download_duration_ms(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  // Bytes to bits, bits to seconds at the nominal speed, then to milliseconds. At a speed of 40,
  // 5,000,000 bytes would be 40,000,000 bits and take 1000 ms.
  return static_cast<std::int64_t>(static_cast<double>(bytes) * 8.0 / (kNominalSpeedMbps * 1e6) *
                                   1000.0);
}

// Phases before the game runs; durations in service milliseconds.
std::vector<Phase> preparation_phases(const LaunchPlan& plan) {
  // Paired by position with kPreparationStages, so a stage added or moved there needs the same
  // change here. launch_snapshot and failure_time_ms also pick phases by index.
  const std::int64_t durations[] = {1200, 1400, 1000, download_duration_ms(plan.download_bytes),
                                    800,  800,  1500};
  std::vector<Phase> phases;
  std::int64_t at = 0;
  for (std::size_t i = 0; i < kPreparationStages.size(); ++i) {
    // Each phase starts where the last one ended, leaving no gap: the first four start at 0, 1200,
    // 2600 and 3600.
    phases.push_back({kPreparationStages[i], at, at + durations[i]});
    at += durations[i];
  }
  return phases;
}

std::string megabytes(std::int64_t bytes) {
  char text[32];
  // Counts 1024 * 1024 bytes to the megabyte, so 1572864 bytes give "1.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// Events must be added in time order, because append_logs_until keeps the order of the list and
// does not sort. The offsets therefore stay within the length of their phase.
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
        // Multiplying before dividing keeps the integer result close: a span of 1000 ms gives 250,
        // 500 and 750.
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
  return events;
}

// Fixed lines of the running game, relative to its start; the last one is its exit.
std::vector<LogEvent> fixed_game_events(const LaunchPlan& plan) {
  std::vector<LogEvent> events = {
      {0, coloured(kGreen, "Minecraft process started")},
      {1500, "[Render thread/INFO]: Setting user: " + plan.profile_name},
      {6000, "[Render thread/INFO]: Connecting to " + plan.sector_title},
      {12000, coloured(kYellow, "[Server thread/WARN]: Can't keep up! Is the server overloaded?")},
      {20000, "[Render thread/INFO]: Loaded 1284 advancements"},
  };
  // A shorter run exits before its later lines.
  std::erase_if(
      events, [&](const LogEvent& event) { return event.at > 0 && event.at >= plan.game.run_ms; });
  // Added after the erase, which would otherwise remove it, as its time equals run_ms. With run_ms
  // at 10000, the lines at 0, 1500 and 6000 stay, those at 12000 and 20000 go, and the exit comes
  // at 10000.
  events.push_back({plan.game.run_ms, "Minecraft process finished with exit code 0"});
  return events;
}

// Game time of the `index`-th steady line: the steady lines keep an even pace from the
// game's start. Nullopt without steady lines.
std::optional<std::int64_t> steady_line_time(const GameCourse& game, std::int64_t index) {
  if (game.log_lines_per_second <= 0) return std::nullopt;
  // index + 1 puts the first line one interval after the start. Rounding up gives whole
  // milliseconds: at 3 lines a second the times are 334, 667 and 1000.
  return static_cast<std::int64_t>(
      std::ceil(static_cast<double>(index + 1) * 1000.0 / game.log_lines_per_second));
}

// The game's lines up to game time `until` (relative to its start): the fixed ones and
// the steady ones in time order, the fixed one first at the same moment. Steady lines
// stop before the exit line.
void append_game_logs_until(const LaunchPlan& plan, std::int64_t until,
                            std::vector<std::string>& logs) {
  const std::vector<LogEvent> fixed = fixed_game_events(plan);
  std::size_t next_fixed = 0;
  std::int64_t next_steady = 0;
  // Merges two sequences that are each in time order, taking the earlier due line on each pass. It
  // ends because steady times grow with the index and in time pass `until` or the end of the run.
  for (;;) {
    const std::optional<std::int64_t> steady_at = steady_line_time(plan.game, next_steady);
    const bool steady_due = steady_at && *steady_at <= until && *steady_at < plan.game.run_ms;
    const bool fixed_due = next_fixed < fixed.size() && fixed[next_fixed].at <= until;
    // steady_at is dereferenced only when steady_due holds, which implies that it has a value.
    if (fixed_due && (!steady_due || fixed[next_fixed].at <= *steady_at)) {
      logs.push_back(fixed[next_fixed++].text);
    } else if (steady_due) {
      logs.push_back(steady_game_line(next_steady++));
    } else {
      return;
    }
  }
}

std::int64_t failure_time_ms(const std::vector<Phase>& phases) {
  // Hashing starts at 1200, so the failure falls at 1800, before that stage's "Hashed local files"
  // line at 1900, which a broken launch therefore never shows.
  return phases[1].starts_at + 600;  // the broken manifest shows while hashing
}

void append_logs_until(const std::vector<LogEvent>& events, std::int64_t until,
                       std::vector<std::string>& logs) {
  for (const LogEvent& event : events) {
    if (event.at <= until) logs.push_back(event.text);
  }
}

// Game log lines before the ones the game writes; a few carry a colour.
struct SteadyLineForm {
  const char* colour;  // nullptr: plain
  const char* format;  // takes the tick
};

constexpr SteadyLineForm kSteadyLineForms[] = {
    {nullptr, "[Server thread/INFO]: Saving chunks for level 'overworld' at tick %lld"},
    {nullptr, "[Render thread/INFO]: Rebuilt chunk sections, frame of tick %lld"},
    {nullptr, "[Server thread/INFO]: Villager trades restocked at tick %lld"},
    {kGrey, "[Worker-Main-3/DEBUG]: Loaded region r.0.-1.mca for tick %lld"},
    {nullptr, "[Render thread/INFO]: [CHAT] <Scout> checkpoint reached at tick %lld"},
    {kYellow, "[Server thread/WARN]: Entity minecraft:zombie moved wrongly at tick %lld"},
    {nullptr, "[Server thread/INFO]: Autosave done at tick %lld"},
};

}  // namespace

const std::vector<std::string> kPreparationStages = {
    "assetVerify", "hashing", "diff", "download", "deleteExtra", "done.part", "launching"};

// The fixed stages add up to 6700 ms, so that is the answer for an empty download; otherwise the
// download time comes on top.
std::int64_t time_until_running_ms(const LaunchPlan& plan) {
  return preparation_phases(plan).back().ends_at;
}

std::string steady_game_line(std::int64_t index) {
  constexpr std::int64_t kForms = std::size(kSteadyLineForms);
  // The forms repeat in turn, so the index must not be negative. With seven forms, index 8 takes
  // the second one and gives tick 156.
  const SteadyLineForm& form = kSteadyLineForms[index % kForms];
  // 20 ticks a second, a line every few ticks: distinct and rising with the index.
  const long long tick = 100 + index * 7;
  char text[160];
  std::snprintf(text, sizeof text, form.format, tick);
  return form.colour ? coloured(form.colour, text) : std::string(text);
}

// Rebuilds the whole state from its arguments and keeps nothing between calls, so equal inputs
// give equal snapshots. A termination time takes the place of the elapsed time, which freezes the
// course at that moment.
LaunchSnapshot launch_snapshot(const LaunchPlan& plan, std::int64_t elapsed_ms,
                               std::optional<std::int64_t> terminated_at_ms) {
  const std::vector<Phase> phases = preparation_phases(plan);
  std::vector<LogEvent> events = log_events(plan, phases);
  const std::int64_t at = terminated_at_ms ? *terminated_at_ms : elapsed_ms;
  LaunchSnapshot snap;

  // Tested before anything else, since a failed launch has no later stages. A launch terminated
  // before the failure time never reaches it and ends as stopped, not as failed.
  if (plan.failure && at >= failure_time_ms(phases)) {
    const std::int64_t failed_at = failure_time_ms(phases);
    // Stops one millisecond early so that the failure line is the last one, even if an event fell
    // on the same moment.
    append_logs_until(events, failed_at - 1, snap.logs);
    snap.logs.push_back("Launch failed: " + *plan.failure);
    snap.status = "error";
    snap.stage = "error";
    snap.error = *plan.failure;
    snap.message = "Launch failed";
    return snap;
  }

  append_logs_until(events, at, snap.logs);
  const std::int64_t running = phases.back().ends_at;
  // Includes the moment the last phase ends, so the game's first line appears together with the
  // "running" status.
  if (at >= running) append_game_logs_until(plan, at - running, snap.logs);
  // Stays null once the preparation is over; the branches below take that to mean the game is
  // running or has ended.
  const Phase* current = nullptr;
  for (const Phase& phase : phases) {
    if (at >= phase.starts_at && at < phase.ends_at) current = &phase;
  }
  const Phase& diff = phases[2];
  const Phase& download = phases[3];
  // The same 100 ms lead as the "Total download" log line, so the number and the line appear
  // together.
  if (at >= diff.ends_at - 100) snap.total_download = plan.download_bytes;
  // Testing the end first also handles an empty download, whose start and end coincide: the
  // division below is reached only when the phase has a length.
  if (at >= download.ends_at) {
    snap.current_download = plan.download_bytes;
  } else if (at > download.starts_at) {
    const double share = static_cast<double>(at - download.starts_at) /
                         static_cast<double>(download.ends_at - download.starts_at);
    snap.current_download =
        static_cast<std::int64_t>(share * static_cast<double>(plan.download_bytes));
  }

  if (current) {
    snap.status = "preparing";
    snap.stage = current->stage;
    snap.can_terminate = true;
    if (current->stage == "download") {
      // a believable wobble of a few Mbit/s around the nominal speed, one decimal
      const double wobble = 4.0 * std::sin(static_cast<double>(at) / 700.0);
      // Scaling by ten around the rounding leaves one decimal: 41.26 becomes 412.6, then 413, then
      // 41.3.
      snap.speed_mbps = std::round((kNominalSpeedMbps + wobble) * 10.0) / 10.0;
      snap.message = "Downloading " + megabytes(snap.current_download) + " of " +
                     megabytes(plan.download_bytes);
    } else {
      snap.message = "Preparing: " + current->stage;
    }
  } else if (at < running + plan.game.run_ms) {
    snap.status = "running";
    snap.stage = "running";
    snap.can_terminate = true;
    snap.message = "Game running";
  } else {
    snap.status = "finished";
    snap.stage = "finished";
    snap.message = "Game finished";
  }

  // Runs after the normal evaluation because it needs to know what was interrupted. If the course
  // had already ended at that moment, can_terminate is false and the ordinary finish stands.
  if (terminated_at_ms && snap.can_terminate) {
    const bool game_started = snap.status == "running";
    snap.logs.push_back("Terminate requested");
    snap.logs.push_back(game_started ? "Minecraft process finished with exit code 143"
                                     : "Launch cancelled before the game started");
    snap.status = "finished";
    snap.stage = "finished";
    snap.can_terminate = false;
    // Only the speed is cleared; the downloaded and total amounts keep the values they had at the
    // stop.
    snap.speed_mbps = 0;
    snap.message = "Stopped on request";
  }
  return snap;
}

}  // namespace tarnwick::devservice
