// Launch state answers of a given log length, as the service sends them while a launch
// runs: the fixed members and a `logs` list in which stage, size and plain lines mix.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick::bench {

// Compact JSON text of a launch state with `log_lines` entries in `logs`.
std::string launch_state_text(std::size_t log_lines);

}  // namespace tarnwick::bench
