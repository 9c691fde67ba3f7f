// LoginApiState: the one object every service command and the exit work share. It holds
// the service's base address, the shared HTTP client and the two session flags. The base
// address and the client never change after construction; each flag has its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/flag_cell.h"
#include "core/result.h"
#include "login_api/launch_log.h"
#include "runtime/http_client.h"

namespace tarnwick {

inline constexpr std::string_view kBuildClientFailed = "failed to build rest client: ";

class LoginApiState {
 public:
  LoginApiState(std::string base_url, std::unique_ptr<HttpClient> client);

  // The base address without trailing "/".
  const std::string& base_url() const { return base_url_; }

  // `base_url` followed by `path`, with one "/" put between them when `path` does not
  // start with one. Pure, no validation.
  std::string url(std::string_view path) const;

  HttpClient& client() { return *client_; }

  // The sign-in method chosen last; absent at start.
  FlagCell<std::optional<std::string>>& selected_method() { return selected_method_; }
  // Whether the user asked to stay signed in; false at start.
  FlagCell<bool>& remember_session() { return remember_session_; }

  // What the page last received of the launch log.
  LaunchLogRelay& launch_log() { return launch_log_; }

 private:
  const std::string base_url_;
  // Before the client, so it outlives the client's last completion.
  LaunchLogRelay launch_log_;
  const std::unique_ptr<HttpClient> client_;
  FlagCell<std::optional<std::string>> selected_method_{std::nullopt};
  FlagCell<bool> remember_session_{false};
};

// `base_url` without any trailing "/" ("///" becomes empty).
std::string strip_trailing_slashes(std::string base_url);

// Builds the state (the constructor is spelled `new` elsewhere, a keyword here). Returns it,
// or "failed to build rest client: " + description. Trailing "/" characters of `base_url`
// are removed; nothing else is checked. Every time-out is accepted, 0 included.
Result<std::unique_ptr<LoginApiState>> make_login_api_state(std::string base_url,
                                                            std::uint64_t timeout_ms);

// As above with every client option given (tests use a small body limit).
Result<std::unique_ptr<LoginApiState>> make_login_api_state(std::string base_url,
                                                            HttpClientOptions options);

}  // namespace tarnwick
