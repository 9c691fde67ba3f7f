// The application origin's answers: lookup, decoding cache and headers.
#include "host_logic/app_files.h"

#include <map>
#include <string>

#include "app_config.h"
#include "host_logic/file_lookup.h"
#include "host_logic/origin.h"

namespace tarnwick {

std::optional<ServedFile> load_app_file(AssetTable assets, std::string_view request_path) {
  static std::map<const EmbeddedAsset*, std::string> decoded;  // UI thread only
  const EmbeddedAsset* asset = find_asset(assets, request_path);
  if (asset == nullptr) return std::nullopt;
  auto found = decoded.find(asset);
  if (found == decoded.end()) {
    auto bytes = decompress_asset(*asset);
    if (!bytes) return std::nullopt;
    found = decoded.emplace(asset, std::move(*bytes)).first;
  }
  return ServedFile{found->second, asset->content_type};
}

std::optional<ServedFile> answer_app_request(AssetTable assets, std::string_view uri) {
  if (origin_of(uri) != app_config::kAppOrigin) return std::nullopt;
  return load_app_file(assets, path_of(uri));
}

std::array<HeaderLine, 2> app_file_headers(const ServedFile& file) {
  return {HeaderLine{"Content-Type", file.content_type},
          HeaderLine{"Content-Security-Policy", app_config::kContentSecurityPolicy}};
}

}  // namespace tarnwick
