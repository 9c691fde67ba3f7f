// A body from the service, judged as a pass-through answer and as the sign-in method list.
// Properties: a pass-through value is the body's one JSON document, compacted, with the
// same value; a method list is an array of objects with exactly the five members
// in order; failures carry no text of their own beyond a description.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "fuzz_check.h"
#include "login_api/auth.h"
#include "login_api/transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  const tarnwick::Outcome any = tarnwick::decode_any_json(body);
  if (any.ok()) {
    // The same document, compacted: never longer, still valid, and the same value.
    const std::string_view trimmed = tarnwick::trim_json_blanks(body);
    FUZZ_CHECK(body.find('\0') == std::string_view::npos);  // never valid JSON text
    FUZZ_CHECK(any.json().size() <= trimmed.size());
    FUZZ_CHECK(tarnwick::check_json_document(any.json()) == std::nullopt);
    const auto before = tarnwick::parse_json_bounded(trimmed);
    const auto after = tarnwick::parse_json_bounded(any.json());
    FUZZ_CHECK(before.has_value() == after.has_value());
    if (before) {
      FUZZ_CHECK(*before == *after);
    }
  } else {
    FUZZ_CHECK(!any.error_text().empty());
  }

  const tarnwick::Outcome methods = tarnwick::decode_auth_methods(body);
  if (methods.ok()) {
    FUZZ_CHECK(any.ok());  // a method list is a JSON document too
    const auto list = nlohmann::ordered_json::parse(methods.json(), nullptr, false);
    FUZZ_CHECK(list.is_array());
    for (const auto& method : list) {
      FUZZ_CHECK(method.is_object() && method.size() == 5);
      auto member = method.begin();
      for (const char* name : {"name", "displayName", "visible", "features", "details"}) {
        FUZZ_CHECK(member.key() == name);
        ++member;
      }
      FUZZ_CHECK(method["name"].is_string() && method["displayName"].is_string() &&
                 method["visible"].is_boolean() && method["features"].is_array());
    }
  }
  return 0;
}
