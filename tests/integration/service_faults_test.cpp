// A hostile launcher runtime service, one behaviour per row, played by a raw TCP peer. Each
// row runs a pass-through command (login_fetch_servers), login_get_methods and the exit work
// against its own peer at the same time, and checks the outcome's error prefix or value, that
// each settled within the client's time-out plus slack, and that the exit work still ends
// the application with status 0. The environment checks that resident memory returns to its
// level after the whole table.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "login_api/state.h"
#include "process_memory.h"
#include "raw_peer.h"
#include "shell/exit_work.h"
#include "test_support.h"

namespace tarnwick::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Longest a command may take beyond its configured time-out: scheduling, the I/O thread's
// poll interval and a slow sanitizer build.
constexpr milliseconds kSlack{2500};

// Tells how far the exchange must get: no usable response head, a status of 400 to 599, a body
// that cannot be read or accepted, or a plain success. Each failure kind maps to one fixed error
// prefix in prefix_for.
enum class Expect { kValue, kRequestFailed, kResponseFailed, kInvalidPayload };

struct Expectation {
  Expect kind;
  // kValue: the exact JSON text; otherwise a text the description must contain ("" = any).
  std::string text;
};

Expectation value(std::string text) {
  return {Expect::kValue, std::move(text)};
}
// The empty default accepts whatever follows the prefix, because searching for an empty text
// succeeds at position 0.
Expectation request_failed(std::string mention = "") {
  return {Expect::kRequestFailed, std::move(mention)};
}
// Has no default, so a row must say what the message mentions; the table passes the status code.
Expectation response_failed(std::string mention) {
  return {Expect::kResponseFailed, std::move(mention)};
}
Expectation invalid_payload(std::string mention = "") {
  return {Expect::kInvalidPayload, std::move(mention)};
}

struct FaultCase {
  // Becomes part of the googletest test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  // Played by each of the row's three peers in answer to every request it reads, so the exit work
  // meets the same fault twice.
  PeerSteps steps;
  Expectation pass_through;  // login_fetch_servers, label "servers"
  Expectation methods;       // login_get_methods, label "methods"
  // Given to the client state as its time-out, and also the base of the time bounds the test
  // checks.
  milliseconds timeout{2000};
  // When false the peers get an empty responder and steps plays no part.
  bool peer_reads = true;
};

// The standard good answer, 104 bytes in UTF-8. It must satisfy both commands, and successful rows
// compare the result with it byte for byte, so spacing and key order matter.
const std::string kMethods =
    R"([{"name":"password","displayName":"Пароль","visible":true,"features":["remember"],"details":null}])";
const std::string kJson = "application/json";

// A headers argument replaces the default instead of adding to it, so a row that still wants the
// JSON content type has to repeat it.
std::string answer(const std::string& status, const std::string& body,
                   const std::string& headers = "Content-Type: application/json\r\n") {
  return http_answer(status, body, headers);
}

// With closed false the text is only the opening brackets, a document cut off at its deepest
// point.
std::string nested(std::size_t depth, bool closed) {
  std::string text(depth, '[');
  if (closed) text.append(depth, ']');
  return text;
}

// The length is given because the data contains zero bytes; without it the string would end before
// the fourth byte.
const std::string kGzipped(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x8b\xae\x56\xca\x4b\xcc\x4d\x55\xb2\x52\x2a\x48\x2c"
    "\x2e\x2e\xcf\x2f\x4a\x51\xaa\x8d\x05\x00\xec\xcd\x13\xd9\x15\x00\x00\x00",
    41);

std::vector<FaultCase> fault_cases() {
  // Gives both commands one expectation. Rows where they differ pass a pair in braces, the
  // pass-through command first.
  const auto same = [](Expectation e) { return std::make_pair(e, e); };
  std::vector<FaultCase> cases;
  const auto add = [&](std::string name, PeerSteps steps, std::pair<Expectation, Expectation> e,
                       milliseconds timeout = milliseconds(2000)) {
    cases.push_back({std::move(name), std::move(steps), e.first, e.second, timeout, true});
  };

  // Status classes.
  add("interim_1xx_then_close", {send_bytes("HTTP/1.1 100 Continue\r\n\r\n")},
      same(request_failed()));
  // The client has to read past the interim head and take the second one as the response.
  add("interim_1xx_then_200",
      {send_bytes("HTTP/1.1 100 Continue\r\n\r\n" + answer("200 OK", kMethods))},
      same(value(kMethods)));
  // HTTP treats every 1xx as interim, so what follows the blank line is expected to be another
  // head. The JSON is not one, and the request fails although a body was sent.
  add("final_1xx_with_body", {send_bytes(answer("199 Odd", kMethods))}, same(request_failed()));
  add("status_200", {send_bytes(answer("200 OK", kMethods))}, same(value(kMethods)));
  // The expected text has no surrounding blanks, so even the pass-through result must come back
  // trimmed.
  add("status_201_with_blanks", {send_bytes(answer("201 Created", " \r\n\t" + kMethods + "\n\n"))},
      same(value(kMethods)));
  // 204 is no failure status, so the missing body is what gets reported, as a payload error.
  add("status_204_without_body", {send_bytes("HTTP/1.1 204 No Content\r\n\r\n")},
      same(invalid_payload("empty")));
  add("status_304_without_body", {send_bytes("HTTP/1.1 304 Not Modified\r\nETag: \"x\"\r\n\r\n")},
      same(invalid_payload("empty")));
  // Expecting this response's own body shows that the Location target was not fetched.
  add("redirect_301_with_location_not_followed",
      {send_bytes(
          answer("301 Moved Permanently", kMethods,
                 "Location: http://127.0.0.1:1/elsewhere\r\nContent-Type: application/json\r\n"))},
      same(value(kMethods)));
  add("redirect_302_without_location", {send_bytes(answer("302 Found", kMethods))},
      same(value(kMethods)));
  add("status_404_with_json_error",
      {send_bytes(answer("404 Not Found", R"({"error":"no such thing"})"))},
      same(response_failed("404")));
  add("status_401_without_reason", {send_bytes(answer("401", R"({"error":"denied"})"))},
      same(response_failed("401")));
  // The "error" key in these bodies is what check_outcome searches for to prove that no part of
  // the body is quoted.
  add("status_500_with_json_error",
      {send_bytes(answer("500 Internal Server Error", R"({"error":"boom","trace":[1,2,3]})"))},
      same(response_failed("500")));
  add("status_599_with_json_error", {send_bytes(answer("599 Odd", R"({"error":"odd"})"))},
      same(response_failed("599")));
  // Outside 400-599 the status is no failure: the body decides.
  add("status_600_with_json", {send_bytes(answer("600 Beyond", kMethods))}, same(value(kMethods)));
  // One byte of the promised million arrives and the connection stays open. The status must still
  // be reported, so a stalled error body may not turn the result into a payload error.
  add("status_503_with_endless_body",
      {send_bytes("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 1000000\r\n\r\n{"),
       hold_open()},
      same(response_failed("503")));

  // Bodies that are not one JSON document.
  add("empty_body", {send_bytes(answer("200 OK", ""))}, same(invalid_payload("empty")));
  add("whitespace_only_body", {send_bytes(answer("200 OK", " \r\n\t  \n"))},
      same(invalid_payload("empty")));
  add("invalid_utf8_in_string", {send_bytes(answer("200 OK", "[{\"name\":\"pass\xff\xfeword\"}]"))},
      same(invalid_payload()));
  // The raw string sends the escape itself. Its syntax is fine, but a high surrogate without its
  // low half names no character.
  add("lone_surrogate_escape", {send_bytes(answer("200 OK", R"(["\ud800"])"))},
      same(invalid_payload()));
  // The explicit 3 keeps the zero byte and the closing bracket, which a plain C string would lose.
  add("nul_byte_in_body", {send_bytes(answer("200 OK", std::string("[\0]", 3)))},
      same(invalid_payload()));
  // Eight bytes are the zero byte and the seven letters after it. A check that stopped at the zero
  // byte would see a complete document and accept it.
  add("nul_byte_after_document",
      {send_bytes(answer("200 OK", kMethods + std::string("\0garbage", 8)))},
      same(invalid_payload("NUL")));
  // The mark may be sent but is not part of the result, which starts at the bracket.
  add("byte_order_mark_before_document", {send_bytes(answer("200 OK", "\xEF\xBB\xBF" + kMethods))},
      same(value(kMethods)));
  add("trailing_garbage", {send_bytes(answer("200 OK", kMethods + " garbage"))},
      same(invalid_payload()));
  add("two_documents", {send_bytes(answer("200 OK", kMethods + kMethods))},
      same(invalid_payload()));
  add("html_error_page_with_200",
      {send_bytes(
          answer("200 OK", "<html><body>oops</body></html>", "Content-Type: text/html\r\n"))},
      same(invalid_payload()));
  // A double ends near 1.8e308. The pass-through command must refuse the number as well, even
  // though it returns text.
  add("number_beyond_double_range",
      {send_bytes(answer(
          "200 OK",
          R"([{"name":"password","displayName":"Пароль","visible":true,"features":[],"details":1e999}])"))},
      same(invalid_payload("1e999")));
  // Thirty digits fit no 64-bit integer. The pass-through keeps them unchanged, while the methods
  // list fails because its element is a number and not a map.
  add("integer_beyond_64_bits", {send_bytes(answer("200 OK", "[123456789012345678901234567890]"))},
      {value("[123456789012345678901234567890]"), invalid_payload("expected a map")});
  // The pass-through checks without a tree, so any depth passes; the methods list builds a
  // tree and refuses depth beyond its bound.
  add("nesting_100000_levels", {send_bytes(answer("200 OK", nested(100000, true)))},
      {value(nested(100000, true)), invalid_payload("nesting")});
  add("nesting_100000_levels_unclosed", {send_bytes(answer("200 OK", nested(100000, false)))},
      same(invalid_payload()));
  // 1,600 blocks of 65,536 brackets make exactly the announced 104,857,600 bytes, above the 64 MiB
  // body limit. No mention is required, so the row does not fix which reason is given.
  add("body_of_100_megabytes",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                  "104857600\r\n\r\n"),
       send_repeated(std::string(65536, '['), std::size_t{100} << 20)},
      same(invalid_payload()), milliseconds(2000));

  // Timing faults.
  add("body_drips_one_byte_a_second",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMethods.size()) +
                  "\r\n\r\n"),
       drip(kMethods, milliseconds(1000))},
      same(invalid_payload("timed out")), milliseconds(1500));
  // The 40 bytes take about four seconds at 100 ms each, against a time-out of one second. Since
  // no single gap is long, this fails only if the time-out covers the whole head.
  add("head_drips_past_the_time_out",
      {drip("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]", milliseconds(100))},
      same(request_failed("timed out")), milliseconds(1000));
  add("head_never_sent", {hold_open()}, same(request_failed("timed out")), milliseconds(1000));
  add("head_after_a_pause_within_the_time_out",
      {pause_for(milliseconds(300)), send_bytes(answer("200 OK", kMethods))}, same(value(kMethods)),
      milliseconds(2000));

  // Broken connections and framing.
  add("closed_before_any_byte", {}, same(request_failed()));
  add("reset_before_any_byte", {reset_connection()}, same(request_failed()));
  // The pause lets the partial head reach the client first, since a reset can discard data that
  // has not been read yet.
  add("reset_in_the_head",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Ty"), pause_for(milliseconds(100)),
       reset_connection()},
      same(request_failed()));
  // Same fault after a complete head: the failure now belongs to the body, so the expected kind
  // changes from request to payload.
  add("reset_in_the_body",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n[{\"name\":"),
       pause_for(milliseconds(200)), reset_connection()},
      same(invalid_payload()));
  // The 104 bytes received are valid JSON by themselves, but 500 were announced, so the result
  // must be refused as cut short.
  add("content_length_longer_then_close",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + kMethods)},
      same(invalid_payload()));
  add("content_length_longer_kept_open",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + kMethods), hold_open()},
      same(invalid_payload("timed out")), milliseconds(1000));
  // Ten bytes of the body end right after the quote that opens the first name, leaving an
  // unfinished string.
  add("content_length_shorter",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + kMethods)},
      same(invalid_payload()));
  // Without a usable length the head itself is rejected, hence a request failure and not a payload
  // error.
  add("content_length_not_a_number",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Length: lots\r\n\r\n" + kMethods)},
      same(request_failed()));
  add("content_length_negative",
      {send_bytes("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n" + kMethods)},
      same(request_failed()));
  add("chunked_well_formed",
      {send_bytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n" +
                  kMethods.substr(0, 5) + "\r\n" +
                  [&] {
                    // Chunk sizes are written in hexadecimal: 104 bytes less the 5 already sent
                    // leave 99, which is sent as 63.
                    std::ostringstream size;
                    size << std::hex << kMethods.size() - 5;
                    return size.str();
                  }() +
                  "\r\n" + kMethods.substr(5) + "\r\n0\r\n\r\n")},
      same(value(kMethods)));
  add("chunked_with_bad_chunk_size",
      {send_bytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n[]\r\n0\r\n\r\n")},
      same(invalid_payload()));
  // The document is complete, but without the closing zero-size chunk the client cannot know that,
  // so it must not accept it.
  add("chunked_cut_before_the_last_chunk",
      {send_bytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n[]\r\n")},
      same(invalid_payload()));
  // The compressed bytes are judged as they arrive; the expected error shows that the client does
  // not unpack them.
  add("gzip_body_without_being_asked",
      {send_bytes(answer("200 OK", kGzipped,
                         "Content-Type: application/json\r\nContent-Encoding: gzip\r\n"))},
      same(invalid_payload()));
  // With no length given, the close marks the end of the body, so here it is not an error.
  add("close_delimited_http_1_0", {send_bytes("HTTP/1.0 200 OK\r\n\r\n" + kMethods)},
      same(value(kMethods)));
  add("not_http_at_all", {send_bytes("SSH-2.0-OpenSSH_9.2\r\n")}, same(request_failed()));
  // Each filler line is 1,002 bytes, repeated up to 2 MiB. The head ends correctly, so its size is
  // the only ground for the failure.
  add("head_larger_than_a_megabyte",
      {send_bytes("HTTP/1.1 200 OK\r\n"),
       send_repeated("X-Filler: " + std::string(990, 'x') + "\r\n", std::size_t{1} << 21),
       send_bytes("Content-Length: 2\r\n\r\n[]")},
      same(request_failed()));

  // A peer that takes the connection and never reads the request.
  cases.push_back({"accepts_and_never_reads",
                   {},
                   request_failed("timed out"),
                   request_failed("timed out"),
                   milliseconds(1000),
                   false});
  return cases;
}

struct TimedOutcome {
  Outcome outcome;
  milliseconds took;
};

// Turns the callback of dispatch into a blocking call with an upper limit, and measures the time
// until the outcome is there.
TimedOutcome timed_command(LoginApiState& state, std::string_view name, milliseconds limit) {
  // Shared with the callback, which may still run after this function has given up waiting and
  // returned.
  auto promise = std::make_shared<std::promise<Outcome>>();
  auto future = promise->get_future();
  const auto started = Clock::now();
  dispatch(state, name, "{}",
           [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
  if (future.wait_for(limit) != std::future_status::ready) {
    // This text matches none of the prefixes in prefix_for, and the limit as duration exceeds the
    // allowed time, so a missing outcome fails both checks.
    return {Outcome::error("test: no outcome within the limit"), limit};
  }
  return {future.get(), std::chrono::duration_cast<milliseconds>(Clock::now() - started)};
}

std::string prefix_for(Expect kind, const std::string& label) {
  switch (kind) {
    case Expect::kRequestFailed:
      return "rest request failed: ";
    case Expect::kResponseFailed:
      return "rest response failed: ";
    case Expect::kInvalidPayload:
      return "invalid " + label + " payload: ";
    case Expect::kValue:
      break;
  }
  return "";
}

// The ASSERT macros leave only this helper, so the caller goes on to check the timing after a
// wrong outcome.
void check_outcome(const Outcome& outcome, const Expectation& expected, const std::string& label) {
  if (expected.kind == Expect::kValue) {
    ASSERT_TRUE(outcome.ok()) << outcome.error_text();
    EXPECT_EQ(outcome.json(), expected.text);
    return;
  }
  ASSERT_FALSE(outcome.ok()) << outcome.json().substr(0, 200);
  const std::string prefix = prefix_for(expected.kind, label);
  EXPECT_EQ(outcome.error_text().substr(0, prefix.size()), prefix) << outcome.error_text();
  EXPECT_NE(outcome.error_text().find(expected.text), std::string::npos)
      << "expected a mention of \"" << expected.text << "\" in: " << outcome.error_text();
  // Nothing of a 4xx/5xx body may reach the page.
  EXPECT_EQ(outcome.error_text().find("\"error\""), std::string::npos) << outcome.error_text();
}

// Found by googletest through the namespace of FaultCase, so it has to stay there. Without it a
// failing row would be printed as raw bytes.
void PrintTo(const FaultCase& row, std::ostream* out) {
  *out << row.name;
}

class ServiceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ServiceFaults, CommandsAndExitWorkSettleAsExpected) {
  const FaultCase& row = GetParam();
  // Separate peers keep the exit work's recorded requests and connections apart from those of the
  // two commands.
  RawPeer pass_peer(
      row.peer_reads ? Responder([&](const RawRequest&) { return row.steps; }) : Responder(),
      row.peer_reads);
  RawPeer methods_peer(
      row.peer_reads ? Responder([&](const RawRequest&) { return row.steps; }) : Responder(),
      row.peer_reads);
  RawPeer exit_peer(
      row.peer_reads ? Responder([&](const RawRequest&) { return row.steps; }) : Responder(),
      row.peer_reads);
  // Declared before the states: the I/O thread may still be inside quit() when
  // wait_for_quit() returns, and it has ended once the states are gone.
  RecordingHost host;
  auto pass_state = make_state(pass_peer.base_url(), row.timeout.count());
  auto methods_state = make_state(methods_peer.base_url(), row.timeout.count());
  auto exit_state = make_state(exit_peer.base_url(), row.timeout.count());

  // For a 2000 ms row this is 16,500 ms, well above the bounds asserted below, so a late answer is
  // still reported with its real duration.
  const milliseconds limit = row.timeout * 2 + kSlack + milliseconds(10000);
  const auto exit_started = Clock::now();
  // Returns while its requests are still under way, which lets the two commands run beside it.
  run_exit_work(*exit_state, host);
  // The explicit policy guarantees a thread of its own. The default may postpone the call until
  // get(), and the commands would no longer overlap.
  auto pass = std::async(std::launch::async,
                         [&] { return timed_command(*pass_state, "login_fetch_servers", limit); });
  auto methods = std::async(std::launch::async, [&] {
    return timed_command(*methods_state, "login_get_methods", limit);
  });
  const std::optional<int> quit = host.wait_for_quit(limit);
  // Taken before the futures are collected, so a slow command does not count towards the exit
  // work.
  const auto exit_took = std::chrono::duration_cast<milliseconds>(Clock::now() - exit_started);
  const TimedOutcome pass_result = pass.get();
  const TimedOutcome methods_result = methods.get();

  std::printf("timing %-45s fetch_servers %5lld ms, get_methods %5lld ms, exit work %5lld ms\n",
              row.name.c_str(), static_cast<long long>(pass_result.took.count()),
              static_cast<long long>(methods_result.took.count()),
              static_cast<long long>(exit_took.count()));
  {
    SCOPED_TRACE("login_fetch_servers");
    check_outcome(pass_result.outcome, row.pass_through, "servers");
    // A 2000 ms row allows 4500 ms for one command; the exit work below gets twice the time-out
    // plus the same slack.
    EXPECT_LT(pass_result.took, row.timeout + kSlack);
  }
  {
    SCOPED_TRACE("login_get_methods");
    check_outcome(methods_result.outcome, row.methods, "methods");
    EXPECT_LT(methods_result.took, row.timeout + kSlack);
  }
  {
    SCOPED_TRACE("exit work");
    EXPECT_EQ(quit, std::optional<int>(0));
    // Two requests, one after the other, each bounded by the time-out.
    EXPECT_LT(exit_took, row.timeout * 2 + kSlack);
    if (row.peer_reads) {
      std::vector<std::string> targets;
      for (const RawRequest& request : exit_peer.requests()) {
        targets.push_back(request.method + " " + request.target);
      }
      EXPECT_EQ(targets, (std::vector<std::string>{"POST /api/auth/user-exit",
                                                   "POST /api/runtime/shutdown"}));
    } else {
      // Nothing was read, so no targets can be compared. Two connections stand for the sign-out
      // and the shutdown.
      EXPECT_EQ(exit_peer.connection_count(), 2u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceFaults, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           // Names each test after its row, so a single fault can be selected with
                           // a filter.
                           return info.param.name;
                         });

// Memory before the table (after one warm-up exchange) and after it.
class MemoryLevel : public ::testing::Environment {
 public:
  void SetUp() override {
    use_one_allocator_arena();
    {
      // The warm-up puts one-time allocations into the baseline. Its scope ends before the
      // measurement, so the peer and the state are already destroyed by then.
      RawPeer peer(PeerSteps{send_bytes(answer("200 OK", kMethods))});
      auto state = make_state(peer.base_url(), 2000);
      run_command(*state, "login_get_methods", "{}");
    }
    before_ = memory_after_trim();
  }

  void TearDown() override {
    const MemoryFigures after = memory_after_trim();
    std::printf(
        "memory: resident %zu KiB before the table, %zu KiB after; in use %zu KiB before, "
        "%zu KiB after\n",
        before_.resident_kib, after.resident_kib, before_.in_use_kib, after.in_use_kib);
    // The figures are still printed under a sanitizer, but not judged.
    if (kUnderSanitizer) return;
    // The table moves several bodies of 64 MiB and more; a leak of any one of them shows far
    // above these margins.
    EXPECT_LT(after.in_use_kib, before_.in_use_kib + 4 * 1024);
    // 24 MiB for resident memory and 4 MiB for memory in use, both far below one 64 MiB body.
    EXPECT_LT(after.resident_kib, before_.resident_kib + 24 * 1024);
  }

 private:
  MemoryFigures before_;
};

// The variable exists so that registration happens during static initialisation, before the tests
// run. Googletest takes ownership of the object, so it must not be deleted here.
const auto* const kMemoryLevel = ::testing::AddGlobalTestEnvironment(new MemoryLevel);

}  // namespace
}  // namespace tarnwick::testing
