// Text-level JSON helpers; see json_text.h.
#include "core/json_text.h"

#include <cstdint>

namespace tarnwick {
namespace {

// SAX consumer that only validates: it tracks the nesting depth and keeps the first fault.
class CheckingSax {
 public:
  explicit CheckingSax(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool key(Json::string_t&) { return true; }
  bool start_object(std::size_t) { return enter(); }
  bool end_object() { return leave(); }
  bool start_array(std::size_t) { return enter(); }
  bool end_array() { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = without_exception_tag(ex.what());
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool enter() {
    if (++depth_ > max_depth_) {
      error_ = "nesting deeper than " + std::to_string(max_depth_) + " levels";
      return false;
    }
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }

  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::string error_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The scanners below walk text that is already known to be one valid JSON document, so
// they only need to find where things end.
constexpr std::string_view kJsonBlanks = " \t\n\r";

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  const auto next = text.find_first_not_of(kJsonBlanks, at);
  return next == std::string_view::npos ? text.size() : next;
}

// `at` is on an opening quote; returns the index just past the closing one.
std::size_t skip_string(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// `at` is on the first character of a value; returns the index just past its end.
std::size_t skip_value(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const char first = text[at];
  if (first == '"') return skip_string(text, at);
  if (first != '{' && first != '[') {
    const auto end = text.find_first_of(",]} \t\n\r", at);
    return end == std::string_view::npos ? text.size() : end;
  }
  std::size_t depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = skip_string(text, i) - 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Whether the string literal `literal` (quotes included) spells `name`.
bool literal_spells(std::string_view literal, std::string_view name) {
  const std::string_view raw = literal.substr(1, literal.size() - 2);
  if (raw.find('\\') == std::string_view::npos) return raw == name;
  return json_string_value(literal) == name;
}

}  // namespace

std::string without_exception_tag(std::string_view message) {
  if (!message.empty() && message.front() == '[') {
    const auto end = message.find("] ");
    if (end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  return std::string(message);
}

std::optional<std::string_view> object_member_text(std::string_view document,
                                                   std::string_view name) {
  const std::string_view text = trim_json_blanks(document);
  std::optional<std::string_view> found;
  if (text.empty() || text.front() != '{') return found;
  std::size_t at = skip_blanks(text, 1);
  while (at < text.size() && text[at] == '"') {
    const std::size_t key_end = skip_string(text, at);
    const bool wanted = literal_spells(text.substr(at, key_end - at), name);
    at = skip_blanks(text, skip_blanks(text, key_end) + 1);  // past the colon
    const std::size_t value_end = skip_value(text, at);
    if (wanted) found = text.substr(at, value_end - at);
    at = skip_blanks(text, value_end);
    if (at < text.size() && text[at] == ',') at = skip_blanks(text, at + 1);
  }
  return found;
}

std::optional<std::string> json_string_value(std::string_view literal) {
  literal = trim_json_blanks(literal);
  if (literal.empty() || literal.front() != '"') return std::nullopt;
  if (literal.find('\0') != std::string_view::npos) return std::nullopt;
  try {
    return Json::parse(literal).get<std::string>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> check_json_document(std::string_view text, std::size_t max_depth) {
  // The parser takes a NUL byte for the end of its input, so "{}\0garbage" would pass as
  // "{}". A NUL byte is never valid JSON text (not even inside a string).
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return "NUL byte at offset " + std::to_string(nul);
  }
  // The parser passes over a byte-order mark at the start of its input, but a text that
  // still begins with one after trim_json_blanks had it after blanks or after another
  // mark; kept, it would reach the page inside a value.
  if (text.starts_with(kByteOrderMark)) return std::string("byte-order mark inside the text");
  CheckingSax sax(max_depth);
  if (Json::sax_parse(text.begin(), text.end(), &sax)) return std::nullopt;
  if (sax.error().empty()) return std::string("not a JSON document");
  return sax.error();
}

std::string_view trim_json_blanks(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  constexpr std::string_view kBlanks = " \t\n\r";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::string minify_json(std::string_view document) {
  std::string compact;
  compact.reserve(document.size());
  bool in_string = false;
  bool escaped = false;
  for (char c : document) {
    if (in_string) {
      compact += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '"') in_string = true;
    compact += c;
  }
  return compact;
}

Result<Json> parse_json_bounded(std::string_view text, std::size_t max_depth) {
  if (auto error = check_json_document(text, max_depth)) return Error{*std::move(error)};
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const std::exception& ex) {
    return Error{without_exception_tag(ex.what())};
  }
}

std::string dump_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string quote_json(std::string_view text) {
  return dump_compact(Json(std::string(text)));
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + dump_compact(value) + "`";
    case Json::value_t::number_float:
      return "floating point `" + dump_compact(value) + "`";
    case Json::value_t::string:
      return "string " + dump_compact(value);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
    case Json::value_t::discarded:
      break;
  }
  return "unexpected value";
}

}  // namespace tarnwick
