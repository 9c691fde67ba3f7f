// LoginApiState: the one object every bridge command and the exit work share. It holds
// the service's base address, the shared HTTP client and the two session flags.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {

// Contract only; the implementation lives in state.cpp.
class LoginApiState;

// Builds the state. Returns it, or "failed to build rest client: " + description.
// Trailing "/" characters of `base_url` are removed; nothing else is checked.
std::variant<std::unique_ptr<LoginApiState>, std::string> make_login_api_state(
    std::string base_url, std::uint64_t timeout_ms);

}  // namespace tarnwick
