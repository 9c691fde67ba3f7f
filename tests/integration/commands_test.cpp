// Every service command against a real peer on loopback: the request it sends, the value it
// returns, and the session flags it keeps.
#include <gtest/gtest.h>

#include <set>

#include "commands/command_table.h"
#include "core/json_text.h"
#include "login_api/auth.h"
#include "test_peer.h"
#include "test_support.h"

namespace tarnwick {
namespace {

using testing::PeerScript;
using testing::run_command;
using testing::TestPeer;

// One row per call: what the service receives, or nothing for a command the dispatcher
// answers without a request, and the value the page gets where the command makes it
// itself (empty: the peer's answer passed through). Every service command has a row; a
// command the window host carries out is no dispatcher's (tarnwick-bridge's test and the
// window tests run those).
struct Sent {
  std::string method;
  std::string target;
  std::optional<std::string> body;  // nothing: no body and no Content-Type
};

struct Shape {
  std::string command;
  std::string args;
  std::optional<Sent> sent;
  std::string value{};  // "$BASE" stands for the peer's base address
};

// What the peer answers a request no script names.
constexpr std::string_view kPeerAnswer = "{}";

const Shape kShapes[] = {
    {"login_init", R"({"payload":1})", std::nullopt, R"({"apiBaseUrl":"$BASE"})"},
    {"login_set_remember", R"({"payload":{"remember":true,"z":0}})", std::nullopt,
     R"({"remember":true})"},
    {"login_get_methods", "{}", Sent{"GET", "/api/auth/methods", std::nullopt}, "[]"},
    {"login_select_method", R"({"payload":{"methodName":"pw","x":1}})",
     Sent{"POST", "/api/auth/select-method", R"({"methodName":"pw"})"}, R"({"methodName":"pw"})"},
    {"login_user_exit", "{}", Sent{"POST", "/api/auth/user-exit", std::nullopt}},
    {"login_try_authorize", R"({"payload":{}})",
     Sent{"POST", "/api/auth/try-authorize", R"({"refreshToken":null})"}},
    {"login_try_authorize", R"({"payload":{"refreshToken":"r-1"}})",
     Sent{"POST", "/api/auth/try-authorize", R"({"refreshToken":"r-1"})"}},
    {"login_authorize", R"({"payload":{"password":"p","login":"l","methodName":"m"}})",
     Sent{"POST", "/api/auth/authorize", R"({"login":"l","password":"p","methodName":"m"})"}},
    {"login_get_profiles_by_uuid", R"({"payload":{"userUuid":"u/1?x"}})",
     Sent{"GET", "/api/profiles/by-uuid/u%2F1%3Fx", std::nullopt}},
    {"login_get_current_user_profiles", "{}",
     Sent{"GET", "/api/profiles/current-user", std::nullopt}},
    {"login_fetch_profiles", "{}", Sent{"GET", "/api/profiles", std::nullopt}},
    {"login_fetch_servers", "{}", Sent{"GET", "/api/servers", std::nullopt}},
    {"login_get_server_by_uuid",
     R"({"payload":{"serverUuid":"3f2c6b1e-8a9d-4c2e-b7f1-0a1b2c3d4e5f"}})",
     Sent{"GET", "/api/servers/by-uuid/3f2c6b1e-8a9d-4c2e-b7f1-0a1b2c3d4e5f", std::nullopt}},
    {"login_get_server_by_uuid", R"({"payload":{"serverUuid":""}})",
     Sent{"GET", "/api/servers/by-uuid/", std::nullopt}},
    {"login_get_server_settings", "{\"payload\":{\"serverUuid\":\"\xd0\xa2 1\"}}",
     Sent{"GET", "/api/servers/settings/by-uuid/%D0%A2%201", std::nullopt}},
    {"login_save_server_settings",
     R"({"payload":{"serverUuid":"s","settings":{"flags":[{"name":"f","enabled":true}],"memory":4096,"added":"x"}}})",
     Sent{"POST", "/api/servers/settings/by-uuid/s",
          R"({"flags":[{"name":"f","enabled":true}],"memory":4096,"added":"x"})"}},
    {"login_save_server_settings", R"({"payload":{"serverUuid":"s","settings":null}})",
     Sent{"POST", "/api/servers/settings/by-uuid/s", "null"}},
    {"login_get_launch_state", R"({"payload":{"logsHeld":"3"}})",
     Sent{"GET", "/api/runtime/launch/state", std::nullopt},
     R"({"state":{},"logsVersion":"1","logsAppend":false})"},
    {"login_launch_minecraft", R"({"payload":{"serverUuid":"s","playerProfileId":null}})",
     Sent{"POST", "/api/runtime/launch",
          R"({"serverUuid":"s","playerProfileId":null,"playerProfileName":null})"}},
    {"login_launch_minecraft",
     R"({"payload":{"playerProfileName":"Zoe","serverUuid":"s","playerProfileId":"p"}})",
     Sent{"POST", "/api/runtime/launch",
          R"({"serverUuid":"s","playerProfileId":"p","playerProfileName":"Zoe"})"}},
    {"login_get_launch_state", "{}", Sent{"GET", "/api/runtime/launch/state", std::nullopt}},
    {"login_terminate_launch", "{}", Sent{"POST", "/api/runtime/launch/terminate", std::nullopt}},
    {"login_get_runtime_settings", "{}", Sent{"GET", "/api/runtime/settings", std::nullopt}},
    {"login_save_runtime_settings", R"({"payload":{}})",
     Sent{"POST", "/api/runtime/settings", "{}"}},
    {"login_save_runtime_settings", R"({"payload":{"debugEnabled":true,"closeAfterLaunch":null}})",
     Sent{"POST", "/api/runtime/settings", R"({"debugEnabled":true})"}},
    {"login_save_runtime_settings", R"({"payload":{"closeAfterLaunch":false}})",
     Sent{"POST", "/api/runtime/settings", R"({"closeAfterLaunch":false})"}},
};

TEST(Commands, EachSendsItsRequestWithTheExactShape) {
  TestPeer peer;
  peer.on("GET", "/auth/methods", PeerScript::json("[]"));
  auto state = testing::make_state(peer.base_url() + "/");
  std::size_t sent = 0;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.command + " " + shape.args);
    const Outcome outcome = run_command(*state, shape.command, shape.args);
    if (!shape.value.empty()) {
      std::string value = shape.value;
      if (const auto at = value.find("$BASE"); at != std::string::npos) {
        value.replace(at, 5, peer.base_url());
      }
      EXPECT_EQ(outcome, Outcome::value(value)) << outcome.error_text();
    } else {
      EXPECT_EQ(outcome, Outcome::value(std::string(kPeerAnswer)));
    }
    if (!shape.sent) {
      EXPECT_EQ(peer.requests().size(), sent) << "sent a request";
      continue;
    }
    ASSERT_TRUE(peer.wait_for_requests(++sent));
    const auto request = peer.requests().back();
    EXPECT_EQ(request.method, shape.sent->method);
    EXPECT_EQ(request.target, shape.sent->target);
    if (shape.sent->body) {
      EXPECT_EQ(request.body, *shape.sent->body);
      EXPECT_EQ(request.header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(request.body, "");
      EXPECT_FALSE(request.has_header("Content-Type"));
    }
  }
}

TEST(Commands, TheShapeTableCoversEveryServiceCommand) {
  std::set<std::string> covered;
  for (const Shape& shape : kShapes) covered.insert(shape.command);
  std::set<std::string> names;
  for (const CommandRow& command : command_table()) {
    if (command.target == CommandTarget::kService) names.emplace(command.name);
  }
  EXPECT_EQ(covered, names);
}

TEST(Commands, CommandsWithoutInputIgnoreWhateverArgumentsTheyGet) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::json("[1]"));
  auto state = testing::make_state(peer.base_url());
  // The last two texts are not JSON at all, yet the command still runs: for a command without
  // input, the arguments never lead to an error.
  for (const char* args : {"{}", R"({"payload":5})", "[1,2]", "not json", ""}) {
    EXPECT_EQ(run_command(*state, "login_fetch_servers", args), Outcome::value("[1]")) << args;
  }
}

TEST(Commands, PassThroughAnswersComeBackUnchanged) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  const struct {
    std::string body;
    std::string value;
  } cases[] = {
      {"null", "null"},
      {"42", "42"},
      {"\"sector\"", "\"sector\""},
      {" \n{\"b\" : 1.50, \"a\":[ ],\n \"s\": \" x \\\" y \"}\r\n",
       "{\"b\":1.50,\"a\":[],\"s\":\" x \\\" y \"}"},
      {"[{\"uuid\":\"u\"}]", "[{\"uuid\":\"u\"}]"},
  };
  for (const auto& c : cases) {
    peer.on("GET", "/runtime/launch/state", PeerScript::json(c.body));
    EXPECT_EQ(run_command(*state, "login_get_launch_state", "{}"), Outcome::value(c.value));
  }
}

// The page's polls name the log they hold and get only what was added, made compact; a
// plain poll, a failed request or an argument fault is as it always was.
TEST(Commands, LaunchStatePollsThatHoldALogGetOnlyTheNewEntries) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  // Each call scripts the peer's next answer first, so the log appears to grow from one poll to
  // the next while the state keeps its memory of earlier ones.
  const auto poll = [&](const std::string& body, const std::string& args) {
    peer.on("GET", "/runtime/launch/state", PeerScript::json(body));
    return run_command(*state, "login_get_launch_state", args);
  };
  // An empty logsHeld means the page holds nothing yet: it gets the whole log, a first version to
  // quote next time, and logsAppend false, meaning replace and not extend.
  EXPECT_EQ(poll(R"({"logs":["a"]})", R"({"payload":{"logsHeld":""}})"),
            Outcome::value(R"({"state":{"logs":["a"]},"logsVersion":"1","logsAppend":false})"));
  // The page quotes version 1, which stood for ["a"], so only "b" is sent, marked as an addition
  // and given version 2. The other members of the state come along in full.
  EXPECT_EQ(
      poll(R"({"logs": ["a", "b"], "stage":"download"})", R"({"payload":{"logsHeld":"1"}})"),
      Outcome::value(
          R"({"state":{"logs":["b"],"stage":"download"},"logsVersion":"2","logsAppend":true})"));
  // Plain polls return the bare state without a version and use none up: after this poll and the
  // next, version 2 is still good and the following relayed answer is numbered 3.
  EXPECT_EQ(poll(R"({"logs":["a","b"]})", "{}"), Outcome::value(R"({"logs":["a","b"]})"));
  EXPECT_EQ(poll(R"({"logs":["a","b"]})", R"({"payload":{"logsHeld":null}})"),
            Outcome::value(R"({"logs":["a","b"]})"));
  EXPECT_EQ(poll(R"({"logs": ["a", "b", "c"]})", R"({"payload":{"logsHeld":"2"}})"),
            Outcome::value(R"({"state":{"logs":["c"]},"logsVersion":"3","logsAppend":true})"));
  // A number is not taken as a held version, even when it equals the current one, so the whole
  // state comes back in the plain form.
  EXPECT_EQ(poll(R"({"logs":["a","b","c"]})", R"({"payload":{"logsHeld":3}})"),
            Outcome::value(R"({"logs":["a","b","c"]})"));
  EXPECT_EQ(poll("not json", R"({"payload":{"logsHeld":"3"}})").ok(), false);
  // A failed poll leaves what the page holds as it was.
  EXPECT_EQ(poll(R"({"logs": ["a", "b", "c", "d"]})", R"({"payload":{"logsHeld":"3"}})"),
            Outcome::value(R"({"state":{"logs":["d"]},"logsVersion":"4","logsAppend":true})"));
}

// The launch state takes no input: only a text `logsHeld` inside an object `payload` turns
// the relay on. Anything else in its arguments leaves it the plain pass-through, never an
// argument error, and the request goes out every time.
TEST(Commands, LaunchStateRelaysOnlyForATextLogsHeld) {
  TestPeer peer;
  peer.on("GET", "/runtime/launch/state", PeerScript::json(R"({"logs": ["a"]})"));
  auto state = testing::make_state(peer.base_url());
  const std::string too_deep =
      R"({"payload":{"logsHeld":"",)" + std::string(600, '[') + std::string(600, ']') + "}}";
  const struct {
    std::string args;
    bool relayed;
  } cases[] = {
      {"{}", false},
      {R"({"payload":null})", false},
      {R"({"payload":5})", false},
      {R"({"payload":"logsHeld"})", false},
      {R"({"payload":[{"logsHeld":""}]})", false},
      {R"({"payload":{}})", false},
      {R"({"payload":{"stray":1,"other":[true]}})", false},
      {R"({"payload":{"logsHeld":null}})", false},
      {R"({"payload":{"logsHeld":3}})", false},
      {R"({"payload":{"logsHeld":true}})", false},
      {R"({"payload":{"logsHeld":["1"]}})", false},
      {R"({"payload":{"logsHeld":{}}})", false},
      {R"({"payload":{"logsHeld":"1","logsHeld":"1"}})", false},  // given twice
      {R"({"logsHeld":""})", false},                              // beside `payload`
      {R"({"stray":1})", false},
      {"[1,2]", false},
      {"not json", false},
      {too_deep, false},
      {R"({"payload":{"logsHeld":""}})", true},
      {R"({"payload":{"stray":1,"logsHeld":""}})", true},
      {R"({"payload":{"logsHeld":"7"}})", true},  // a version never given: the whole log
  };
  std::size_t sent = 0;
  // Counts only the relayed cases, because the plain ones hand out no version. The three relayed
  // rows thus expect "1", "2" and "3" although the log is the same each time, and each gets the
  // whole log because none quotes a version it was given.
  int version = 0;
  for (const auto& c : cases) {
    // The cut keeps the trace readable for the row with over a thousand brackets.
    SCOPED_TRACE(c.args.substr(0, 80));
    const std::string expected = c.relayed
                                     ? R"({"state":{"logs":["a"]},"logsVersion":")" +
                                           std::to_string(++version) + R"(","logsAppend":false})"
                                     : R"({"logs":["a"]})";
    EXPECT_EQ(run_command(*state, "login_get_launch_state", c.args), Outcome::value(expected));
    EXPECT_TRUE(peer.wait_for_requests(++sent));
  }
}

TEST(Commands, MethodsAreReencodedWithTheirFiveMembersHiddenOnesIncluded) {
  TestPeer peer;
  // The peer lists members out of order and adds "extra". The expected answer has name,
  // displayName, visible, features and details in that order, without "extra". A method with
  // visible false is kept, and null details stay null.
  peer.on("GET", "/auth/methods",
          PeerScript::json(
              R"([{"visible":false,"name":"a","displayName":"A","features":["x"],)"
              R"("details":{"u":1},"extra":true},)"
              R"({"name":"b","displayName":"B","visible":true,"features":[],"details":null}])"));
  auto state = testing::make_state(peer.base_url());
  EXPECT_EQ(run_command(*state, "login_get_methods", "{}"),
            Outcome::value(R"([{"name":"a","displayName":"A","visible":false,"features":["x"],)"
                           R"("details":{"u":1}},{"name":"b","displayName":"B","visible":true,)"
                           R"("features":[],"details":null}])"));
}

TEST(Commands, InitAndRememberAnswerWithoutARequest) {
  TestPeer peer;
  // All three trailing slashes are trimmed: login_init reports the address without them. Its
  // payload of 1 is ignored, as the command takes no input.
  auto state = testing::make_state(peer.base_url() + "///");
  EXPECT_EQ(run_command(*state, "login_init", R"({"payload":1})"),
            Outcome::value("{\"apiBaseUrl\":" + quote_json(peer.base_url()) + "}"));
  EXPECT_EQ(run_command(*state, "login_set_remember", R"({"payload":{"remember":true,"z":0}})"),
            Outcome::value(R"({"remember":true})"));
  EXPECT_TRUE(peer.requests().empty());
}

TEST(Commands, UnknownNamesAreRejected) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  // The answer repeats the name as it was asked for. A name from outside the bridge's own
  // commands, such as window_close, is refused with the same wording as one that is made up.
  EXPECT_EQ(run_command(*state, "login_nope", "{}"),
            Outcome::error("Command login_nope not found"));
  EXPECT_EQ(run_command(*state, "window_close", "{}"),
            Outcome::error("Command window_close not found"));
}

TEST(Commands, ArgumentErrorsSendNothingAndTouchNoFlag) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  // A missing payload and a payload with a bad field give different texts: the first names the
  // missing key, the others name the command and then the reason.
  EXPECT_EQ(run_command(*state, "login_select_method", "{}"),
            Outcome::error("command login_select_method missing required key payload"));
  // Only the fixed start of the message is compared; the decoder's own reason follows it.
  EXPECT_EQ(run_command(*state, "login_get_server_by_uuid", R"({"payload":{"serverUuid":7}})")
                .error_text()
                .rfind("invalid args `payload` for command `login_get_server_by_uuid`: ", 0),
            0u);
  // Leaving out settings is an error, whereas an explicit null is accepted and sent as the body
  // "null", as the shape table shows.
  EXPECT_EQ(run_command(*state, "login_save_server_settings", R"({"payload":{"serverUuid":"s"}})"),
            Outcome::error("invalid args `payload` for command `login_save_server_settings`: "
                           "missing field `settings`"));
  EXPECT_EQ(run_command(*state, "login_set_remember", R"({"payload":{"remember":"true"}})").ok(),
            false);
  // The local starts as the opposite of the expected value, so the check passes only if with_lock
  // really ran and the cell still held false. The "unset" text below plays the same part for the
  // method.
  bool remember = true;
  state->remember_session().with_lock([&](bool& value) { remember = value; });
  EXPECT_FALSE(remember);
  std::optional<std::string> method = "unset";
  state->selected_method().with_lock([&](auto& value) { method = value; });
  EXPECT_EQ(method, std::nullopt);
  EXPECT_TRUE(peer.requests().empty());
}

// --- session flags ------------------------------------------------------------------

std::string authorize_body_sent(TestPeer& peer) {
  // Returns the body of the first authorize request, so a test should send just one. The fallback
  // text differs from an empty body, which makes a request that was never sent visible in the
  // failure message.
  for (const auto& request : peer.requests()) {
    if (request.target == "/api/auth/authorize") return request.body;
  }
  return "<none>";
}

TEST(SessionFlags, AuthorizeWithoutMethodSendsTheStoredOneEvenWhenTheServiceWasDown) {
  int down_port;
  {
    // The inner scope destroys this peer and keeps only its port number, giving an address where
    // the service has stopped.
    TestPeer gone;
    down_port = gone.port();
  }
  TestPeer peer;
  // Selecting against a stopped service still succeeds and stores the name.
  auto offline = testing::make_state("http://127.0.0.1:" + std::to_string(down_port) + "/api");
  // The failed request does not show in the outcome. The command answers with the name it was
  // given, and the cell is read directly below because no authorize can reach a stopped service.
  EXPECT_EQ(run_command(*offline, "login_select_method", R"({"payload":{"methodName":"mail"}})"),
            Outcome::value(R"({"methodName":"mail"})"));
  std::optional<std::string> stored;
  offline->selected_method().with_lock([&](auto& value) { stored = value; });
  EXPECT_EQ(stored, std::optional<std::string>("mail"));

  auto state = testing::make_state(peer.base_url());
  // An answer of 500 is treated like no answer: selecting still succeeds, and the authorize that
  // follows fills in "mail" from the cell although its own arguments name no method.
  peer.on("POST", "/auth/select-method", PeerScript::json("", 500));
  ASSERT_TRUE(
      run_command(*state, "login_select_method", R"({"payload":{"methodName":"mail"}})").ok());
  ASSERT_TRUE(
      run_command(*state, "login_authorize", R"({"payload":{"login":"l","password":"p"}})").ok());
  EXPECT_EQ(authorize_body_sent(peer), R"({"login":"l","password":"p","methodName":"mail"})");
}

TEST(SessionFlags, AGivenMethodWinsAndLeavesTheStoredOneAlone) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  ASSERT_TRUE(
      run_command(*state, "login_select_method", R"({"payload":{"methodName":"mail"}})").ok());
  // Any text counts as given, the empty one included, so "" is sent and "mail" is not put in its
  // place. Authorize also does not write its method back to the cell.
  ASSERT_TRUE(run_command(*state, "login_authorize",
                          R"({"payload":{"login":"l","password":"p","methodName":""}})")
                  .ok());
  EXPECT_EQ(authorize_body_sent(peer), R"({"login":"l","password":"p","methodName":""})");
  std::optional<std::string> stored;
  state->selected_method().with_lock([&](auto& value) { stored = value; });
  EXPECT_EQ(stored, std::optional<std::string>("mail"));
}

TEST(SessionFlags, NoGivenAndNoStoredMethodSendsNull) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  // A null methodName is treated as absent, so the stored method would be used if there were one.
  // With the cell empty too, the member stays in the body as null instead of being left out.
  ASSERT_TRUE(run_command(*state, "login_authorize",
                          R"({"payload":{"login":"l","password":"p","methodName":null}})")
                  .ok());
  EXPECT_EQ(authorize_body_sent(peer), R"({"login":"l","password":"p","methodName":null})");
}

void poison(FlagCell<std::optional<std::string>>& cell) {
  // An exception that leaves the callback marks the cell as poisoned, and with_lock passes it on
  // to the caller. Later uses of that cell then fail.
  EXPECT_THROW(cell.with_lock([](auto&) { throw std::runtime_error("holder died"); }),
               std::runtime_error);
}

TEST(SessionFlags, PoisonedCellsFailTheirCommandsBeforeAnyRequest) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  poison(state->selected_method());
  // The helper fits only the optional text cell, so the bool cell is poisoned by hand. Throwing an
  // int shows that the exception need not derive from std::exception.
  EXPECT_THROW(state->remember_session().with_lock([](bool&) { throw 1; }), int);

  // Selecting a method must store it before sending, so a poisoned cell stops the command with an
  // error and the peer sees nothing. Authorize without a method fails the same way, because it has
  // to read the cell to build its body.
  EXPECT_EQ(run_command(*state, "login_select_method", R"({"payload":{"methodName":"m"}})"),
            Outcome::error("selected_method mutex poisoned"));
  EXPECT_EQ(run_command(*state, "login_authorize", R"({"payload":{"login":"l","password":"p"}})"),
            Outcome::error("selected_method mutex poisoned"));
  EXPECT_EQ(run_command(*state, "login_set_remember", R"({"payload":{"remember":true}})"),
            Outcome::error("remember_session mutex poisoned"));
  EXPECT_TRUE(peer.requests().empty());
  // A given method does not need the cell.
  EXPECT_TRUE(run_command(*state, "login_authorize",
                          R"({"payload":{"login":"l","password":"p","methodName":"m"}})")
                  .ok());
}

}  // namespace
}  // namespace tarnwick
