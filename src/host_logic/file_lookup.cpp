// File lookup for the application origin.
#include "host_logic/file_lookup.h"

#include <optional>

namespace tarnwick {

namespace {

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

const EmbeddedAsset* find_exact(AssetTable table, std::string_view key) {
  // The first row with the key wins. The result points into the table's own storage.
  for (const EmbeddedAsset& asset : table) {
    if (asset.path == key) return &asset;
  }
  return nullptr;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text, so a final "%2" stays. Decoding is a single pass:
    // "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      auto high = hex_value(text[i + 1]);
      auto low = hex_value(text[i + 2]);
      if (high && low) {
        out.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string asset_key_for_path(std::string_view request_path) {
  // Done before decoding, so only a literal slash is removed, not an escaped one. "/" becomes
  // empty here and then "index.html"; "/docs/" becomes "docs".
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string key = percent_decode(request_path);
  if (key.empty()) return "index.html";
  if (key.front() == '/') key.erase(0, 1);
  return key;
}

const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path) {
  const std::string key = asset_key_for_path(request_path);
  // For "/settings" this tries "settings", "settings.html" and "settings/index.html", in that
  // order.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if (const EmbeddedAsset* asset = find_exact(table, candidate)) return asset;
  }
  return find_exact(table, "index.html");
}

}  // namespace tarnwick
