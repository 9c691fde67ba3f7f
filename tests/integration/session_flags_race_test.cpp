// Many threads select methods, set the remember flag and authorize at once. Afterwards the
// flags hold the last write, every authorize body carries the given method or a method that
// was really stored (never an older one of the same thread, never garbage), and the exit
// work follows the remember flag. Run under the thread sanitizer it also proves the flags
// free of data races.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "login_api/state.h"
#include "process_memory.h"
#include "raw_peer.h"
#include "shell/exit_work.h"
#include "test_support.h"

namespace tarnwick::testing {
namespace {

constexpr int kThreads = kUnderSanitizer ? 6 : 16;
constexpr int kRounds = kUnderSanitizer ? 12 : 40;

PeerSteps small_answer(const RawRequest&) {
  return {send_bytes(http_answer("200 OK", R"({"ok":true})")), keep_alive()};
}

std::string name_of(const char* kind, int thread, int round) {
  return std::string(kind) + "-" + std::to_string(thread) + "-" + std::to_string(round);
}

// "m-3-17" -> {3, 17}; {-1, -1} for any other text.
std::pair<int, int> selection_origin(const std::string& name) {
  int thread = -1;
  int round = -1;
  if (std::sscanf(name.c_str(), "m-%d-%d", &thread, &round) != 2) return {-1, -1};
  if (name != name_of("m", thread, round)) return {-1, -1};
  return {thread, round};
}

std::string args_of(const nlohmann::json& payload) {
  return nlohmann::json{{"payload", payload}}.dump();
}

void one_thread(LoginApiState& state, int thread) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string method = name_of("m", thread, round);
    const Outcome selected =
        run_command(state, "login_select_method", args_of({{"methodName", method}}));
    ASSERT_TRUE(selected.ok()) << selected.error_text();
    EXPECT_EQ(selected.json(), R"({"methodName":")" + method + "\"}");

    const bool remember = (thread + round) % 2 == 0;
    const Outcome remembered =
        run_command(state, "login_set_remember", args_of({{"remember", remember}}));
    ASSERT_TRUE(remembered.ok()) << remembered.error_text();
    EXPECT_EQ(remembered.json(),
              std::string(R"({"remember":)") + (remember ? "true" : "false") + "}");

    const Outcome stored = run_command(state, "login_authorize",
                                       args_of({{"login", name_of("stored", thread, round)},
                                                {"password", name_of("p", thread, round)}}));
    ASSERT_TRUE(stored.ok()) << stored.error_text();

    const Outcome given = run_command(state, "login_authorize",
                                      args_of({{"login", name_of("given", thread, round)},
                                               {"password", name_of("p", thread, round)},
                                               {"methodName", name_of("g", thread, round)}}));
    ASSERT_TRUE(given.ok()) << given.error_text();
  }
}

TEST(SessionFlagsRace, FlagsStayConsistentUnderConcurrentWrites) {
  RawPeer peer(small_answer);
  // Declared before the state: the I/O thread may still be inside quit() when
  // wait_for_quit() returns, and it has ended once the state is gone.
  RecordingHost remembered_host;
  RecordingHost forgetting_host;
  auto state = make_state(peer.base_url(), 20000);
  ASSERT_TRUE(
      run_command(*state, "login_select_method", args_of({{"methodName", "initial"}})).ok());

  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&state, thread] { one_thread(*state, thread); });
  }
  for (std::thread& t : threads) t.join();

  EXPECT_FALSE(state->selected_method().poisoned());
  EXPECT_FALSE(state->remember_session().poisoned());

  // Every authorize body: the given method, or a method some thread really stored and this
  // thread's latest selection or a later one.
  std::size_t authorizations = 0;
  for (const RawRequest& request : peer.requests()) {
    if (request.target != "/api/auth/authorize") continue;
    ++authorizations;
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << request.body;
    const std::string login = body.value("login", "");
    int thread = -1;
    int round = -1;
    char kind[16] = {};
    ASSERT_EQ(std::sscanf(login.c_str(), "%15[a-z]-%d-%d", kind, &thread, &round), 3) << login;
    EXPECT_EQ(body.value("password", ""), name_of("p", thread, round));
    ASSERT_TRUE(body.contains("methodName") && body["methodName"].is_string()) << request.body;
    const std::string method = body["methodName"];
    if (std::string(kind) == "given") {
      EXPECT_EQ(method, name_of("g", thread, round));
      continue;
    }
    const auto [by_thread, in_round] = selection_origin(method);
    ASSERT_GE(by_thread, 0) << "not a stored method: " << method;
    ASSERT_LT(by_thread, kThreads);
    ASSERT_LT(in_round, kRounds);
    if (by_thread == thread) {
      EXPECT_GE(in_round, round) << "thread " << thread << " round " << round
                                 << " authorized with its own older selection " << method;
    }
  }
  EXPECT_EQ(authorizations, static_cast<std::size_t>(kThreads * kRounds * 2));

  // The last write wins, for both flags, and the exit work follows the remember flag.
  ASSERT_TRUE(run_command(*state, "login_select_method", args_of({{"methodName", "final"}})).ok());
  ASSERT_TRUE(run_command(*state, "login_set_remember", args_of({{"remember", true}})).ok());
  ASSERT_TRUE(run_command(*state, "login_authorize",
                          args_of({{"login", "last-0-0"}, {"password", "p-0-0"}}))
                  .ok());
  const std::size_t seen = peer.requests().size();
  run_exit_work(*state, remembered_host);
  ASSERT_EQ(remembered_host.wait_for_quit(), std::optional<int>(0));
  ASSERT_TRUE(run_command(*state, "login_set_remember", args_of({{"remember", false}})).ok());
  run_exit_work(*state, forgetting_host);
  ASSERT_EQ(forgetting_host.wait_for_quit(), std::optional<int>(0));

  state.reset();
  std::vector<std::string> tail;
  const auto requests = peer.requests();
  for (std::size_t i = seen - 1; i < requests.size(); ++i) {
    tail.push_back(
        requests[i].target +
        (requests[i].target == "/api/auth/authorize"
             ? " " + nlohmann::json::parse(requests[i].body)["methodName"].get<std::string>()
             : ""));
  }
  EXPECT_EQ(tail, (std::vector<std::string>{"/api/auth/authorize final", "/api/runtime/shutdown",
                                            "/api/auth/user-exit", "/api/runtime/shutdown"}));
}

}  // namespace
}  // namespace tarnwick::testing
