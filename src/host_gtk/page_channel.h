// The page channel: how page script calls native commands and gets their answers.
//
// Page script calls window.__VANTR_INTERNALS__.invoke (page_channel.js, page world, top frame);
// the call reaches the relay (page_channel_relay.js) in the isolated world kPageChannelWorld, which
// posts it to the script message handler registered only for that world. WebKit does not
// say which frame sent a message, so keeping the handler out of the page world and out of
// every frame but the top one is what stops other documents from calling it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "core/outcome.h"
#include "host_logic/page_message.h"
#include "shell/host.h"

namespace tarnwick {

inline constexpr const char* kPageChannelWorld = "tarnwick-bridge";
inline constexpr const char* kPageChannelHandler = "tarnwick";

// Receives each decoded call on the UI thread with a `Reply` that may be called once from
// any thread; the answer is delivered to the page on the UI thread through `host`.
using CallHandler = std::function<void(PageCall call, Reply reply)>;

// Adds the page channel's scripts and the message handler to `manager`. `host` and `handler`
// must outlive the manager. A broken message is answered with its error text. The page
// reads `drawing_path` (drawing_path_name of the chosen policy) as the channel's `drawing`.
void install_page_channel(WebKitUserContentManager* manager, Host& host, CallHandler handler,
                          std::string_view drawing_path);

}  // namespace tarnwick
