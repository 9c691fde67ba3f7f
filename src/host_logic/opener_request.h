// The opener's arguments and limits: which addresses may be opened, and with which
// programs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "core/result.h"

namespace tarnwick {

struct OpenUrlRequest {
  std::string url;
  std::optional<std::string> program;  // a browser from the fixed list, or the default handler
  bool operator==(const OpenUrlRequest&) const = default;
};

// True when `text` matches `pattern`, where "*" stands for any text (also none).
bool glob_match(std::string_view pattern, std::string_view text);

// True when `url` matches one of the opener's scope patterns.
bool url_in_opener_scope(std::string_view url);

// True when `program` is one of the browsers the opener may start.
bool is_opener_program(std::string_view program);

// `url` as one quoted argument of a Windows command line, for a browser started by name:
// every character that could end the quotes or the argument (a quote, a space or control
// character) is percent-encoded, and so is a backslash (which the command line would read
// as an escape before a quote), so the browser receives exactly one argument, the address.
std::string url_as_one_argument(std::string_view url);

// Decodes {"url": text, "with": optional text} and applies the limits. Returns the request,
// or the rejection text: "Not allowed to open url <url>" for an address out of scope,
// "Not allowed to open url <url> with <program>" for a program not in the list.
Result<OpenUrlRequest> decode_open_url(const Json& args);

}  // namespace tarnwick
