// LoginApiState construction and address joining; see state.h.
#include "login_api/state.h"

namespace tarnwick {

// Builds the shared state and joins its base address with request paths. Both make_login_api_state
// overloads end in the one taking options, which creates the client first and returns an error
// before any state exists if that fails. Trailing slashes are stripped once, at construction, and
// url relies on that to avoid a double slash.
LoginApiState::LoginApiState(std::string base_url, std::unique_ptr<HttpClient> client)
    : base_url_(strip_trailing_slashes(std::move(base_url))), client_(std::move(client)) {}

std::string LoginApiState::url(std::string_view path) const {
  std::string joined = base_url_;
  // The empty test must come first, as front() on an empty view is undefined; an empty path yields
  // the base address plus "/".
  if (path.empty() || path.front() != '/') joined += '/';
  joined += path;
  return joined;
}

std::string strip_trailing_slashes(std::string base_url) {
  while (!base_url.empty() && base_url.back() == '/') base_url.pop_back();
  return base_url;
}

Result<std::unique_ptr<LoginApiState>> make_login_api_state(std::string base_url,
                                                            std::uint64_t timeout_ms) {
  HttpClientOptions options;
  options.timeout_ms = timeout_ms;
  return make_login_api_state(std::move(base_url), options);
}

Result<std::unique_ptr<LoginApiState>> make_login_api_state(std::string base_url,
                                                            HttpClientOptions options) {
  auto client = HttpClient::create(options);
  if (!client) return Error{std::string(kBuildClientFailed) + client.error()};
  return std::make_unique<LoginApiState>(std::move(base_url), std::move(*client));
}

}  // namespace tarnwick
