// A message from the page, as the page channel receives it: decoded, routed by the command
// table and its access rules, and run (the opener's argument check, or the dispatcher).
// The first byte picks who sent it: the main window on the application origin, another
// window, or a foreign page. Properties: every routed command settles exactly once, a
// value is one JSON document, the envelope is valid JSON and carries the error text
// unchanged, and nothing outside the application origin reaches a row kept for it or a
// facility command.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "commands/command_table.h"
#include "core/json_text.h"
#include "fuzz_check.h"
#include "host_logic/command_route.h"
#include "host_logic/opener_request.h"
#include "host_logic/page_message.h"
#include "login_api/state.h"

namespace {

using tarnwick::Outcome;

tarnwick::LoginApiState& shared_state() {
  // A time-out of 0 fails every request at once, without touching the network, so each
  // input costs one hop to the I/O thread and no more.
  static std::unique_ptr<tarnwick::LoginApiState> state = [] {
    auto made = tarnwick::make_login_api_state("http://127.0.0.1:9/api", 0);
    FUZZ_CHECK(made.has_value());
    return std::move(*made);
  }();
  return *state;
}

void check_envelope(const Outcome& outcome) {
  const std::string envelope = tarnwick::reply_envelope(outcome);
  const auto parsed = nlohmann::json::parse(envelope, nullptr, false);
  FUZZ_CHECK(!parsed.is_discarded() || tarnwick::check_json_document(envelope) == std::nullopt);
  if (parsed.is_discarded()) return;  // deeper than the tree parser's own limits
  FUZZ_CHECK(parsed.is_object() && parsed.size() == 1);
  if (outcome.ok()) {
    FUZZ_CHECK(parsed.contains("ok"));
  } else {
    FUZZ_CHECK(parsed.contains("err") && parsed["err"].is_string());
    if (is_valid_utf8(outcome.error_text())) {
      FUZZ_CHECK(parsed["err"].get<std::string>() == outcome.error_text());
    }
  }
}

Outcome run_service_command(const tarnwick::PageCall& call) {
  auto settled = std::make_shared<std::promise<Outcome>>();
  auto replies = std::make_shared<std::atomic<int>>(0);
  auto future = settled->get_future();
  tarnwick::dispatch(shared_state(), call.name, call.args, [settled, replies](Outcome o) {
    FUZZ_CHECK(replies->fetch_add(1) == 0);  // exactly once
    settled->set_value(std::move(o));
  });
  FUZZ_CHECK(future.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
  return future.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr tarnwick::Caller kCallers[] = {
      {"main", "vantr://localhost/index.html", false},
      {"other", "vantr://localhost/", false},
      {"main", "https://example.org/", false},
      {"main", "about:blank", false},
  };
  const tarnwick::Caller& caller = kCallers[data[0] % std::size(kCallers)];
  const bool from_app = data[0] % std::size(kCallers) == 0;
  const std::string_view message(reinterpret_cast<const char*>(data) + 1, size - 1);

  auto decoded = tarnwick::decode_page_message(message);
  if (!decoded) {
    FUZZ_CHECK(decoded.error().rfind("invalid page message: ", 0) == 0);
    check_envelope(Outcome::error(decoded.error()));
    return 0;
  }
  // A decoded message was one JSON document from its first byte to its last.
  FUZZ_CHECK(tarnwick::check_json_document(message) == std::nullopt);
  const auto& call = *decoded;
  // The arguments are an object tree within the bound, or marked as too deep with none.
  FUZZ_CHECK(call.args.object.is_object());
  FUZZ_CHECK(!call.args.too_deep || call.args.object.empty());

  auto routed = tarnwick::route_command(call.name, caller);
  const tarnwick::CommandRow* row = tarnwick::find_command(call.name);
  if (!routed) {
    if (routed.error() == "Command " + call.name + " not found") {
      FUZZ_CHECK(row == nullptr);
    } else {
      // Refused by the access policy: a host facility, or a row of the application page
      // sent from elsewhere.
      FUZZ_CHECK(routed.error() == "Command " + call.name + " not allowed by ACL");
      FUZZ_CHECK(row == nullptr ? call.name.rfind("plugin:", 0) == 0
                                : !from_app && row->caller == tarnwick::CallerRule::kAppPage);
    }
    check_envelope(Outcome::error(routed.error()));
    return 0;
  }
  const tarnwick::CommandRow& command = **routed;
  FUZZ_CHECK(&command == row);
  // Nothing outside the application page reaches a row kept for it.
  FUZZ_CHECK(from_app || command.caller == tarnwick::CallerRule::kAnyPage);
  switch (command.target) {
    case tarnwick::CommandTarget::kOpener: {
      if (const auto request = tarnwick::decode_open_url(call.args.object)) {
        FUZZ_CHECK(tarnwick::url_in_opener_scope(request->url));
        const std::string_view url = request->url;
        FUZZ_CHECK(url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
                   url.rfind("mailto:", 0) == 0 || url.rfind("tel:", 0) == 0);
      }
      return 0;
    }
    case tarnwick::CommandTarget::kWindow:
      return 0;
    case tarnwick::CommandTarget::kKeyring:
      // The keyring's calls need the UI thread's main context, so the fuzz target stops at
      // the route.
      return 0;
    case tarnwick::CommandTarget::kService:
      break;
  }
  FUZZ_CHECK(tarnwick::is_service_command(call.name));
  const Outcome outcome = run_service_command(call);
  if (outcome.ok()) {
    FUZZ_CHECK(tarnwick::check_json_document(outcome.json()) == std::nullopt);
  } else {
    FUZZ_CHECK(!outcome.error_text().empty());
  }
  check_envelope(outcome);
  return 0;
}
