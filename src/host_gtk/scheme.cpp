// vantr:// requests, answered as host_logic/app_files.h says.
#include "host_gtk/scheme.h"

#include <map>
#include <string>

#include "app_config.h"
#include "host_logic/app_files.h"

namespace tarnwick {

namespace {

// Holds a view of the table, not the files, so the table's storage has to stay valid for as long
// as requests can arrive.
struct SchemeData {
  AssetTable assets;
};

// The bytes of a served file as GBytes, made once for each file: the decoded files are kept
// for the life of the process, so the GBytes only borrow them.
GBytes* bytes_of(const ServedFile& file) {
  static std::map<const char*, GBytes*> wrapped;  // UI thread only
  GBytes*& bytes = wrapped[file.bytes.data()];
  if (bytes == nullptr) bytes = g_bytes_new_static(file.bytes.data(), file.bytes.size());
  return bytes;
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const AssetTable assets = static_cast<SchemeData*>(data)->assets;
  const auto file = answer_app_request(assets, webkit_uri_scheme_request_get_uri(request));
  if (!file) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s",
                                webkit_uri_scheme_request_get_uri(request));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes_of(*file));
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->bytes.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  const std::string content_type(file->content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const HeaderLine& line : app_file_headers(*file)) {
    soup_message_headers_replace(headers, std::string(line.name).c_str(),
                                 std::string(line.value).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

std::optional<LoadedAsset> load_asset(AssetTable assets, const char* request_path) {
  const auto file = load_app_file(assets, request_path ? request_path : "");
  if (!file) return std::nullopt;
  static std::map<const char*, std::string> types;  // UI thread only
  std::string& type = types[file->bytes.data()];
  if (type.empty()) type = std::string(file->content_type);
  return LoadedAsset{bytes_of(*file), type.c_str()};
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
