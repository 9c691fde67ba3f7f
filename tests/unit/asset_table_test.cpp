// The file lookup and content types, against a table that the real embed_assets tool
// generated from tests/unit/fixture_site at build time.
#include <gtest/gtest.h>

#include <string>

#include "app_config.h"
#include "host_logic/app_files.h"
#include "host_logic/content_type.h"
#include "host_logic/embedded_asset.h"
#include "host_logic/file_lookup.h"

namespace tarnwick {
// Declared outside the unnamed namespace below because the definition sits in another translation
// unit; inside it the name would get internal linkage and the generated function would not be
// found by the linker.
AssetTable fixture_assets();  // generated
}

namespace tarnwick {
namespace {

struct LookupCase {
  // GoogleTest appends this to the test's name, so it must be unique within the list and hold only
  // letters, digits and underscores: "Root" runs as Paths/FileLookup.ServesTheExpectedFile/Root.
  const char* name;  // the case's name in the test list
  const char* request_path;
  const char* served_file;
};

// Adds nothing to the base class but the parameter type. The plain FileLookup tests further down
// do not use it, and its own cases are registered under the prefix "Paths/", so the two groups
// remain separate suites.
class FileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(FileLookup, ServesTheExpectedFile) {
  const EmbeddedAsset* asset = find_asset(fixture_assets(), GetParam().request_path);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->path, GetParam().served_file);
}

// The rows pin which file wins. An exact name is served as it is, "/about" gains ".html", "/docs"
// gains "/index.html", and a path that matches nothing gets the shell, index.html, instead of a
// null pointer. "/icon.png//" shows how these meet: one slash is taken off, "icon.png/" names no
// file, so the shell is served.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileLookup,
    testing::Values(LookupCase{"Empty", "", "index.html"}, LookupCase{"Root", "/", "index.html"},
                    LookupCase{"Shell", "/index.html", "index.html"},
                    LookupCase{"PageRoute", "/login", "index.html"},  // a route gets the shell
                    LookupCase{"File", "/icon.png", "icon.png"},
                    LookupCase{"FileWithSlash", "/icon.png/", "icon.png"},
                    LookupCase{"HashedAsset", "/assets/index-abc123.js", "assets/index-abc123.js"},
                    LookupCase{"PageWithoutHtml", "/about", "about.html"},
                    LookupCase{"PageWithoutHtmlWithSlash", "/about/", "about.html"},
                    LookupCase{"FolderIndex", "/docs", "docs/index.html"},
                    LookupCase{"FolderIndexWithSlash", "/docs/", "docs/index.html"},
                    LookupCase{"EscapedSpaces", "/name%20with%20space.txt", "name with space.txt"},
                    LookupCase{"EscapedCyrillic", "/%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0.txt",
                               "заметка.txt"},
                    LookupCase{"EscapedLetter", "/%69con.png", "icon.png"},  // any character
                    LookupCase{"TwoSlashes", "/icon.png//", "index.html"},   // only one "/" goes
                    LookupCase{"FolderWithoutIndex", "/assets/", "index.html"},
                    LookupCase{"Missing", "/missing.js", "index.html"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// Whole addresses, as the web view hands them to the host: only the platform's own origin
// has files, and the path is read without its query or fragment.
TEST(AppRequest, OnlyThePlatformsOriginIsAnswered) {
  // The origin has no slash at its end, so each row adds its own; the bare origin as the first row
  // covers an address with an empty path.
  const std::string app(app_config::kAppOrigin);
  // Takes the origin that this build does not use, so the same row expects a refusal on either
  // platform.
  const std::string other_platform(app_config::kAppOrigin == app_config::kLinuxAppOrigin
                                       ? app_config::kWindowsAppOrigin
                                       : app_config::kLinuxAppOrigin);
  struct {
    std::string uri;
    const char* served_file;  // nullptr: no answer
  } const cases[] = {
      {app, "index.html"},
      {app + "/", "index.html"},
      {app + "/index.html", "index.html"},
      {app + "/icon.png?v=2#top", "icon.png"},
      {app + "/assets/index-abc123.js", "assets/index-abc123.js"},
      {app + "/login", "index.html"},
      {app + "/%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0.txt", "заметка.txt"},
      {other_platform + "/icon.png", nullptr},
      {"http://vantr.localhost.evil.example/icon.png", nullptr},
      {"https://vantr.localhost/icon.png", nullptr},
      {"vantr://other/icon.png", nullptr},
      {"http://127.0.0.1:1420/icon.png", nullptr},
      {"about:blank", nullptr},
  };
  for (const auto& row : cases) {
    const auto file = answer_app_request(fixture_assets(), row.uri);
    if (row.served_file == nullptr) {
      EXPECT_FALSE(file.has_value()) << row.uri;
      continue;
    }
    ASSERT_TRUE(file.has_value()) << row.uri;
    // The expected bytes and type come from the table itself, so the rows need only name a file.
    // The names are written unescaped, and as they hold no percent sign, decoding leaves them
    // unchanged.
    const EmbeddedAsset* asset = find_asset(fixture_assets(), std::string("/") + row.served_file);
    ASSERT_NE(asset, nullptr);
    // The table keeps its data compressed while an answer carries the plain bytes, so the entry is
    // decompressed before comparing.
    EXPECT_EQ(file->bytes, decompress_asset(*asset).value()) << row.uri;
    EXPECT_EQ(file->content_type, asset->content_type) << row.uri;
  }
}

TEST(AppRequest, EveryFileCarriesItsTypeAndTheContentPolicy) {
  const auto file =
      answer_app_request(fixture_assets(), std::string(app_config::kAppOrigin) + "/icon.png");
  ASSERT_TRUE(file.has_value());
  // The checks below go by position: the content type comes first and the policy second, so
  // reordering the headers fails here even if both are still present.
  const auto headers = app_file_headers(*file);
  EXPECT_EQ(headers[0].name, "Content-Type");
  EXPECT_EQ(headers[0].value, "image/png");
  EXPECT_EQ(headers[1].name, "Content-Security-Policy");
  EXPECT_EQ(headers[1].value, app_config::kContentSecurityPolicy);
}

TEST(FileLookup, KeyRemovesOneTrailingSlashBeforeDecoding) {
  // An escaped "/" is decoded after the trailing "/" was removed, so it stays.
  EXPECT_EQ(asset_key_for_path("/docs%2F"), "docs/");
  EXPECT_EQ(asset_key_for_path("/docs/"), "docs");
  // The leading slash is dropped after decoding: "%2F" becomes "/" and then an empty key, just as
  // "/docs%2F" becomes "/docs/" and then "docs/".
  EXPECT_EQ(asset_key_for_path("%2F"), "");
}

TEST(FileLookup, PercentDecodingKeepsBrokenEscapes) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  EXPECT_EQ(percent_decode("%e2%82%ac"), "\xe2\x82\xac");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%2"), "%2");
  // A broken escape is copied through and decoding carries on behind it: "%zz" stays, then "%41"
  // becomes "A".
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
}

TEST(FileLookup, TableWithoutShellFindsOnlyExistingFiles) {
  const EmbeddedAsset* icon = find_asset(fixture_assets(), "/icon.png");
  ASSERT_NE(icon, nullptr);
  // A table of one entry that refers to the generated one without copying it, which is why the
  // lookup below can be compared by address.
  const AssetTable icon_only(icon, 1);
  EXPECT_EQ(find_asset(icon_only, "/icon.png"), icon);
  // With no index.html to fall back on the result is null, so a caller has to check for it.
  EXPECT_EQ(find_asset(icon_only, "/"), nullptr);
}

TEST(EmbeddedAsset, EveryGeneratedEntryDecompressesToItsSize) {
  // Counts the files in the fixture site, so adding or removing one there means changing this
  // number.
  ASSERT_EQ(fixture_assets().size(), 9u);
  for (const EmbeddedAsset& asset : fixture_assets()) {
    auto bytes = decompress_asset(asset);
    ASSERT_TRUE(bytes.has_value()) << asset.path;
    EXPECT_EQ(bytes->size(), asset.size) << asset.path;
  }
  const EmbeddedAsset* script = find_asset(fixture_assets(), "/assets/index-abc123.js");
  EXPECT_EQ(decompress_asset(*script), "export const x = 1;\n");
  const EmbeddedAsset* note =
      find_asset(fixture_assets(), "/%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0.txt");
  EXPECT_EQ(decompress_asset(*note), "кириллица\n");
}

TEST(EmbeddedAsset, CorruptDataIsRefused) {
  const unsigned char garbage[] = {0xff, 0xff, 0xff, 0x00, 0x12};
  // The last two values are the length of the compressed data, 5 bytes here, and the size it
  // claims to have once decompressed, 10.
  EXPECT_EQ(decompress_asset({"x.txt", "text/plain", garbage, sizeof garbage, 10}), std::nullopt);
  // Correct data claiming the wrong size is refused too.
  EmbeddedAsset wrong_size = *find_asset(fixture_assets(), "/index.html");
  // Changes a copy, so the generated table stays intact for the other tests. The data still
  // decompresses, but yields one byte less than the entry now claims.
  wrong_size.size += 1;
  EXPECT_EQ(decompress_asset(wrong_size), std::nullopt);
}

TEST(EmbeddedAsset, GeneratedTableCarriesContentTypes) {
  struct {
    const char* path;
    const char* type;
  } const expected[] = {
      {"/", "text/html"},
      {"/assets/index-abc123.js", "text/javascript"},
      {"/assets/index-abc123.css", "text/css"},
      {"/icon.png", "image/png"},
      {"/picture.bin", "image/png"},  // an image is known by its content
      {"/name%20with%20space.txt", "text/plain"},
  };
  for (const auto& row : expected) {
    // Because this table has a shell, a row whose file went missing would be compared with
    // index.html's type instead of meeting a null pointer.
    EXPECT_EQ(find_asset(fixture_assets(), row.path)->content_type, row.type) << row.path;
  }
}

struct TypeCase {
  const char* path;
  std::string bytes;
  const char* type;
};

TEST(ContentType, ByExtensionOrImageSignature) {
  // The length is given explicitly: eight bytes of PNG signature and four of filler make 12.
  const std::string png("\x89PNG\r\n\x1a\n....", 12);
  // An image signature is looked at before the name, so PNG bytes in "icon.gif" give image/png.
  // Otherwise the text after the last dot decides, whatever its case, as "worker.MJS" shows; an
  // unknown or absent extension gives application/octet-stream, so "archive.tar.zz" is judged by
  // "zz" alone.
  const TypeCase cases[] = {
      {"index.html", "<!doctype html>", "text/html"},
      {"assets/index-1a2b.js", "export{}", "text/javascript"},
      {"worker.MJS", "", "text/javascript"},
      {"assets/index-1a2b.css", "", "text/css"},
      {"changeTheme.gif", "GIF89a....", "image/gif"},
      {"old.gif", "GIF87a....", "image/gif"},
      {"photo.jpg", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"art.webp", "RIFF\x10\x00\x00\x00WEBPVP8 ", "image/webp"},
      {"icon.png", png, "image/png"},
      {"icon.gif", png, "image/png"},                 // content wins for images
      {"misnamed.png", "not an image", "image/png"},  // no signature: the name decides
      {"logo.svg", "<svg/>", "image/svg+xml"},
      {"font.woff2", "wOF2", "font/woff2"},
      {"data.json", "{}", "application/json"},
      {"README", "text", "application/octet-stream"},
      {"archive.tar.zz", "", "application/octet-stream"},
      {"dir.js/file", "", "application/octet-stream"},  // a dot in a folder name is no extension
  };
  for (const TypeCase& row : cases) {
    EXPECT_EQ(content_type_for(row.path, row.bytes), row.type) << row.path;
  }
}

}  // namespace
}  // namespace tarnwick
