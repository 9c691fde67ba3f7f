// See test_support.h.
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <future>

#include "commands/command_table.h"

namespace tarnwick::testing {

// The returned callable keeps a pointer to this log, so the log must outlive every reply still
// outstanding.
Reply OutcomeLog::reply_for(std::string tag) {
  return [this, tag = std::move(tag)](Outcome outcome) {
    // Notified under the lock: a waiter that sees the entry may destroy the log at once.
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace_back(tag, std::move(outcome));
    // Pushed under the same lock as the entry, so index i in both vectors belongs to the same
    // reply.
    threads_.push_back(std::this_thread::get_id());
    arrived_.notify_all();
  };
}

bool OutcomeLog::wait_for(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return entries_.size() >= count; });
}

std::vector<std::pair<std::string, Outcome>> OutcomeLog::entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::size_t OutcomeLog::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

std::vector<std::thread::id> OutcomeLog::reply_threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_;
}

Outcome run_command(LoginApiState& state, std::string_view name, std::string_view args_json) {
  // Shared with the reply, so an outcome that arrives after the time-out below still finds a live
  // promise. The reply may run only once: a second set_value would throw.
  auto promise = std::make_shared<std::promise<Outcome>>();
  auto future = promise->get_future();
  dispatch(state, name, args_json,
           [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
  // A time-out comes back as an error outcome, so the caller's own checks on the outcome report
  // it.
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    return Outcome::error("test: no outcome arrived for " + std::string(name));
  }
  return future.get();
}

std::unique_ptr<LoginApiState> make_state(std::string base_url, std::uint64_t timeout_ms) {
  auto made = make_login_api_state(std::move(base_url), timeout_ms);
  if (!made) {
    std::fprintf(stderr, "cannot build the state: %s\n", made.error().c_str());
    std::abort();
  }
  return std::move(*made);
}

bool RecordingHost::post_to_ui(std::function<void()> task) {
  // Read without the lock because it is set only at construction.
  if (!loop_alive_) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++refused_posts_;
    changed_.notify_all();
    return false;
  }
  // Runs on the calling thread, before this returns, and without holding `mutex_`: a task that
  // calls quit() would otherwise lock the same mutex twice.
  task();
  return true;
}

void RecordingHost::quit(int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A later call overwrites the earlier status, so waiters see the latest one.
  status_ = status;
  changed_.notify_all();
}

std::optional<int> RecordingHost::wait_for_quit(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait's result is not needed: after a time-out `status_` is still empty, and that is what
  // the caller gets.
  changed_.wait_for(lock, limit, [&] { return status_.has_value(); });
  return status_;
}

bool RecordingHost::wait_for_refused_posts(int count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return refused_posts_ >= count; });
}

std::optional<int> RecordingHost::quit_status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

}  // namespace tarnwick::testing
