// Load: thousands of commands with hundreds in flight against a loopback peer that echoes
// each request's target and body, so every answer can be matched to its request. Every
// command must settle exactly once with its own answer, and memory must be flat afterwards.
// Sanitizer builds run a smaller count so they stay quick.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "login_api/state.h"
#include "process_memory.h"
#include "raw_peer.h"
#include "test_support.h"

namespace tarnwick::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kCommands = kUnderSanitizer ? 2000 : 10000;
constexpr std::size_t kInFlight = kUnderSanitizer ? 64 : 256;
constexpr std::size_t kWarmUp = kInFlight * 2;

// {"target":"<request target>","body":<request body or null>}, on a kept-alive connection.
PeerSteps echo(const RawRequest& request) {
  const std::string body = "{\"target\":\"" + request.target + "\",\"body\":" +
                           (request.body.empty() ? std::string("null") : request.body) + "}";
  return {send_bytes(http_answer("200 OK", body)), keep_alive()};
}

struct Call {
  std::string name;
  std::string args;
  std::string expected;
};

// Even numbers read a sector, odd numbers save its settings: one GET and one POST shape,
// both carrying the number in the address and the POST also in the body.
Call call_number(std::size_t n) {
  const std::string uuid = "load-" + std::to_string(n);
  if (n % 2 == 0) {
    return {"login_get_server_by_uuid", R"({"payload":{"serverUuid":")" + uuid + "\"}}",
            R"({"target":"/api/servers/by-uuid/)" + uuid + R"(","body":null})"};
  }
  const std::string settings = "{\"n\":" + std::to_string(n) + "}";
  return {"login_save_server_settings",
          R"({"payload":{"serverUuid":")" + uuid + R"(","settings":)" + settings + "}}",
          R"({"target":"/api/servers/settings/by-uuid/)" + uuid + R"(","body":)" + settings + "}"};
}

// Runs calls [first, first + count) with at most `in_flight` unsettled at any time.
class LoadRun {
 public:
  LoadRun(LoginApiState& state, std::size_t first, std::size_t count, std::size_t in_flight)
      : state_(state),
        first_(first),
        count_(count),
        in_flight_(in_flight),
        settle_counts_(count),
        matched_(count, false) {}

  // False when not every call settled within `limit`.
  bool run(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    for (std::size_t i = 0; i < count_; ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return unsettled_ < in_flight_; })) {
          return false;
        }
        ++unsettled_;
      }
      const Call call = call_number(first_ + i);
      dispatch(state_, call.name, call.args, [this, i](Outcome outcome) { settle(i, outcome); });
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return settled_ == count_; });
  }

  // Every call settled once, with the answer to its own request.
  void check() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < count_; ++i) {
      ASSERT_EQ(settle_counts_[i], 1u) << "call " << first_ + i;
    }
    for (const std::string& mismatch : mismatches_) ADD_FAILURE() << mismatch;
    EXPECT_EQ(std::count(matched_.begin(), matched_.end(), true), static_cast<long>(count_));
  }

 private:
  void settle(std::size_t i, const Outcome& outcome) {
    // Notified under the lock: the waiter may destroy this run as soon as it sees the last
    // settlement, which must not happen while notify_all is still running.
    std::lock_guard<std::mutex> lock(mutex_);
    if (++settle_counts_[i] == 1) {
      // Compared at once: keeping every answer would count as memory growth.
      const std::string expected = call_number(first_ + i).expected;
      matched_[i] = outcome.ok() && outcome.json() == expected;
      if (!matched_[i] && mismatches_.size() < 5) {
        mismatches_.push_back("call " + std::to_string(first_ + i) + " expected " + expected +
                              " got " + (outcome.ok() ? outcome.json() : outcome.error_text()));
      }
      ++settled_;
      --unsettled_;
    }
    changed_.notify_all();
  }

  LoginApiState& state_;
  const std::size_t first_;
  const std::size_t count_;
  const std::size_t in_flight_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // State below is protected by mutex_.
  std::vector<std::size_t> settle_counts_;
  std::vector<bool> matched_;
  std::vector<std::string> mismatches_;
  std::size_t settled_ = 0;
  std::size_t unsettled_ = 0;
};

TEST(Load, EveryCommandSettlesOnceWithItsOwnAnswerAndMemoryStaysFlat) {
  use_one_allocator_arena();
  RawPeer peer(echo);
  peer.set_recording(false);
  MemoryFigures before;
  MemoryFigures after;
  double seconds = 0;
  std::size_t connections = 0;
  {
    auto state = make_state(peer.base_url(), 30000);
    // The warm-up fills the connection pool and the peer's threads.
    {
      LoadRun warm_up(*state, 0, kWarmUp, kInFlight);
      if (!warm_up.run(std::chrono::seconds(120))) {
        state.reset();  // no reply may arrive after the run is gone
        FAIL() << "the warm-up did not settle";
      }
      warm_up.check();
    }
    {
      LoadRun load(*state, kWarmUp, kCommands, kInFlight);
      before = memory_after_trim();
      const auto started = Clock::now();
      const bool settled = load.run(std::chrono::seconds(240));
      seconds = std::chrono::duration<double>(Clock::now() - started).count();
      after = memory_after_trim();
      connections = peer.connection_count();
      // Destroying the state joins the I/O thread: a late second reply would land before
      // the check.
      state.reset();
      ASSERT_TRUE(settled) << "not every command settled";
      load.check();
    }
  }
  std::printf("load: %zu commands, %zu in flight, %.2f s, %.0f commands/s, %zu connections\n",
              kCommands, kInFlight, seconds, kCommands / seconds, connections);
  std::printf(
      "load memory: resident %zu KiB before, %zu KiB after; in use %zu KiB before, %zu "
      "KiB after\n",
      before.resident_kib, after.resident_kib, before.in_use_kib, after.in_use_kib);
  if (!kUnderSanitizer) {
    EXPECT_LT(after.in_use_kib, before.in_use_kib + 2 * 1024);
    EXPECT_LT(after.resident_kib, before.resident_kib + 16 * 1024);
  }
}

}  // namespace
}  // namespace tarnwick::testing
