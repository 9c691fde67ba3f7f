// JSON as text: checking a document without building a tree, trimming it, parsing it
// into a tree only when its nesting is bounded, and describing values in error texts.
// A tree is built only for bounded input because copying, dumping and comparing a tree
// recurse once per nesting level.
#pragma once

#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tarnwick {

// Objects keep their members in input order, so re-encoded values keep it too.
using Json = nlohmann::ordered_json;

// Deepest nesting accepted wherever the program builds a tree.
inline constexpr std::size_t kMaxTreeDepth = 512;
inline constexpr std::size_t kUnlimitedDepth = std::numeric_limits<std::size_t>::max();

// Checks that `text` holds exactly one JSON document, blanks around it allowed, nested at
// most `max_depth` levels; a byte-order mark is not (trim_json_blanks takes off the one a
// body may begin with). Builds no tree and uses no recursion. Returns nothing when the
// text is valid, otherwise a description of the first fault.
std::optional<std::string> check_json_document(std::string_view text,
                                               std::size_t max_depth = kUnlimitedDepth);

// `text` without a leading byte-order mark and without JSON blanks around it.
std::string_view trim_json_blanks(std::string_view text);

// `document` without any blank outside its strings. Strings, numbers and member order stay
// exactly as written. REQUIRES: `document` passed check_json_document and has no byte-order
// mark, or is a piece of such a document cut outside its strings.
std::string minify_json(std::string_view document);

// The value of member `name` of the object `document` holds, as written (blanks inside it
// kept), or nothing when there is no such member or the document is not an object. When
// the name repeats, the last one counts, as in a tree; unlike a tree, the text keeps any
// repeated members inside the value. Builds no tree and uses no recursion.
// REQUIRES: `document` passed check_json_document.
std::optional<std::string_view> object_member_text(std::string_view document,
                                                   std::string_view name);

// The text a JSON string literal spells, or nothing when `literal` is not exactly one string.
std::optional<std::string> json_string_value(std::string_view literal);

// Parses one document nested at most `max_depth` levels. Returns the tree or a description.
Result<Json> parse_json_bounded(std::string_view text, std::size_t max_depth = kMaxTreeDepth);

// Compact encoding; invalid UTF-8 in strings is replaced, never thrown on.
std::string dump_compact(const Json& value);

// `text` as a JSON string literal, quotes included.
std::string quote_json(std::string_view text);

// How a value appears in an error text: "integer `5`", "string \"abc\"", "null", "map"...
std::string describe_json_value(const Json& value);

// A parser exception's message without its "[json.exception.parse_error.101] " tag, which
// says nothing to a reader.
std::string without_exception_tag(std::string_view message);

}  // namespace tarnwick
