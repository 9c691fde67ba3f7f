// The native half of one launch-state poll with a growing log: the service's answer judged
// and passed through as text (validated without a tree), against parsing it into a tree
// and dumping it again. Both end with the envelope the page channel hands to the page. Then the
// page's own polls: the answer relayed against the log the page holds (20 lines added).
#include <benchmark/benchmark.h>

#include <string>

#include "core/json_text.h"
#include "host_logic/page_message.h"
#include "login_api/launch_log.h"
#include "login_api/rest_api.h"
#include "login_api/transport.h"
#include "support/launch_state_text.h"

namespace {

using tarnwick::HttpRequest;
using tarnwick::HttpResult;
using tarnwick::Outcome;

const tarnwick::Endpoint& kEndpoint = tarnwick::endpoints::kLaunchState;

HttpResult answer_with(std::string body) {
  HttpResult result;
  result.head_received = true;
  result.status = 200;
  result.body = std::move(body);
  return result;
}

// The alternative to the launcher's decoder: a tree built and dumped again.
Outcome parse_and_dump(std::string_view body) {
  auto parsed = tarnwick::parse_json_bounded(tarnwick::trim_json_blanks(body));
  if (!parsed) return Outcome::error(parsed.error());
  return Outcome::value(tarnwick::dump_compact(*parsed));
}

void run_poll(benchmark::State& bench, const tarnwick::BodyDecoder& decode) {
  const HttpResult result = answer_with(tarnwick::bench::launch_state_text(bench.range(0)));
  const HttpRequest request{kEndpoint.method, "http://127.0.0.1:8080/api/runtime/launch/state",
                            std::nullopt};
  for (auto _ : bench) {
    Outcome outcome = tarnwick::judge_response(request, result, kEndpoint.label, decode);
    if (!outcome.ok()) {
      bench.SkipWithError(outcome.error_text().c_str());
      break;
    }
    std::string envelope = tarnwick::reply_envelope(outcome);
    benchmark::DoNotOptimize(envelope.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * result.body.size()));
  bench.counters["answer_bytes"] = static_cast<double>(result.body.size());
}

void BM_LaunchStatePassThrough(benchmark::State& bench) {
  run_poll(bench, tarnwick::decode_any_json);
}
BENCHMARK(BM_LaunchStatePassThrough)
    ->ArgName("log_lines")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

void BM_LaunchStateParseDump(benchmark::State& bench) {
  run_poll(bench, parse_and_dump);
}
BENCHMARK(BM_LaunchStateParseDump)
    ->ArgName("log_lines")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// A poll that names the log the page holds, 20 lines after the last: checked, relayed (only
// the new entries kept and made compact), enveloped. Each iteration relays the held answer first,
// so that every measured poll finds the page holding the list before it.
void BM_LaunchStateRelayed(benchmark::State& bench) {
  const HttpRequest request{kEndpoint.method, "http://127.0.0.1:8080/api/runtime/launch/state",
                            std::nullopt};
  const HttpResult held = answer_with(tarnwick::bench::launch_state_text(bench.range(0)));
  const HttpResult grown = answer_with(tarnwick::bench::launch_state_text(bench.range(0) + 20));
  tarnwick::LaunchLogRelay relay;
  std::uint64_t versions = 0;  // the relay numbers its answers 1, 2, ...
  std::size_t relayed_bytes = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    relay.relay(held.body, std::nullopt);
    const std::string version = std::to_string(++versions);
    bench.ResumeTiming();
    const std::optional<std::string_view> held_version(version);
    Outcome outcome = tarnwick::judge_response(
        request, grown, kEndpoint.label,
        [&](std::string_view body) { return relay.relay(body, held_version); });
    if (!outcome.ok() || !outcome.json().ends_with("\"logsAppend\":true}")) {
      bench.SkipWithError("the poll was not answered with the added entries alone");
      break;
    }
    std::string envelope = tarnwick::reply_envelope(outcome);
    ++versions;
    relayed_bytes = envelope.size();
    benchmark::DoNotOptimize(envelope.data());
  }
  bench.counters["answer_bytes"] = static_cast<double>(grown.body.size());
  bench.counters["relayed_bytes"] = static_cast<double>(relayed_bytes);
}
BENCHMARK(BM_LaunchStateRelayed)
    ->ArgName("log_lines")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
