// What the application origin answers, on every platform: the file a request names (the
// lookup of file_lookup.h), decoded once and kept, its content type and the headers it is
// served with. The hosts only hand the answer to their web view.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "host_logic/embedded_asset.h"

namespace tarnwick {

struct ServedFile {
  std::string_view bytes;         // the decoded file, kept for the life of the process
  std::string_view content_type;  // the table's type
};

// The file the lookup finds for `request_path` (the path part of the address), or nullopt
// when there is none or it does not decompress. UI thread only: the decoded files are kept
// in one unlocked cache.
std::optional<ServedFile> load_app_file(AssetTable assets, std::string_view request_path);

// The answer for a whole address: only the application origin's own host has files (another
// host name of the same scheme, or another origin, has none), and every path of it that
// names no file gets the page shell. UI thread only.
std::optional<ServedFile> answer_app_request(AssetTable assets, std::string_view uri);

struct HeaderLine {
  std::string_view name;
  std::string_view value;
};

// The headers of every served file: its type (so the page's own fetch() sees it) and the
// content policy of app_config.h.
std::array<HeaderLine, 2> app_file_headers(const ServedFile& file);

}  // namespace tarnwick
