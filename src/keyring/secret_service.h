// Runs the keyring commands (keyring_commands.h) against the desktop keyring through
// libsecret's asynchronous calls. Threads: the UI thread only. `run` starts the work and
// returns at once; libsecret answers on the default main context, which is the UI thread,
// so nothing here ever blocks it. A time-out source on the same context answers for a
// keyring that does not reply in time and cancels the call.
#pragma once

#include <cstdint>
#include <string>

#include "core/outcome.h"
#include "keyring/keyring_commands.h"

namespace tarnwick {

class SecretStore {
 public:
  // `data_folder` tells this launcher's key apart from others; `timeout_ms` bounds every
  // command (0: every command times out at once).
  SecretStore(std::string data_folder, std::uint64_t timeout_ms)
      : data_folder_(std::move(data_folder)), timeout_ms_(timeout_ms) {}

  // Runs `command`. `reply` receives exactly one outcome, on the UI thread, within the
  // time-out (measured on the main loop). REQUIRES: UI thread with its loop running.
  void run(KeyringCommand command, Reply reply);

 private:
  const std::string data_folder_;
  const std::uint64_t timeout_ms_;
};

}  // namespace tarnwick
