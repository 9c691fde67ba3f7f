// Routing a page's call to the dispatcher or to the host's facilities.
#include "host_logic/call_handler.h"

#include <utility>

#include "commands/command_table.h"

namespace tarnwick {

void handle_call(LoginApiState& state, const PageCall& call, const Caller& caller,
                 const HostFacilities& host, Reply reply) {
  auto route = route_command(call.name, caller);
  if (!route) {
    reply(Outcome::error(route.error()));
    return;
  }
  const CommandRow& command = **route;
  switch (command.target) {
    case CommandTarget::kService:
      dispatch(state, call.name, call.args, std::move(reply));
      return;
    case CommandTarget::kWindow:
      host.window(command.window, std::move(reply));
      return;
    case CommandTarget::kKeyring:
      host.keyring(command.keyring, std::move(reply));
      return;
    case CommandTarget::kOpener: {
      auto request = decode_open_url(call.args.object);
      if (!request) {
        reply(Outcome::error(request.error()));
      } else {
        host.open_url(*request, std::move(reply));
      }
      return;
    }
  }
  reply(Outcome::error("Command " + call.name + " not found"));
}

}  // namespace tarnwick
