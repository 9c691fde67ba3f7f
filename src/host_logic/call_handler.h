// One call from the page, from its arrival to its answer, on every platform: routed by the
// command table with its caller rules (command_route.h), then handed to whoever carries it
// out. The window host supplies only its own facilities.
#pragma once

#include <functional>

#include "commands/command_kinds.h"
#include "core/outcome.h"
#include "host_logic/command_route.h"
#include "host_logic/opener_request.h"
#include "host_logic/page_message.h"

namespace tarnwick {

class LoginApiState;

// What the window host carries out itself. Each receives its `Reply`, to be called once.
struct HostFacilities {
  std::function<void(WindowCommand, Reply)> window;
  std::function<void(KeyringCommand, Reply)> keyring;
  std::function<void(const OpenUrlRequest&, Reply)> open_url;
};

// Settles `call` from `caller` through `reply`, exactly once: with the rejection of the
// routing ("not found", "not allowed by ACL"), through the dispatcher for a service row (its
// request on the I/O thread, `reply` called there), through the opener after its argument
// checks, or through the host's facility for a window or keyring row. UI thread.
void handle_call(LoginApiState& state, const PageCall& call, const Caller& caller,
                 const HostFacilities& host, Reply reply);

}  // namespace tarnwick
