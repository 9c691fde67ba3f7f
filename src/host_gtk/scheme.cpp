// vantr:// requests: the file lookup over the embedded table, Brotli-decoded on first use.
#include "host_gtk/scheme.h"

#include <map>
#include <string>

#include "app_config.h"
#include "host_logic/file_lookup.h"
#include "host_logic/origin.h"

namespace tarnwick {

namespace {

// Holds a view of the table, not the files, so the table's storage has to stay valid for as long
// as requests can arrive.
struct SchemeData {
  AssetTable assets;
};

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  // `data` is the SchemeData handed over at registration; it belongs to the web context and must
  // not be freed here.
  const AssetTable assets = static_cast<SchemeData*>(data)->assets;
  std::optional<LoadedAsset> asset;
  // Only the one host name is the application; vantr://anything-else has no files.
  if (origin_of(webkit_uri_scheme_request_get_uri(request)) == app_config::kAppOrigin) {
    asset = load_asset(assets, webkit_uri_scheme_request_get_path(request));
  }
  // Reached for a foreign host, a file that does not decompress, or a table without "index.html".
  // An unknown path on the application's own host normally gets the page shell with status 200
  // instead.
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s",
                                webkit_uri_scheme_request_get_uri(request));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream takes a reference to the cached bytes rather than a copy, so serving a file again
  // costs no decoding.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(asset->bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(asset->bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type);
  // Also as a header, so the page's own fetch() sees the type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", asset->content_type);
  soup_message_headers_replace(headers, "Content-Security-Policy",
                               std::string(app_config::kContentSecurityPolicy).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request keeps the references it needs while it sends the body, so both local ones are
  // dropped here.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

std::optional<LoadedAsset> load_asset(AssetTable assets, const char* request_path) {
  struct Decoded {
    GBytes* bytes;
    std::string content_type;
  };
  // Keyed by the address of the table row, so several paths that lead to the same file, such as
  // routes answered by the shell, share one entry. Rows must not move while the process runs.
  static std::map<const EmbeddedAsset*, Decoded> cache;  // UI thread only
  const EmbeddedAsset* asset = find_asset(assets, request_path ? request_path : "");
  if (asset == nullptr) return std::nullopt;
  auto found = cache.find(asset);
  if (found == cache.end()) {
    auto bytes = decompress_asset(*asset);
    // A failure is not remembered: the next request for the file tries to decode it again.
    if (!bytes) return std::nullopt;
    // The type is copied into a std::string because WebKit needs zero-terminated text, which a
    // string_view does not promise.
    Decoded decoded{g_bytes_new(bytes->data(), bytes->size()), std::string(asset->content_type)};
    found = cache.emplace(asset, std::move(decoded)).first;
  }
  // Both pointers stay valid because map nodes do not move when others are added, and no entry is
  // erased.
  return LoadedAsset{found->second.bytes, found->second.content_type.c_str()};
}

void register_app_scheme(WebKitWebContext* context, AssetTable assets) {
  const std::string scheme(app_config::kAppScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The context owns the SchemeData from here on and runs the deleter when it lets go of the
  // registration.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), answer_request, new SchemeData{assets},
      [](gpointer data) { delete static_cast<SchemeData*>(data); });
}

}  // namespace tarnwick
