// Overlapping commands: hanging requests never hold up others or the flags, answers come
// in completion order, and replies to network commands arrive on the I/O thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "commands/command_table.h"
#include "test_peer.h"
#include "test_support.h"

namespace tarnwick {
namespace {

using testing::OutcomeLog;
using testing::PeerScript;
using testing::TestPeer;

TEST(Concurrency, TwentyHangingRequestsHoldUpNeitherFlagsNorLiveEndpoints) {
  TestPeer peer;
  peer.on("GET", "/runtime/launch/state",
          PeerScript::with_mode(PeerScript::Mode::kHang, "{\"n\":1}"));
  peer.on("GET", "/servers", PeerScript::json("[\"live\"]"));
  auto state = testing::make_state(peer.base_url());
  OutcomeLog log;
  for (int i = 0; i < 20; ++i) {
    dispatch(*state, "login_get_launch_state", "{}", log.reply_for("poll"));
  }
  ASSERT_TRUE(peer.wait_for_held(20));

  // Flag and local commands answer before dispatch returns.
  dispatch(*state, "login_set_remember", R"({"payload":{"remember":true}})",
           log.reply_for("remember"));
  EXPECT_EQ(log.size(), 1u);
  dispatch(*state, "login_init", "{}", log.reply_for("init"));
  EXPECT_EQ(log.size(), 2u);

  dispatch(*state, "login_fetch_servers", "{}", log.reply_for("servers"));
  ASSERT_TRUE(log.wait_for(3));
  EXPECT_EQ(peer.held_count(), 20u);

  peer.release_held();
  ASSERT_TRUE(log.wait_for(23));
  const auto entries = log.entries();
  EXPECT_EQ(entries[0].first, "remember");
  EXPECT_EQ(entries[0].second, Outcome::value(R"({"remember":true})"));
  EXPECT_EQ(entries[1].first, "init");
  EXPECT_EQ(entries[2].first, "servers");
  EXPECT_EQ(entries[2].second, Outcome::value("[\"live\"]"));
  for (std::size_t i = 3; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].first, "poll");
    EXPECT_EQ(entries[i].second, Outcome::value("{\"n\":1}"));
  }
}

TEST(Concurrency, AnswersArriveInCompletionOrderOnTheIoThread) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::with_mode(PeerScript::Mode::kHang, "\"slow\""));
  peer.on("GET", "/profiles", PeerScript::json("\"fast\""));
  auto state = testing::make_state(peer.base_url());
  OutcomeLog log;
  dispatch(*state, "login_fetch_servers", "{}", log.reply_for("first sent"));
  // The slow request is known to be with the peer before the second is sent, so the reversed order
  // of the answers cannot come from a late start.
  ASSERT_TRUE(peer.wait_for_requests(1));
  dispatch(*state, "login_fetch_profiles", "{}", log.reply_for("second sent"));
  ASSERT_TRUE(log.wait_for(1));
  peer.release_held();
  ASSERT_TRUE(log.wait_for(2));
  const auto entries = log.entries();
  EXPECT_EQ(entries[0], std::make_pair(std::string("second sent"), Outcome::value("\"fast\"")));
  EXPECT_EQ(entries[1], std::make_pair(std::string("first sent"), Outcome::value("\"slow\"")));
  // This shows only that replies did not run on the test's own thread; it does not compare them
  // with each other.
  for (const auto& thread : log.reply_threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(Concurrency, ASlowSelectDoesNotDelayAnAuthorizeReadingTheStoredMethod) {
  TestPeer peer;
  peer.on("POST", "/auth/select-method", PeerScript::with_mode(PeerScript::Mode::kHang));
  auto state = testing::make_state(peer.base_url());
  OutcomeLog log;
  dispatch(*state, "login_select_method", R"({"payload":{"methodName":"mail"}})",
           log.reply_for("select"));
  ASSERT_TRUE(peer.wait_for_requests(1));
  dispatch(*state, "login_authorize", R"({"payload":{"login":"l","password":"p"}})",
           log.reply_for("authorize"));
  // The select is still held, so the single reply must be the authorize. Its body already carries
  // "mail", which means the name is stored when the select is sent and not when it is answered.
  ASSERT_TRUE(log.wait_for(1));
  EXPECT_EQ(log.entries()[0].first, "authorize");
  EXPECT_EQ(peer.requests()[1].body, R"({"login":"l","password":"p","methodName":"mail"})");
  peer.release_held();
  ASSERT_TRUE(log.wait_for(2));
  EXPECT_EQ(log.entries()[1].second, Outcome::value(R"({"methodName":"mail"})"));
}

TEST(Concurrency, ManyThreadsMixingCommandsAllSettle) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::json("[]"));
  auto state = testing::make_state(peer.base_url());
  OutcomeLog log;
  constexpr int kThreads = 4;
  constexpr int kRounds = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop variable changes while earlier
    // threads run; the rest is shared by reference and outlives the join below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        dispatch(*state, "login_set_remember",
                 i % 2 ? R"({"payload":{"remember":true}})" : R"({"payload":{"remember":false}})",
                 log.reply_for("remember"));
        dispatch(*state, "login_select_method",
                 "{\"payload\":{\"methodName\":\"m" + std::to_string(t) + "\"}}",
                 log.reply_for("select"));
        dispatch(*state, "login_fetch_servers", "{}", log.reply_for("servers"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads with 25 rounds of three commands give 300 replies. The size is checked again at
  // the end so that a command replying twice would be noticed.
  ASSERT_TRUE(log.wait_for(kThreads * kRounds * 3));
  for (const auto& [tag, outcome] : log.entries()) EXPECT_TRUE(outcome.ok()) << tag;
  EXPECT_EQ(log.size(), std::size_t{kThreads * kRounds * 3});
}

TEST(Concurrency, DestroyingTheStateSettlesWhatIsStillInFlight) {
  TestPeer peer;
  peer.on("GET", "/servers", PeerScript::with_mode(PeerScript::Mode::kHang));
  // Declared outside the block so that it outlives the state, whose destruction still delivers
  // replies into it.
  OutcomeLog log;
  {
    auto state = testing::make_state(peer.base_url());
    for (int i = 0; i < 3; ++i) dispatch(*state, "login_fetch_servers", "{}", log.reply_for("s"));
    ASSERT_TRUE(peer.wait_for_requests(3));
  }
  // No wait is needed or wanted: the three replies must have been delivered by the time the
  // state's destructor returned, each as a failed request.
  ASSERT_EQ(log.size(), 3u);
  for (const auto& [tag, outcome] : log.entries()) {
    EXPECT_EQ(outcome.error_text().rfind("rest request failed: ", 0), 0u) << outcome.error_text();
  }
  peer.release_held();
}

}  // namespace
}  // namespace tarnwick
