// A run of launch-state answers, each read by the pass-through and by the launch log relay
// of a page that polls with what it holds. Properties: both readings take and refuse the
// same bodies, a refused body gets the same text from both, and what the page rebuilds
// from a relayed answer (its held entries joined to the new ones) is the pass-through's
// value, character for character.
//
// Input: the bodies one after another, separated by NUL bytes (never part of a JSON text).
// A body that begins with \x01 is polled by a page that holds nothing (it sends ""); one
// that begins with \x02 names a version the relay never gave; any other names the last
// answer the page applied.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "fuzz_check.h"
#include "login_api/launch_log.h"
#include "login_api/transport.h"

namespace {

using tarnwick::find_log_entries;
using tarnwick::object_member_text;

// What the page holds: the version of the last answer it applied and that answer's log
// entries, compact; no list when that answer had none.
struct Page {
  std::optional<std::string> version;
  std::optional<std::string> entries;
};

std::string_view span_text(std::string_view text, tarnwick::LogEntriesSpan span) {
  return text.substr(span.begin, span.end - span.begin);
}

// The page's side of one relayed answer: the state it shows, its held entries joined in.
std::string rebuilt_state(const Page& page, std::string_view wrapped) {
  const auto state = object_member_text(wrapped, "state");
  const auto append = object_member_text(wrapped, "logsAppend");
  FUZZ_CHECK(state && append && (*append == "true" || *append == "false"));
  if (*append == "false") return std::string(*state);
  // Only entries the page holds are ever left out.
  FUZZ_CHECK(page.entries.has_value());
  const auto span = find_log_entries(*state);
  FUZZ_CHECK(span.has_value());
  const std::string_view added = span_text(*state, *span);
  std::string whole(state->substr(0, span->begin));
  whole += *page.entries;
  if (!page.entries->empty() && !added.empty()) whole += ",";
  whole += added;
  whole += state->substr(span->end);
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tarnwick::LaunchLogRelay relay;
  Page page;
  std::string last_version = "0";
  while (true) {
    const std::size_t end = input.find('\0');
    std::string_view body = input.substr(0, end);

    std::optional<std::string> held = page.version;
    if (body.starts_with('\x01')) {
      body.remove_prefix(1);
      held.reset();
    } else if (body.starts_with('\x02')) {
      body.remove_prefix(1);
      held = "never";
    }

    const tarnwick::Outcome plain = tarnwick::decode_any_json(body);
    const tarnwick::Outcome relayed =
        relay.relay(body, held ? std::optional<std::string_view>(*held) : std::nullopt);
    FUZZ_CHECK(relayed.ok() == plain.ok());
    if (!plain.ok()) {
      // The label's prefix is added to both alike; what follows it must be the same too.
      FUZZ_CHECK(relayed.error_text() == plain.error_text());
    } else {
      const std::string& wrapped = relayed.json();
      FUZZ_CHECK(tarnwick::check_json_document(wrapped) == std::nullopt);
      const std::string state = rebuilt_state(held == page.version ? page : Page{}, wrapped);
      FUZZ_CHECK(state == plain.json());

      // Every answer gets a new version.
      const auto version = object_member_text(wrapped, "logsVersion");
      FUZZ_CHECK(version.has_value());
      const auto version_text = tarnwick::json_string_value(*version);
      FUZZ_CHECK(version_text && *version_text != last_version);
      last_version = *version_text;

      page.version = *version_text;
      const auto span = find_log_entries(state);
      page.entries = span ? std::optional<std::string>(span_text(state, *span)) : std::nullopt;
    }

    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return 0;
}
