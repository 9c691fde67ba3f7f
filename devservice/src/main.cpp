// tarnwick-devservice: a local stand-in for the launcher runtime service, for development
// and end-to-end tests. Parses options, loads the seed world, serves until POST
// /api/runtime/shutdown or SIGINT/SIGTERM, and exits 0 after a clean stop.
#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "clock.h"
#include "dev_service.h"
#include "options.h"
#include "world.h"

namespace ds = tarnwick::devservice;

namespace {

std::filesystem::path executable_path(const char* argv0) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::absolute(argv0) : self;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = ds::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.has_value()) {
    std::cerr << "tarnwick-devservice: " << options.error() << "\n" << ds::kUsage;
    return 2;
  }
  if (options.value().show_help) {
    std::cout << ds::kUsage;
    return 0;
  }
  const ds::Options& opts = options.value();

  const std::filesystem::path world_file =
      opts.world_file.value_or(ds::default_world_file(executable_path(argv[0])));
  auto world = ds::load_world(world_file);
  if (!world.has_value()) {
    std::cerr << "tarnwick-devservice: " << world.error() << "\n";
    return 1;
  }
  const auto state_dir =
      opts.state_dir ? opts.state_dir
                     : ds::default_state_dir(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!state_dir) {
    std::cerr
        << "tarnwick-devservice: no state directory: set --state-dir, XDG_STATE_HOME or HOME\n";
    return 1;
  }
  ds::StateFiles files(*state_dir);
  if (auto error = files.prepare()) {
    std::cerr << "tarnwick-devservice: " << *error << "\n";
    return 1;
  }

  // Signals are taken by one waiting thread instead of an async handler, so stopping
  // runs as ordinary code. Blocked before any thread starts, so every thread inherits it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);  // sent by main itself to end the waiting thread
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  ds::ScaledClock clock(opts.time_scale);
  const ds::GameCourse game{std::llround(opts.game_run_seconds * 1000.0), opts.game_log_rate};
  ds::DevService service(std::move(world.value()), files, clock, &std::cerr, game);
  const auto port = service.bind(opts.host, opts.port);
  if (!port.has_value()) {
    std::cerr << "tarnwick-devservice: " << port.error() << "\n";
    return 1;
  }
  std::cerr << "tarnwick-devservice: listening on http://" << opts.host << ":" << port.value()
            << "/api (world " << world_file.string() << ", state " << state_dir->string()
            << ", time scale " << opts.time_scale << ")" << std::endl;

  std::thread signal_waiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    if (received != SIGUSR1) service.stop();
  });
  service.run();
  pthread_kill(signal_waiter.native_handle(), SIGUSR1);
  signal_waiter.join();
  std::cerr << "tarnwick-devservice: stopped" << std::endl;
  return 0;
}
