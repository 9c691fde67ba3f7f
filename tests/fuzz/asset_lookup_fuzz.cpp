// A request path from the web view, looked up in a table shaped like the page's build
// output. Properties: every path gets an answer from the table (the page shell when it
// names no file); a path that decodes to a file's name gets that file; percent-decoding
// never grows the text and undoes the path-parameter encoding exactly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "host_logic/file_lookup.h"
#include "login_api/rest_api.h"

namespace {

using tarnwick::EmbeddedAsset;

constexpr std::array<EmbeddedAsset, 8> kTable{{
    {"index.html", "text/html", nullptr, 0, 0},
    {"assets/index-abc123.js", "text/javascript", nullptr, 0, 0},
    {"assets/index-abc123.css", "text/css", nullptr, 0, 0},
    {"changeTheme.gif", "image/gif", nullptr, 0, 0},
    {"icon.png", "image/png", nullptr, 0, 0},
    {"docs/index.html", "text/html", nullptr, 0, 0},
    {"about.html", "text/html", nullptr, 0, 0},
    {"name with space.txt", "text/plain", nullptr, 0, 0},
}};

bool in_table(const EmbeddedAsset* asset) {
  return asset >= kTable.data() && asset < kTable.data() + kTable.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);

  const EmbeddedAsset* found = tarnwick::find_asset(kTable, path);
  FUZZ_CHECK(found != nullptr && in_table(found));

  const std::string key = tarnwick::asset_key_for_path(path);
  // "//" and the like leave an empty key; it names no file, so the shell answers.
  // The first of key, key.html, key/index.html that exists wins; the shell otherwise.
  const EmbeddedAsset* expected = &kTable[0];
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    bool hit = false;
    for (const EmbeddedAsset& asset : kTable) {
      if (asset.path == candidate) {
        expected = &asset;
        hit = true;
        break;
      }
    }
    if (hit) break;
  }
  FUZZ_CHECK(found == expected);

  const std::string decoded = tarnwick::percent_decode(path);
  FUZZ_CHECK(decoded.size() <= path.size());
  if (path.find('%') == std::string_view::npos) FUZZ_CHECK(decoded == path);
  FUZZ_CHECK(tarnwick::percent_decode(tarnwick::percent_encode_segment(path)) == path);
  return 0;
}
