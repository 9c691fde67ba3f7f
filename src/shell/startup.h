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

}  // namespace tarnwick
