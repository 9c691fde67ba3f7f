// Content types by signature and extension.
#include "host_logic/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tarnwick {

namespace {

// Matches when the file holds `prefix` starting at byte `offset`.
struct Signature {
  std::string_view prefix;
  std::size_t offset;
  std::string_view content_type;
};

// WebP is "RIFF" <size> "WEBP"; the "WEBP" at offset 8 alone identifies it.
constexpr std::array<Signature, 5> kImageSignatures{{
    {"\x89PNG\r\n\x1a\n", 0, "image/png"},
    {"GIF87a", 0, "image/gif"},
    {"GIF89a", 0, "image/gif"},
    {"\xff\xd8\xff", 0, "image/jpeg"},
    {"WEBP", 8, "image/webp"},
}};

// `extension` is in lower case and without the dot, the form lowercase_extension() returns.
struct Extension {
  std::string_view extension;
  std::string_view content_type;
};

// The array size has to equal the number of rows. A spare element would have an empty extension,
// which matches files that have none and would give them an empty type.
constexpr std::array<Extension, 19> kExtensions{{
    {"html", "text/html"},       {"htm", "text/html"},     {"js", "text/javascript"},
    {"mjs", "text/javascript"},  {"css", "text/css"},      {"json", "application/json"},
    {"map", "application/json"}, {"svg", "image/svg+xml"}, {"png", "image/png"},
    {"gif", "image/gif"},        {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"},
    {"webp", "image/webp"},      {"ico", "image/x-icon"},  {"woff", "font/woff"},
    {"woff2", "font/woff2"},     {"ttf", "font/ttf"},      {"wasm", "application/wasm"},
    {"txt", "text/plain"},
}};

std::string lowercase_extension(std::string_view path) {
  // The directories are cut off first, so a dot in "v1.2/readme" is not taken for the start of an
  // extension.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  // std::tolower is undefined for negative values, hence the unsigned char parameter.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

// Signatures are tried before the name, so PNG data stored as "logo.jpg" is served as image/png.
std::string_view content_type_for(std::string_view path, std::string_view bytes) {
  for (const Signature& signature : kImageSignatures) {
    // The size test must come first: substr() throws when the offset lies past the end, as it
    // would for a five-byte file and the signature at offset 8.
    if (bytes.size() >= signature.offset + signature.prefix.size() &&
        bytes.substr(signature.offset, signature.prefix.size()) == signature.prefix) {
      return signature.content_type;
    }
  }
  const std::string extension = lowercase_extension(path);
  for (const Extension& known : kExtensions) {
    if (known.extension == extension) return known.content_type;
  }
  return "application/octet-stream";
}

}  // namespace tarnwick
