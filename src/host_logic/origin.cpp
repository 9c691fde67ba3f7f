// Origin comparison for the navigation lock and the access policy.
#include "host_logic/origin.h"

#include <algorithm>
#include <cctype>

#include "app_config.h"

namespace tarnwick {

namespace {

// The cast matters: std::isalnum is undefined for negative values other than EOF.
bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

std::string lowercase(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string origin_of(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(uri[0])) ||
      !std::all_of(uri.begin(), uri.begin() + colon, is_scheme_char)) {
    return "null";
  }
  std::string_view rest = uri.substr(colon + 1);
  if (!rest.starts_with("//")) return "null";
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) return "null";
  return lowercase(uri.substr(0, colon)) + "://" + lowercase(authority);
}

std::string_view path_of(std::string_view uri) {
  if (origin_of(uri) == "null") return {};
  // A scheme holds no "/", so once origin_of has accepted the address the first "//" is the one
  // before the authority.
  std::string_view rest = uri.substr(uri.find("//") + 2);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  return slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
}

bool is_app_uri(std::string_view uri, bool dev_server_is_app) {
  const std::string origin = origin_of(uri);
  return origin == app_config::kAppOrigin ||
         (dev_server_is_app && origin == app_config::kDevServerOrigin);
}

}  // namespace tarnwick
