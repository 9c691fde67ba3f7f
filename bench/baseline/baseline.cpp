// tarnwick-baseline: a frameless, transparent 900 x 600 GTK window with one WebKitGTK web
// view, a persistent profile, and a one-line page that calls a script message handler once
// after its first paint. On that call the native side sends GET <BASELINE_PEER_URL>, so the
// bench driver times it exactly as it times the launcher's first request to the service.
//
// Environment:
//   BASELINE_PEER_URL     address to GET when the page's call arrives (optional)
//   BASELINE_ROUNDS       after the first call, the page makes this many more calls in a
//                         row, times them in batches of BASELINE_BATCH (default 1; the
//                         page's clock has 1 ms steps), and the program prints the mean
//                         per call of each batch (ms) as one JSON line on standard output,
//                         then quits (optional)
//   BASELINE_REPLY_FILE   with BASELINE_ROUNDS: the page then also asks 7 times for this
//                         file's text (the least it costs to hand a long answer to page
//                         script) and times each arrival and a JSON.parse of it; then 7
//                         times as the body of a fetch() of a custom scheme, read as text
//                         (then parsed) and 7 times read with Response.json()
//   BASELINE_PAGE_FILE    load this HTML file instead of the one-line page; it calls the
//                         handler with "times:<json>" to have the JSON printed and the
//                         program quit (optional)
//   BASELINE_RENDERING    "cpu": paint without compositing, as the launcher does on a
//                         software GL renderer (optional)
//   XDG_DATA_HOME         the profile lives in $XDG_DATA_HOME/tarnwick-baseline
#include <curl/curl.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kHandler = "baseline";
// The scheme that serves BASELINE_REPLY_FILE to fetch(), as a stream instead of a reply.
constexpr const char* kDataScheme = "baseline-data";

// The page: paints one line, then after the next frame calls the handler; with rounds it
// calls again `rounds` times, one after another, and reports the times.
// With `file_rounds`, the page then asks for the reply file that many times and times
// each answer's arrival and a JSON.parse of it. Prints {rounds, file, parse} (ms).
std::string page(int rounds, int batch, int file_rounds) {
  return "<!doctype html><html><body style=\"background:transparent\"><p>baseline</p><script>"
         "const h=window.webkit.messageHandlers." +
         std::string(kHandler) +
         ";requestAnimationFrame(()=>setTimeout(async()=>{await h.postMessage('first');"
         "const n=" +
         std::to_string(rounds) + ",b=" + std::to_string(batch) +
         ",fr=" + std::to_string(file_rounds) +
         ";if(!n)return;const t=[];for(let i=0;i<n;i+=b){const s=performance.now();"
         "for(let j=0;j<b;j++)await h.postMessage('call');t.push((performance.now()-s)/b);}"
         "const f=[],p=[];for(let i=0;i<fr;i++){let s=performance.now();"
         "const x=await h.postMessage('file');f.push(performance.now()-s);s=performance.now();"
         "JSON.parse(x);p.push(performance.now()-s);}"
         "const u='baseline-data://data/file',ft=[],fp=[],fj=[];for(let i=0;i<fr;i++){"
         "let s=performance.now();const x=await (await "
         "fetch(u)).text();ft.push(performance.now()-s);"
         "s=performance.now();JSON.parse(x);fp.push(performance.now()-s);"
         "s=performance.now();await (await fetch(u)).json();fj.push(performance.now()-s);}"
         "h.postMessage('times:'+JSON.stringify({rounds:t,file:f,parse:p,fetchText:ft,"
         "fetchParse:fp,fetchJson:fj}));},0));"
         "</script></body></html>";
}

// The contents of the file the variable names, or `fallback` without one.
std::string file_named_by(const char* variable, const char* fallback) {
  const char* path = std::getenv(variable);
  gchar* text = nullptr;
  gsize size = 0;
  if (path == nullptr || !g_file_get_contents(path, &text, &size, nullptr)) return fallback;
  std::string bytes(text, size);
  g_free(text);
  return bytes;
}

// The contents of BASELINE_REPLY_FILE, read once; "null" without one.
const std::string& reply_file() {
  static const std::string contents = file_named_by("BASELINE_REPLY_FILE", "null");
  return contents;
}

void notify_peer() {
  const char* url = std::getenv("BASELINE_PEER_URL");
  if (url == nullptr || *url == '\0') return;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION,
      +[](char*, size_t size, size_t count, void*) { return size * count; });
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  char* text = jsc_value_to_string(message);
  const std::string body(text);
  g_free(text);
  if (body == "first") {
    notify_peer();
  } else if (body.rfind("times:", 0) == 0) {
    std::printf("%s\n", body.c_str() + 6);
    std::fflush(stdout);
    gtk_main_quit();
  }
  const char* value = body == "file" ? reply_file().c_str() : "{\"ok\":null}";
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), value);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// baseline-data://data/file: the reply file as a response body.
void on_data_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string& text = reply_file();
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", "application/json");
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* rounds_text = std::getenv("BASELINE_ROUNDS");
  const int rounds = rounds_text ? std::atoi(rounds_text) : 0;
  const char* batch_text = std::getenv("BASELINE_BATCH");
  const int batch = batch_text ? std::max(1, std::atoi(batch_text)) : 1;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "baseline");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 600);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, rgba);
  }
  gtk_widget_set_app_paintable(window, TRUE);

  const std::string profile = std::string(g_get_user_data_dir()) + "/tarnwick-baseline";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", profile.c_str(), "base-cache-directory", (profile + "/cache").c_str(),
      nullptr);
  // The launcher's web process measures its memory every 300 s instead of WebKit's 30 s,
  // each measurement a burst of the page's thread: the same here, so that the figures at
  // rest compare the windows and not that timer.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, 300);
  WebKitWebContext* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                      "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  if (std::getenv("BASELINE_REPLY_FILE") != nullptr) {
    // Secure, or the https page's fetch() of it is blocked as mixed content.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kDataScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kDataScheme);
    webkit_web_context_register_uri_scheme(context, kDataScheme, on_data_request, nullptr, nullptr);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content,
                   (std::string("script-message-with-reply-received::") + kHandler).c_str(),
                   G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler,
                                                                         nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &transparent);
  if (const char* rendering = std::getenv("BASELINE_RENDERING");
      rendering != nullptr && std::string(rendering) == "cpu") {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_widget_set_size_request(GTK_WIDGET(view), 900, 600);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  const std::string html =
      file_named_by("BASELINE_PAGE_FILE",
                    page(rounds, batch, std::getenv("BASELINE_REPLY_FILE") ? 7 : 0).c_str());
  webkit_web_view_load_html(view, html.c_str(), "https://baseline.invalid/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
