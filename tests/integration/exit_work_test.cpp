// The exit work against a real peer: which requests it sends, in which order, that each is
// awaited, and that the application always ends with status 0.
#include "shell/exit_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "commands/command_table.h"
#include "test_peer.h"
#include "test_support.h"

namespace tarnwick {
namespace {

using testing::PeerScript;
using testing::RecordingHost;
using testing::TestPeer;

std::vector<std::string> targets(const TestPeer& peer) {
  std::vector<std::string> result;
  for (const auto& request : peer.requests())
    result.push_back(request.method + " " + request.target);
  return result;
}

void expect_bare_posts(const TestPeer& peer) {
  for (const auto& request : peer.requests()) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "");
    EXPECT_FALSE(request.has_header("Content-Type")) << request.target;
  }
}

TEST(ExitWork, SignsOutThenShutsDownThenQuitsWithZero) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url() + "/");
  RecordingHost host;
  run_exit_work(*state, host);
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
  EXPECT_EQ(targets(peer),
            (std::vector<std::string>{"POST /api/auth/user-exit", "POST /api/runtime/shutdown"}));
  expect_bare_posts(peer);
}

TEST(ExitWork, ARememberedSessionOnlyShutsDown) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  ASSERT_TRUE(
      testing::run_command(*state, "login_set_remember", R"({"payload":{"remember":true}})").ok());
  RecordingHost host;
  run_exit_work(*state, host);
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
  EXPECT_EQ(targets(peer), (std::vector<std::string>{"POST /api/runtime/shutdown"}));
}

TEST(ExitWork, APoisonedRememberFlagCountsAsFalse) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  state->remember_session().with_lock([](bool& value) { value = true; });
  EXPECT_THROW(state->remember_session().with_lock([](bool&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  RecordingHost host;
  run_exit_work(*state, host);
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
  EXPECT_EQ(targets(peer),
            (std::vector<std::string>{"POST /api/auth/user-exit", "POST /api/runtime/shutdown"}));
}

TEST(ExitWork, FailuresAndErrorStatusesAreIgnored) {
  TestPeer peer;
  peer.on("POST", "/auth/user-exit", PeerScript::json("", 500));
  peer.on("POST", "/runtime/shutdown", PeerScript::json("garbage", 404));
  auto state = testing::make_state(peer.base_url());
  RecordingHost host;
  run_exit_work(*state, host);
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
  EXPECT_EQ(peer.requests().size(), 2u);
}

TEST(ExitWork, WithTheServiceDownItStillQuitsWithZero) {
  int port;
  {
    TestPeer gone;
    port = gone.port();
  }
  auto state = testing::make_state("http://127.0.0.1:" + std::to_string(port) + "/api");
  RecordingHost host;
  run_exit_work(*state, host);
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
}

TEST(ExitWork, AServiceThatNeverAnswersCostsTwoTimeOutsThenQuits) {
  TestPeer peer;
  peer.on("POST", "/auth/user-exit", PeerScript::with_mode(PeerScript::Mode::kHang));
  peer.on("POST", "/runtime/shutdown", PeerScript::with_mode(PeerScript::Mode::kHang));
  auto state = testing::make_state(peer.base_url(), 1000);
  RecordingHost host;
  run_exit_work(*state, host);
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
  // Both were sent, one after the other, and both were still unanswered at the end.
  EXPECT_EQ(targets(peer),
            (std::vector<std::string>{"POST /api/auth/user-exit", "POST /api/runtime/shutdown"}));
  peer.release_held();
}

TEST(ExitWork, ShutdownWaitsForTheSignOutToFinish) {
  TestPeer peer;
  peer.on("POST", "/auth/user-exit", PeerScript::with_mode(PeerScript::Mode::kHang));
  auto state = testing::make_state(peer.base_url());
  RecordingHost host;
  run_exit_work(*state, host);
  ASSERT_TRUE(peer.wait_for_requests(1));
  // While the sign-out is unanswered nothing else goes out and the application stays.
  EXPECT_FALSE(peer.wait_for_requests(2, std::chrono::milliseconds(300)));
  EXPECT_EQ(host.quit_status(), std::nullopt);
  peer.release_held();
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
  EXPECT_EQ(targets(peer).back(), "POST /api/runtime/shutdown");
}

TEST(ExitWork, QuitWaitsForTheShutdownToFinish) {
  TestPeer peer;
  peer.on("POST", "/runtime/shutdown", PeerScript::with_mode(PeerScript::Mode::kHang));
  peer.on("GET", "/servers", PeerScript::json("[]"));
  auto state = testing::make_state(peer.base_url());
  RecordingHost host;
  run_exit_work(*state, host);
  ASSERT_TRUE(peer.wait_for_held(1));
  ASSERT_EQ(targets(peer).back(), "POST /api/runtime/shutdown");
  // An early quit would run on the I/O thread before the shutdown reached the peer; a full
  // command round trip through that thread afterwards shows it has moved on without one.
  EXPECT_EQ(testing::run_command(*state, "login_fetch_servers", "{}"), Outcome::value("[]"));
  EXPECT_EQ(host.quit_status(), std::nullopt);
  peer.release_held();
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
}

TEST(ExitWork, CommandsStillRunWhileTheExitWorkWaits) {
  TestPeer peer;
  peer.on("POST", "/auth/user-exit", PeerScript::with_mode(PeerScript::Mode::kHang));
  peer.on("GET", "/servers", PeerScript::json("[]"));
  auto state = testing::make_state(peer.base_url());
  RecordingHost host;
  run_exit_work(*state, host);
  ASSERT_TRUE(peer.wait_for_requests(1));
  EXPECT_EQ(testing::run_command(*state, "login_fetch_servers", "{}"), Outcome::value("[]"));
  peer.release_held();
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
}

TEST(CloseRequest, OnlyTheFirstIsVetoedAndStartsTheExitWork) {
  TestPeer peer;
  auto state = testing::make_state(peer.base_url());
  ExitGuard guard;
  RecordingHost host;
  EXPECT_TRUE(handle_close_request(guard, *state, host));
  EXPECT_FALSE(handle_close_request(guard, *state, host));
  EXPECT_FALSE(handle_close_request(guard, *state, host));
  EXPECT_EQ(host.wait_for_quit(), std::optional<int>(0));
  EXPECT_EQ(peer.requests().size(), 2u);
}

TEST(CloseRequest, RacingCallersStartTheExitWorkOnce) {
  ExitGuard guard;
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (guard.try_start()) ++winners;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners.load(), 1);
}

// Run in a child process: a late completion that ended the process from the I/O thread, as
// it once did, would end this test binary too.
TEST(ExitWorkDeathTest, ALateCompletionWithoutAnEventLoopLeavesTheEndToTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The main thread is still tearing down when the last completion arrives.
        TestPeer peer;
        auto state = testing::make_state(peer.base_url());
        RecordingHost host(/*loop_alive=*/false);
        run_exit_work(*state, host);
        // Both requests went out and the last completion found the loop gone.
        if (!host.wait_for_refused_posts(1)) std::_Exit(2);
        if (peer.requests().size() != 2) std::_Exit(4);
        // Time for anything the completion might still do on its own thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (host.quit_status().has_value()) std::_Exit(5);
        // The main thread ends the process, with its own status.
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace tarnwick
