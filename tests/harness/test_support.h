// Helpers shared by the integration tests: waiting for command outcomes, and a host that
// records what the exit work asks of it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/outcome.h"
#include "login_api/state.h"
#include "shell/host.h"

namespace tarnwick::testing {

// Outcomes in completion order, each with the tag of the call that produced it.
class OutcomeLog {
 public:
  Reply reply_for(std::string tag);
  // Waits (at most `limit`) until `count` outcomes have arrived.
  bool wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::vector<std::pair<std::string, Outcome>> entries() const;
  std::size_t size() const;
  // Thread ids the replies ran on.
  std::vector<std::thread::id> reply_threads() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::pair<std::string, Outcome>> entries_;  // guarded by mutex_
  std::vector<std::thread::id> threads_;                  // guarded by mutex_
};

// Dispatches one command and waits for its outcome (fails the test when none arrives).
Outcome run_command(LoginApiState& state, std::string_view name, std::string_view args_json);

// A state against `base_url`; aborts the test binary when it cannot be built.
std::unique_ptr<LoginApiState> make_state(std::string base_url, std::uint64_t timeout_ms = 10000);

// Host whose UI thread is the caller's thread; records the quit status. Without a live
// loop every post is refused, and counted.
class RecordingHost : public Host {
 public:
  explicit RecordingHost(bool loop_alive = true) : loop_alive_(loop_alive) {}

  bool post_to_ui(std::function<void()> task) override;
  void quit(int status) override;

  std::optional<int> wait_for_quit(std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::optional<int> quit_status() const;
  // Waits (at most `limit`) until `count` posts have been refused.
  bool wait_for_refused_posts(int count,
                              std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  bool loop_alive_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> status_;  // guarded by mutex_
  int refused_posts_ = 0;      // guarded by mutex_
};

}  // namespace tarnwick::testing
