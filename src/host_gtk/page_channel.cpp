// Page channel messages in, envelopes out. The reply objects of WebKit are touched only on the
// UI thread: a Reply called on the I/O thread posts the envelope there through the host.
#include "host_gtk/page_channel.h"

#include <string>

#include "host_gtk/host_scripts.h"

namespace tarnwick {

namespace {

struct ChannelData {
  Host& host;
  CallHandler handler;
};

// Answers one message. REQUIRES: UI thread. Releases the references taken for it.
void send_envelope(WebKitScriptMessageReply* reply, JSCContext* context, const Outcome& outcome) {
  const std::string envelope = ascii_if_smaller(reply_envelope(outcome));
  JSCValue* value = jsc_value_new_string(context, envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_object_unref(context);
  webkit_script_message_reply_unref(reply);
}

Reply make_reply(Host& host, WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  // Called exactly once (the dispatch contract). When the loop is already gone the page is
  // gone too, and the references are left to the process end.
  return [&host, reply, context](Outcome outcome) {
    host.post_to_ui(
        [reply, context, outcome = std::move(outcome)] { send_envelope(reply, context, outcome); });
  };
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* channel = static_cast<ChannelData*>(data);
  Reply answer = make_reply(channel->host, reply, jsc_value_get_context(message));
  if (!jsc_value_is_string(message)) {
    answer(Outcome::error("invalid page message: not text"));
    return TRUE;
  }
  char* text = jsc_value_to_string(message);
  auto decoded = decode_page_message(text);
  g_free(text);
  if (!decoded) {
    answer(Outcome::error(decoded.error()));
  } else {
    channel->handler(std::move(*decoded), std::move(answer));
  }
  return TRUE;
}

void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  const std::string text(source);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_page_channel(WebKitUserContentManager* manager, Host& host, CallHandler handler,
                          std::string_view drawing_path) {
  // A block, so that the declaration stays out of the page's global scope.
  const std::string script = "{\nconst drawingPath = \"" + std::string(drawing_path) + "\";\n" +
                             std::string(kPageChannelScript) + "\n}\n";
  add_script(manager, script, nullptr);
  add_script(manager, kPageChannelRelayScript, kPageChannelWorld);
  auto* data = new ChannelData{host, std::move(handler)};
  const std::string signal =
      std::string("script-message-with-reply-received::") + kPageChannelHandler;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), data,
      [](gpointer data, GClosure*) { delete static_cast<ChannelData*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, kPageChannelHandler, kPageChannelWorld);
}

}  // namespace tarnwick
