// The request cycle against a real peer: which prefix each kind of failure gets.
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "login_api/state.h"
#include "test_peer.h"
#include "test_support.h"

namespace tarnwick {
namespace {

using testing::PeerScript;
using testing::run_command;
using testing::TestPeer;

// rfind with start position 0 can match only at the very beginning, so a prefix found later in the
// text does not count.
bool starts_with(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The return value is read before the destructor of gone runs, so the caller gets a port that had
// a peer a moment ago and has none now.
int stopped_service_port() {
  TestPeer gone;
  return gone.port();
}

struct Forwarder {
  std::string command;
  std::string args;
};

// The arguments here are complete enough for each command to get as far as its request; a rejected
// argument would fail with another prefix. login_select_method is left out because it succeeds
// even when the request fails.
const Forwarder kForwarders[] = {
    {"login_get_methods", "{}"},
    {"login_user_exit", "{}"},
    {"login_try_authorize", R"({"payload":{}})"},
    {"login_authorize", R"({"payload":{"login":"l","password":"p"}})"},
    {"login_get_profiles_by_uuid", R"({"payload":{"userUuid":"u"}})"},
    {"login_get_current_user_profiles", "{}"},
    {"login_fetch_profiles", "{}"},
    {"login_fetch_servers", "{}"},
    {"login_get_server_by_uuid", R"({"payload":{"serverUuid":"s"}})"},
    {"login_get_server_settings", R"({"payload":{"serverUuid":"s"}})"},
    {"login_save_server_settings", R"({"payload":{"serverUuid":"s","settings":{}}})"},
    {"login_launch_minecraft", R"({"payload":{"serverUuid":"s"}})"},
    {"login_get_launch_state", "{}"},
    {"login_terminate_launch", "{}"},
    {"login_get_runtime_settings", "{}"},
    {"login_save_runtime_settings", R"({"payload":{}})"},
};

TEST(Transport, EveryForwarderFailsAsARequestFailureWhenTheServiceIsDown) {
  const std::string base = "http://127.0.0.1:" + std::to_string(stopped_service_port()) + "/api";
  // Three ways to have no service: a port without a listener, an empty base and a text that is no
  // URL. With 16 commands each, that makes 48 runs, and all must end with the same prefix.
  for (const std::string& base_url : {base, std::string(""), std::string("::not a url::")}) {
    // A bad base URL must not stop the state from being made; the failure shows up only when a
    // command runs. The 16 commands share one state, so a failed request must leave it usable for
    // the next.
    auto state = testing::make_state(base_url);
    for (const Forwarder& forwarder : kForwarders) {
      const Outcome outcome = run_command(*state, forwarder.command, forwarder.args);
      ASSERT_FALSE(outcome.ok()) << forwarder.command;
      EXPECT_TRUE(starts_with(outcome.error_text(), "rest request failed: "))
          << forwarder.command << " at '" << base_url << "': " << outcome.error_text();
    }
  }
}

TEST(Transport, ErrorStatusesFailWithTheStatusAndNeverPassTheBodyOn) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  const struct {
    std::string method, path, command;
    int status;
  } cases[] = {
      {"GET", "/servers", "login_fetch_servers", 404},
      {"GET", "/servers", "login_fetch_servers", 500},
      {"POST", "/auth/user-exit", "login_user_exit", 401},
      {"POST", "/runtime/launch/terminate", "login_terminate_launch", 503},
      {"GET", "/auth/methods", "login_get_methods", 400},
      {"GET", "/auth/methods", "login_get_methods", 599},
  };
  for (const auto& c : cases) {
    // Setting a script again for the same route has to replace the old one: /servers answers 404
    // first and 500 in the next row, and the text must then contain 500.
    peer.on(c.method, c.path, PeerScript::json(R"({"error":"secret service detail"})", c.status));
    const Outcome outcome = run_command(*state, c.command, "{}");
    ASSERT_FALSE(outcome.ok());
    const std::string& text = outcome.error_text();
    EXPECT_TRUE(starts_with(text, "rest response failed: ")) << text;
    EXPECT_NE(text.find(std::to_string(c.status)), std::string::npos) << text;
    // The body holds a marker text, so finding it in the error would mean that the service's own
    // words reach the caller.
    EXPECT_EQ(text.find("secret service detail"), std::string::npos) << text;
  }
}

TEST(Transport, UnreadableOrUndecodableBodiesFailWithTheEndpointLabel) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url(), 1000);
  // This is valid JSON of 200004 bytes, so the stalled and dropped cases can fail only because the
  // rest never arrives, not because of what the body says.
  const std::string big_body = "[\"" + std::string(200000, 'x') + "\"]";
  PeerScript stalled = PeerScript::with_mode(PeerScript::Mode::kStallBody, big_body);
  PeerScript dropped = PeerScript::with_mode(PeerScript::Mode::kDropBody, big_body);
  // 204 counts as a success status, so this case gets past the status check and fails later, when
  // the empty body is decoded.
  PeerScript no_content = PeerScript::json("", 204);
  // The label in each prefix belongs to the endpoint and differs from both command and path, such
  // as userExit for /auth/user-exit. "{} {}" and "[1] garbage" begin with a complete value, so
  // they show that text after it is refused. The methods row is valid JSON of the wrong shape: an
  // object where a list is expected.
  const struct {
    std::string method, path, command;
    PeerScript script;
    std::string prefix;
  } cases[] = {
      {"GET", "/servers", "login_fetch_servers", PeerScript::json(""), "invalid servers payload: "},
      {"POST", "/runtime/launch/terminate", "login_terminate_launch", PeerScript::json(""),
       "invalid launchTerminate payload: "},
      {"POST", "/auth/user-exit", "login_user_exit", no_content, "invalid userExit payload: "},
      {"GET", "/profiles", "login_fetch_profiles", PeerScript::json("{} {}"),
       "invalid fetchProfiles payload: "},
      {"GET", "/runtime/settings", "login_get_runtime_settings", PeerScript::json("<html>"),
       "invalid runtimeSettings payload: "},
      {"GET", "/profiles/current-user", "login_get_current_user_profiles",
       PeerScript::json("[1] garbage"), "invalid currentUserProfiles payload: "},
      {"GET", "/auth/methods", "login_get_methods", PeerScript::json(R"({"not":"a list"})"),
       "invalid methods payload: "},
      {"GET", "/runtime/launch/state", "login_get_launch_state", stalled,
       "invalid launchState payload: "},
      {"GET", "/runtime/launch/state", "login_get_launch_state", dropped,
       "invalid launchState payload: "},
  };
  for (const auto& c : cases) {
    peer.on(c.method, c.path, c.script);
    const Outcome outcome = run_command(*state, c.command, "{}");
    ASSERT_FALSE(outcome.ok()) << c.command;
    EXPECT_TRUE(starts_with(outcome.error_text(), c.prefix)) << outcome.error_text();
  }
  peer.release_held();
}

// The arrival of the head divides the two prefixes: a time out before it is a request failure,
// while a body that stalls after it is a payload error.
TEST(Transport, NoHeadBeforeTheTimeOutIsARequestFailure) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::with_mode(PeerScript::Mode::kHang));
  auto state = testing::make_state(peer.base_url(), 1000);
  const Outcome outcome = run_command(*state, "login_fetch_servers", "{}");
  EXPECT_TRUE(starts_with(outcome.error_text(), "rest request failed: ")) << outcome.error_text();
  // Exactly one request means that it did reach the peer and was not sent again after the time
  // out.
  EXPECT_EQ(peer.requests().size(), 1u);
  // This comes after the checks, because letting the peer go on earlier could give the command its
  // answer before the time out.
  peer.release_held();
}

TEST(Transport, AZeroTimeOutFailsEveryRequestWithoutSendingIt) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url(), 0);
  const Outcome outcome = run_command(*state, "login_fetch_servers", "{}");
  EXPECT_TRUE(starts_with(outcome.error_text(), "rest request failed: ")) << outcome.error_text();
  // A refused connection has the same prefix, so the words "timed out" are what tell the two
  // causes apart.
  EXPECT_NE(outcome.error_text().find("timed out"), std::string::npos);
  // login_init works even with a zero time out, since it sends no request; the check below covers
  // both commands.
  EXPECT_EQ(run_command(*state, "login_init", "{}").ok(), true);
  EXPECT_TRUE(peer.requests().empty());
}

TEST(Transport, TheLargestTimeOutStillCompletesRequests) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::json("[\"ok\"]"));
  // This is 2^64 - 1, the largest 64-bit unsigned value. Added unchecked to the current time it
  // would wrap round to a deadline in the past, and the request would fail at once.
  auto state = testing::make_state(peer.base_url(), 18446744073709551615ull);
  EXPECT_EQ(run_command(*state, "login_fetch_servers", "{}"), Outcome::value("[\"ok\"]"));
}

TEST(Transport, SelectMethodIgnoresEveryKindOfFailure) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url(), 1000);
  // One script for each stage that can fail: the status, the decoding of the body and the wait for
  // the head. The last one takes the whole time out.
  for (PeerScript script : {PeerScript::json("", 500), PeerScript::json("not json"),
                            PeerScript::with_mode(PeerScript::Mode::kHang)}) {
    peer.on("POST", "/auth/select-method", script);
    // None of the scripts sends "m", so the result is built from the argument. Success here
    // therefore says nothing about whether the service accepted the method.
    EXPECT_EQ(run_command(*state, "login_select_method", R"({"payload":{"methodName":"m"}})"),
              Outcome::value(R"({"methodName":"m"})"));
  }
  peer.release_held();
}

TEST(Transport, OversizedBodiesAreCutOffAsPayloadErrors) {
  TestPeer peer;
  // The body is 4100 bytes long, 4096 letters and four characters of JSON around them, against a
  // limit of 1024.
  peer.on("GET", "/servers", PeerScript::json("[\"" + std::string(4096, 'x') + "\"]"));
  HttpClientOptions options;
  options.max_body_bytes = 1024;
  auto made = make_login_api_state(peer.base_url(), options);
  ASSERT_TRUE(made.has_value());
  // The first star opens the result, the second the pointer in it. The reference is valid only as
  // long as made lives.
  auto& state = **made;
  EXPECT_EQ(run_command(state, "login_fetch_servers", "{}"),
            Outcome::error("invalid servers payload: error reading the response body: the "
                           "response body is larger than 1024 bytes"));
}

TEST(Transport, ConnectionsAreReusedBetweenRequests) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run_command(*state, "login_fetch_servers", "{}").ok());
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 3u);
  // remote_port is the client's end of the connection as the peer sees it; the same number for
  // requests made one after another shows that the connection stayed open.
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);
  EXPECT_EQ(requests[1].remote_port, requests[2].remote_port);
}

TEST(Transport, RedirectsAreHandedBackNotFollowed) {
  TestPeer peer;
  PeerScript moved = PeerScript::json("\"moved\"", 302);
  // The header gives a client that follows redirects somewhere to go; such a client would send a
  // second request and fail the count below.
  moved.headers.emplace("Location", "/api/elsewhere");
  peer.on("GET", "/servers", moved);
  auto state = testing::make_state(peer.base_url());
  // A 302 is no error status here, so its body is decoded and returned like that of a 200.
  EXPECT_EQ(run_command(*state, "login_fetch_servers", "{}"), Outcome::value("\"moved\""));
  EXPECT_EQ(peer.requests().size(), 1u);
}

}  // namespace
}  // namespace tarnwick
