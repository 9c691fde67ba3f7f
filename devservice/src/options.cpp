// Option parsing: a small table of value options, strict number reading.
#include "options.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace tarnwick::devservice {

// Turns the argument list into an Options record, or into an error text at the first argument it
// cannot accept. parse_options splits each argument into a name and a value, finds the name in the
// table held by value_options, and lets that entry's setter check the text and store it. Numeric
// setters go through two strict readers that accept a text only when the whole of it is a number
// in range. The two default-path functions stand apart from parsing and work out where files live
// when no option names a place.
const char* const kUsage =
    "usage: tarnwick-devservice [--host ADDR] [--port N] [--world FILE] [--state-dir DIR]\n"
    "                           [--time-scale X] [--game-run-seconds N] [--game-log-rate R]\n"
    "  --host ADDR       address to listen on (default 127.0.0.1)\n"
    "  --port N          port to listen on, 0 for any free port (default 8080)\n"
    "  --world FILE      seed file with sign-in methods, users and sectors\n"
    "                    (default: the world.json shipped with the program)\n"
    "  --state-dir DIR   where the session and settings are kept\n"
    "                    (default: $XDG_STATE_HOME/tarnwick-devservice)\n"
    "  --time-scale X    launch clock speed, X > 0 (default 1; 50 runs a launch in a second)\n"
    "  --game-run-seconds N\n"
    "                    how long a launched game runs before it exits, N > 0 (default 30)\n"
    "  --game-log-rate R lines a second the running game adds to the launch log besides its\n"
    "                    fixed ones, R >= 0 (default 0)\n";

namespace {

std::optional<int> parse_port(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Checking `end` as well as `ec` rejects trailing text: from_chars reads "80x" as 80 and stops
  // at the x. Empty text fails through `ec`.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) {
    return std::nullopt;
  }
  return value;
}

// A finite number, above 0 or (with `zero_allowed`) at least 0.
std::optional<double> parse_amount(const std::string& text, bool zero_allowed = false) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", so finiteness needs its own test; a NaN would pass
  // both comparisons with 0.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0 ||
      (value == 0 && !zero_allowed)) {
    return std::nullopt;
  }
  return value;
}

// Stores one option value; returns an error text or nothing.
using Setter = std::function<std::optional<std::string>(Options&, const std::string&)>;

const std::vector<std::pair<std::string, Setter>>& value_options() {
  // Built on the first call and kept for the life of the program, so parse_options can hold a
  // pointer to a setter in it.
  static const std::vector<std::pair<std::string, Setter>> table = {
      {"--host",
       [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "--host needs a non-empty address";
         o.host = v;
         return std::nullopt;
       }},
      {"--port",
       [](Options& o, const std::string& v) -> std::optional<std::string> {
         const auto port = parse_port(v);
         if (!port) return "--port needs a number from 0 to 65535, got '" + v + "'";
         o.port = *port;
         return std::nullopt;
       }},
      {"--world",
       [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "--world needs a file name";
         o.world_file = v;
         return std::nullopt;
       }},
      {"--state-dir",
       [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "--state-dir needs a directory name";
         o.state_dir = v;
         return std::nullopt;
       }},
      {"--time-scale",
       [](Options& o, const std::string& v) -> std::optional<std::string> {
         const auto scale = parse_amount(v);
         if (!scale) return "--time-scale needs a number above 0, got '" + v + "'";
         o.time_scale = *scale;
         return std::nullopt;
       }},
      {"--game-run-seconds",
       [](Options& o, const std::string& v) -> std::optional<std::string> {
         const auto seconds = parse_amount(v);
         // a day at most, so the milliseconds stay far from overflow
         if (!seconds || *seconds > 86'400) {
           return "--game-run-seconds needs a number above 0 and up to 86400, got '" + v + "'";
         }
         o.game_run_seconds = *seconds;
         return std::nullopt;
       }},
      {"--game-log-rate",
       [](Options& o, const std::string& v) -> std::optional<std::string> {
         // Zero is a real setting here, meaning no steady lines, while the other two amounts must
         // be above 0.
         const auto rate = parse_amount(v, /*zero_allowed=*/true);
         if (!rate || *rate > 10'000) {
           return "--game-log-rate needs a number from 0 to 10000, got '" + v + "'";
         }
         o.game_log_rate = *rate;
         return std::nullopt;
       }},
  };
  return table;
}

}  // namespace

// Starts from the defaults in Options and overwrites them from left to right, so the last of a
// repeated option wins. Asking for help does not end the parse: a bad argument after `--help`
// still gives an error.
Result<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.show_help = true;
      continue;
    }
    // Only the first '=' separates, so `--world=a=b.json` gives the name `--world` and the value
    // `a=b.json`. Without any '=', substr takes the whole argument as the name.
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const Setter* setter = nullptr;
    for (const auto& [option, set] : value_options()) {
      if (option == name) setter = &set;
    }
    if (!setter) return Error{"unknown option '" + arg + "'"};
    std::string value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The increment consumes the next argument, so the loop won't read it as an option. It is
      // taken whatever it looks like: `--port -1` reaches the port setter and gets its range
      // message.
      value = args[++i];
    } else {
      return Error{name + " needs a value"};
    }
    if (auto error = (*setter)(options, value)) return Error{*error};
  }
  return options;
}

std::optional<std::filesystem::path> default_state_dir(const char* xdg_state_home,
                                                       const char* home) {
  // An empty or relative XDG value is to be ignored, as the base-directory rules say.
  if (xdg_state_home && xdg_state_home[0] == '/') {
    return std::filesystem::path(xdg_state_home) / "tarnwick-devservice";
  }
  // Reached also when the XDG value is set but unusable, so a relative path there falls back to
  // the home directory.
  if (home && home[0] != '\0') {
    return std::filesystem::path(home) / ".local" / "state" / "tarnwick-devservice";
  }
  return std::nullopt;
}

std::filesystem::path default_world_file(const std::filesystem::path& executable) {
  // Going up twice drops the binary's name and its directory: `/usr/bin/tarnwick-devservice` leads
  // to `/usr/share/tarnwick-devservice/world.json`.
  std::filesystem::path installed =
      executable.parent_path().parent_path() / "share" / "tarnwick-devservice" / "world.json";
  std::error_code ec;
  // The overload with an error code keeps a missing or unreadable path from throwing; it then
  // counts as not installed, and the source directory set at build time is used.
  if (std::filesystem::is_regular_file(installed, ec)) return installed;
  return std::filesystem::path(TARNWICK_DEVSERVICE_SOURCE_DATA_DIR) / "world.json";
}

}  // namespace tarnwick::devservice
