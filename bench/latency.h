// Latency samples reported as percentiles: Google Benchmark gives means, but a tail
// target needs p50 and p99 of the individual calls.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace tarnwick::bench {

class LatencySamples {
 public:
  void add(std::chrono::nanoseconds sample) { samples_.push_back(sample.count() / 1000.0); }

  // Adds the counters p50_us, p99_us and max_us to `bench`.
  void report(benchmark::State& bench) {
    if (samples_.empty()) return;
    std::sort(samples_.begin(), samples_.end());
    bench.counters["p50_us"] = at(0.50);
    bench.counters["p99_us"] = at(0.99);
    bench.counters["max_us"] = samples_.back();
  }

 private:
  // Nearest-rank percentile.
  double at(double fraction) const {
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(samples_.size()));
    return samples_[std::min(rank, samples_.size() - 1)];
  }

  std::vector<double> samples_;
};

}  // namespace tarnwick::bench
