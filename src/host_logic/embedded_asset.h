// The table of UI files compiled into the executable. Each entry holds the file's bytes
// compressed with Brotli; the build-time tool tools/embed_assets generates the table.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick {

struct EmbeddedAsset {
  std::string_view path;  // relative to the UI build output, "/"-separated, no leading "/"
  std::string_view content_type;
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // size of the file itself
};

using AssetTable = std::span<const EmbeddedAsset>;

// The page's files as built into this executable (generated; empty without a UI build).
AssetTable embedded_ui_assets();

// The file's own bytes, or nullopt when the stored data does not decompress to `size`
// bytes.
std::optional<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace tarnwick
