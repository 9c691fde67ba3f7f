// Native command throughput and latency against a loopback peer: commands per second with
// 1, 16 and 256 in flight, and the latency of commands issued while 256 requests hang.
// Everything the page would do is left out; a command here runs exactly as the page channel
// dispatches it (payload decoding, request, status and body judgement, reply).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_table.h"
#include "latency.h"
#include "login_api/state.h"
#include "support/bench_peer.h"
#include "support/launch_state_text.h"

namespace {

using tarnwick::LoginApiState;
using tarnwick::Outcome;
using tarnwick::bench::BenchPeer;

constexpr std::size_t kHanging = 256;
constexpr const char* kPassThroughCommand = "login_get_launch_state";
constexpr const char* kHangingCommand = "login_fetch_servers";  // its route is held
constexpr const char* kFlagCommand = "login_set_remember";
constexpr const char* kFlagArgs = R"({"payload":{"remember":true}})";

struct Setup {
  BenchPeer peer;
  std::unique_ptr<LoginApiState> state;

  Setup() {
    // A short answer, as early in a launch: the transport is measured, not the body.
    peer.answer("/runtime/launch/state", tarnwick::bench::launch_state_text(4));
    auto built = tarnwick::make_login_api_state(peer.base_url(), 10000);
    state = std::move(*built);
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// Keeps `in_flight` commands outstanding until `total` have been answered; a reply starts
// the next command from the I/O thread. Returns the number of failed commands.
std::size_t run_closed_loop(LoginApiState& state, std::size_t in_flight, std::size_t total) {
  struct Loop {
    Loop(LoginApiState& s, std::size_t n) : state(s), total(n) {}

    LoginApiState& state;
    const std::size_t total;
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> failed{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t answered = 0;  // guarded by mutex

    void issue() {
      if (started.fetch_add(1) >= total) return;
      tarnwick::dispatch(state, kPassThroughCommand, "{}", [this](Outcome outcome) {
        if (!outcome.ok() && failed.fetch_add(1) == 0) {
          std::fprintf(stderr, "%s\n", outcome.error_text().c_str());
        }
        issue();
        std::lock_guard<std::mutex> lock(mutex);
        if (++answered == total) finished.notify_all();
      });
    }
  } loop(state, total);
  for (std::size_t i = 0; i < in_flight; ++i) loop.issue();
  std::unique_lock<std::mutex> lock(loop.mutex);
  loop.finished.wait(lock, [&] { return loop.answered == total; });
  return loop.failed.load();
}

// Opens `count` pooled connections before timing. The peer's listen backlog is short (5,
// fixed in the packaged cpp-httplib): a burst of new connections loses SYNs, and a connect
// that waits for a retransmitted SYN would be timed as a one-second command, or fail. So
// the pool grows in steps, and a step is repeated until none of its commands fails.
void open_connections(LoginApiState& state, std::size_t count) {
  for (std::size_t step = 4; step < count * 2; step *= 2) {
    const std::size_t in_flight = std::min(step, count);
    for (int attempt = 0; attempt < 5 && run_closed_loop(state, in_flight, in_flight * 2) > 0;
         ++attempt) {
    }
  }
}

void BM_CommandsPerSecond(benchmark::State& bench) {
  Setup& s = setup();
  const auto in_flight = static_cast<std::size_t>(bench.range(0));
  const std::size_t batch = std::max<std::size_t>(in_flight * 4, 256);
  open_connections(*s.state, in_flight);
  std::size_t failed = 0;
  for (auto _ : bench) failed += run_closed_loop(*s.state, in_flight, batch);
  if (failed > 0) bench.SkipWithError("commands failed against the loopback peer");
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * batch));
}
BENCHMARK(BM_CommandsPerSecond)
    ->ArgName("in_flight")
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Puts kHanging requests on the held route for the life of the object.
class HangingRequests {
 public:
  explicit HangingRequests(Setup& s) : setup_(s) {
    for (std::size_t i = 0; i < kHanging; ++i) {
      tarnwick::dispatch(*s.state, kHangingCommand, "{}", [this](Outcome) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (++answered_ == kHanging) done_.notify_all();
      });
    }
    // Every request is either held by the peer or has failed (a lost connect).
    while (s.peer.held_count() + answered() < kHanging) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::size_t held() const { return setup_.peer.held_count(); }
  std::size_t answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
  }

  ~HangingRequests() {
    setup_.peer.release_held();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return answered_ == kHanging; });
  }

 private:
  Setup& setup_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t answered_ = 0;  // guarded by mutex_
};

// One command from dispatch to its reply, waited for on this thread.
std::chrono::nanoseconds time_one_command(LoginApiState& state, const char* name,
                                          const char* args) {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  const auto start = std::chrono::steady_clock::now();
  tarnwick::dispatch(state, name, args, [&](Outcome) {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    answered.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  answered.wait(lock, [&] { return done; });
  return std::chrono::steady_clock::now() - start;
}

void latency_while_hanging(benchmark::State& bench, const char* name, const char* args) {
  Setup& s = setup();
  open_connections(*s.state, kHanging);
  HangingRequests hanging(s);
  tarnwick::bench::LatencySamples samples;
  for (auto _ : bench) samples.add(time_one_command(*s.state, name, args));
  samples.report(bench);
  bench.counters["hanging"] = static_cast<double>(hanging.held());
}

void BM_FlagCommandWhile256Hang(benchmark::State& bench) {
  latency_while_hanging(bench, kFlagCommand, kFlagArgs);
}
BENCHMARK(BM_FlagCommandWhile256Hang)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A request beside 256 stalled transfers on the same I/O thread.
void BM_PassThroughWhile256Hang(benchmark::State& bench) {
  latency_while_hanging(bench, kPassThroughCommand, "{}");
}
BENCHMARK(BM_PassThroughWhile256Hang)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PassThroughIdle(benchmark::State& bench) {
  Setup& s = setup();
  tarnwick::bench::LatencySamples samples;
  for (auto _ : bench) samples.add(time_one_command(*s.state, kPassThroughCommand, "{}"));
  samples.report(bench);
}
BENCHMARK(BM_PassThroughIdle)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
