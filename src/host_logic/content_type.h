// The content type an embedded file is served with.
#pragma once

#include <string_view>

namespace tarnwick {

// Images by their content (PNG, GIF, JPEG, WebP signatures), everything else by the file
// name's extension, case-insensitively. Scripts are "text/javascript": the web view runs a
// module script only under a script type. Unknown files are "application/octet-stream".
std::string_view content_type_for(std::string_view path, std::string_view bytes);

}  // namespace tarnwick
