// Command-line options of tarnwick-devservice and where its files live by default.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace tarnwick::devservice {

struct Options {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port (the chosen one is printed at start)
  std::optional<std::filesystem::path> world_file;
  std::optional<std::filesystem::path> state_dir;
  double time_scale = 1.0;
  double game_run_seconds = 30;
  double game_log_rate = 0;  // steady game log lines a second of service time
  bool show_help = false;
};

extern const char* const kUsage;

// Parses the arguments after the program name. Accepts "--name value" and "--name=value".
// Fails with a text naming the offending option.
Result<Options> parse_options(const std::vector<std::string>& args);

// $XDG_STATE_HOME/tarnwick-devservice, else $HOME/.local/state/tarnwick-devservice;
// nullopt when neither variable is set. Takes the two values so it stays pure.
std::optional<std::filesystem::path> default_state_dir(const char* xdg_state_home,
                                                       const char* home);

// The seed shipped with the program: beside an installed binary
// (<prefix>/share/tarnwick-devservice/world.json), else the source tree's copy.
std::filesystem::path default_world_file(const std::filesystem::path& executable);

}  // namespace tarnwick::devservice
