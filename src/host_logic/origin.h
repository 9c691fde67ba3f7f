// Origins of page addresses, and which of them is the application's own.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// "scheme://host[:port]" of an address with an authority, scheme and host lower-cased and
// any user information dropped; "null" for an address without one (about:, data:, ...).
std::string origin_of(std::string_view uri);

// The path of an address with an authority: from the first "/" after it up to the query or
// fragment, still percent-encoded; "/" when it has none, "" for an address without an
// authority.
std::string_view path_of(std::string_view uri);

// True when `uri` belongs to the application origin, or to the development server when
// `dev_server_is_app` (development builds only).
bool is_app_uri(std::string_view uri, bool dev_server_is_app);

}  // namespace tarnwick
