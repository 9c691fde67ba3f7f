// Which embedded file answers a request to the application origin. Every path that names
// no file receives the page shell, so the page's own routes survive a reload.
#pragma once

#include <string>
#include <string_view>

#include "host_logic/embedded_asset.h"

namespace tarnwick {

// Decodes %XX escapes (either case of hex digit); a "%" not followed by two hex digits
// stays as it is.
std::string percent_decode(std::string_view text);

// The table key a request path names: one trailing "/" removed, escapes decoded, the empty
// path as "index.html", otherwise without its leading "/".
std::string asset_key_for_path(std::string_view request_path);

// The file for `request_path`: the key itself, key + ".html", key + "/index.html", then
// "index.html". Returns nullptr only when none of these exists (a table without a shell).
const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path);

}  // namespace tarnwick
