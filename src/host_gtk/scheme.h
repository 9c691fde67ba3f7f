// The application origin vantr://localhost, answered from the embedded UI files.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "host_logic/embedded_asset.h"

namespace tarnwick {

// Registers the `vantr` scheme on `context` as secure (local storage and Web Crypto work)
// and CORS-enabled, answering from `assets`. `assets` must outlive the context.
void register_app_scheme(WebKitWebContext* context, AssetTable assets);

struct LoadedAsset {
  GBytes* bytes;             // owned by the cache; never freed
  const char* content_type;  // owned by the cache
};

// The decompressed file the lookup finds for `request_path`, or nullopt when there is none
// or it does not decompress. Decompressed files are kept for the life of the process.
// UI thread only.
std::optional<LoadedAsset> load_asset(AssetTable assets, const char* request_path);

}  // namespace tarnwick
