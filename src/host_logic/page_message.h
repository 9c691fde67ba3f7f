// The page channel's messages between the injected script and the native side. A call arrives as
// JSON text {"cmd": name, "args": value}; every answer leaves as an envelope, {"ok": value}
// or {"err": text}, which the script turns into a resolved value or a rejection with the
// plain text (WebKit's own error replies would reach the page as Error objects).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/call_message.h"
#include "core/outcome.h"
#include "core/result.h"

namespace tarnwick {

struct PageCall {
  std::string name;
  CommandArgs args;  // the empty object when the page sent none
  bool operator==(const PageCall&) const = default;
};

// The call, or "invalid page message: " + description, from one pass over the message
// (core/call_message). Arguments that are missing, null or not an object count as the
// empty object, so a command without input ignores them.
Result<PageCall> decode_page_message(std::string_view message);

// A call as a relay passes it when its transport has no reply of its own (WebView2's web
// messages): "<id>:<message>", where <id> is the decimal number the page channel gave the
// call and <message> the call as above. The answer goes back as "<id>:<envelope>".
struct RelayedCall {
  std::uint64_t id = 0;
  std::string_view message;
};

// The id and the message, or nullopt when the text does not start with a number (up to 15
// digits, so page script holds it exactly) and a colon: such a text has no caller to answer.
std::optional<RelayedCall> read_relayed_call(std::string_view text);

// "<id>:<envelope>".
std::string relayed_answer(std::uint64_t id, std::string_view envelope);

// The envelope for `outcome`. Error texts that are not valid UTF-8 get U+FFFD for the
// broken bytes.
std::string reply_envelope(const Outcome& outcome);

// `json` (valid JSON in UTF-8) with every character outside ASCII written as a \u escape,
// when that is the shorter form for page script; otherwise `json` itself. Page script
// keeps a text with a single character beyond Latin-1 in two bytes per character, and
// WebKit copies a reply several times on its way into the page: for a long log of ASCII
// lines with a few Cyrillic words, escaping halves every copy and the page's parse.
std::string ascii_if_smaller(std::string json);

}  // namespace tarnwick
