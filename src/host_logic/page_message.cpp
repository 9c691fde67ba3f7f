// Page channel message decoding and reply envelopes.
#include "host_logic/page_message.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace tarnwick {

// The reader returns either a fault or a call. The fault is handled first because std::get would
// throw on it.
Result<PageCall> decode_page_message(std::string_view message) {
  auto read = read_call_message(message);
  if (auto* fault = std::get_if<MessageFault>(&read)) {
    return Error{fault->kind == MessageFault::Kind::kNotJson
                     ? "invalid page message: not JSON"
                     : "invalid page message: not an object"};
  }
  auto& call = std::get<CallMessage>(read);
  if (!call.command) return Error{"invalid page message: cmd must be text"};
  return PageCall{std::move(*call.command), std::move(call.args)};
}

std::optional<RelayedCall> read_relayed_call(std::string_view text) {
  constexpr std::size_t kMaxDigits = 15;
  const std::size_t colon = text.find(':');
  // The colon's position is also the number of digits: 0 means no id, and the limit of 15 keeps
  // the sum below from overflowing 64 bits.
  if (colon == 0 || colon == std::string_view::npos || colon > kMaxDigits) return std::nullopt;
  RelayedCall call;
  for (const char digit : text.substr(0, colon)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    call.id = call.id * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  // A view into `text`, which must outlive the returned call. Later colons stay part of the
  // message.
  call.message = text.substr(colon + 1);
  return call;
}

std::string relayed_answer(std::uint64_t id, std::string_view envelope) {
  std::string out = std::to_string(id);
  out += ':';
  out += envelope;
  return out;
}

std::string reply_envelope(const Outcome& outcome) {
  // The outcome's JSON is pasted in unparsed, so it must already be a valid value.
  if (outcome.ok()) return "{\"ok\":" + outcome.json() + "}";
  // With the default error handler, dump would throw on broken UTF-8 instead of producing a reply.
  return "{\"err\":" +
         nlohmann::json(outcome.error_text())
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

namespace {

// The code point of the UTF-8 sequence at `at` and its length; {0, 0} when it is broken.
std::pair<char32_t, std::size_t> decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t point = 0;
  // Lead bytes that fit no branch, or that are above 0xF4, keep length 0 and count as broken.
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else if (lead >= 0xE0) {
    length = lead <= 0xEF ? 3 : 0;
    point = lead & 0x0Fu;
  } else if (lead >= 0xC2) {
    length = 2;
    point = lead & 0x1Fu;
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (length == 0 || at + length > text.size()) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return {0, 0};
    point = (point << 6) | (byte(i) & 0x3Fu);
  }
  // Refuses a point written in more bytes than it needs, and surrogate halves, which UTF-8 may not
  // carry.
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {0, 0};
  return {point, length};
}

// `unit` must fit in 16 bits; its four hex digits are written highest first.
void append_escape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xFu];
}

}  // namespace

std::string ascii_if_smaller(std::string json) {
  // Sizes as page script would hold them: two bytes per UTF-16 unit once any character is
  // outside Latin-1 (taken here as outside ASCII), one byte per character when escaped.
  std::size_t units = 0;
  std::size_t escaped = 0;
  bool beyond_ascii = false;
  for (std::size_t at = 0; at < json.size();) {
    if (static_cast<unsigned char>(json[at]) < 0x80) {
      ++units;
      ++escaped;
      ++at;
      continue;
    }
    const auto [point, length] = decode_utf8(json, at);
    // Broken text is returned unchanged, so the second pass can decode without checking.
    if (length == 0) return json;
    beyond_ascii = true;
    const std::size_t pair = point >= 0x10000 ? 2 : 1;
    units += pair;
    escaped += 6 * pair;
    at += length;
  }
  // With 100 ASCII and 5 Cyrillic characters, 130 bytes escaped beat 210. With 10 of each, 70 do
  // not beat 40 and the text stays.
  if (!beyond_ascii || escaped >= 2 * units) return json;
  std::string out;
  out.reserve(escaped);
  for (std::size_t at = 0; at < json.size();) {
    if (static_cast<unsigned char>(json[at]) < 0x80) {
      out += json[at++];
      continue;
    }
    const auto [point, length] = decode_utf8(json, at);
    if (point >= 0x10000) {
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      append_escape(out, 0xD800 + ((point - 0x10000) >> 10));
      append_escape(out, 0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      append_escape(out, point);
    }
    at += length;
  }
  return out;
}

}  // namespace tarnwick
