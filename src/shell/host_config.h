// What the entry point hands to the window host, and what it gets back, on every platform.
#pragma once

#include <optional>
#include <string>

#include "host_logic/embedded_asset.h"

namespace tarnwick {

struct HostConfig {
  AssetTable assets;
  bool dev_server_is_app = false;  // load the page from the development server
};

// Called with the description when the window or its web view cannot be set up; must not
// return.
using SetupFailure = void (*)(const std::string& description);

// How the application ended: the exit status, or the message of a fatal stop that the
// caller prints before ending the process abnormally.
struct Ending {
  int status = 0;
  std::optional<std::string> fatal_message;
};

}  // namespace tarnwick
