// Opener argument decoding and scope matching.
#include "host_logic/opener_request.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app_config.h"

namespace tarnwick {

// Splits the pattern at its first "*": the part before it must begin the text, and the part after
// it is matched by recursion, so each call uses up one "*". A pattern without "*" must equal the
// whole text, which ties the match to the end as well. For "a*c" and "abc", "c" is tried against
// "bc", then against "c", which matches.
bool glob_match(std::string_view pattern, std::string_view text) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  const std::string_view head = pattern.substr(0, star);
  if (!text.starts_with(head)) return false;
  const std::string_view rest_pattern = pattern.substr(star + 1);
  const std::string_view rest_text = text.substr(head.size());
  // Any split of the remaining text may be covered by this "*".
  for (std::size_t skip = 0; skip <= rest_text.size(); ++skip) {
    // The last round passes an empty text. A pattern ending in "*" needs it, since the empty rest
    // of that pattern equals nothing else.
    if (glob_match(rest_pattern, rest_text.substr(skip))) return true;
  }
  return false;
}

bool url_in_opener_scope(std::string_view url) {
  return std::ranges::any_of(app_config::opener_scope(),
                             [url](std::string_view pattern) { return glob_match(pattern, url); });
}

bool is_opener_program(std::string_view program) {
  return std::ranges::find(app_config::opener_programs(), program) !=
         app_config::opener_programs().end();
}

std::string url_as_one_argument(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : url) {
    // Where char is signed, a UTF-8 byte above 0x7F would be negative: it would pass the <= 0x20
    // test and index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    // A space (0x20) becomes %20. A "%" is copied as it is, so escapes already in the address are
    // not encoded twice.
    if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\\') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

Result<OpenUrlRequest> decode_open_url(const Json& args) {
  if (!args.is_object()) return Error{"invalid opener arguments: expected an object"};
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) {
    return Error{"invalid opener arguments: url must be text"};
  }
  OpenUrlRequest request{url->get<std::string>(), std::nullopt};
  // Checked before "with", so an address out of scope is the fault reported whatever program was
  // asked for.
  if (!url_in_opener_scope(request.url)) return Error{"Not allowed to open url " + request.url};

  // A missing or null "with" leaves `program` empty, which means the default handler.
  if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
    if (!with->is_string()) return Error{"invalid opener arguments: with must be text"};
    std::string program = with->get<std::string>();
    if (!is_opener_program(program)) {
      return Error{"Not allowed to open url " + request.url + " with " + program};
    }
    request.program = std::move(program);
  }
  return request;
}

}  // namespace tarnwick
