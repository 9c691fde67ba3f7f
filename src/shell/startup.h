// Texts of the fatal start-up stops, shared by every entry point.
#pragma once

#include <string>
#include <string_view>

#include "core/json_text.h"

namespace tarnwick {

// The message printed when the state cannot be built: the error text in quotes.
inline std::string state_failure_message(std::string_view error) {
  return "failed to initialize login api state: " + quote_json(error);
}

// The message printed when the window toolkit cannot start: the error text as it is.
inline std::string toolkit_failure_message(std::string_view error) {
  return "error while running vantr application: " + std::string(error);
}

// The message printed when the window cannot be set up: the reason as it is.
inline std::string setup_failure_message(std::string_view why) {
  return "Failed to setup app: " + std::string(why);
}

}  // namespace tarnwick
