// The command table: each name maps to a handler that decodes the payload, when the
// command takes one, and runs the command. Commands without input ignore their arguments.
#include "login_api/commands.h"

#include <atomic>
#include <memory>
#include <string>

#include "login_api/auth.h"
#include "login_api/payloads.h"
#include "login_api/profiles.h"
#include "login_api/servers.h"

namespace tarnwick {
namespace {

using Handler = void (*)(LoginApiState&, std::string_view name, std::string_view args_json, Reply);

template <void (*Command)(LoginApiState&, Reply)>
void without_input(LoginApiState& state, std::string_view, std::string_view, Reply reply) {
  Command(state, std::move(reply));
}

template <class Record, void (*Command)(LoginApiState&, Record, Reply)>
void with_input(LoginApiState& state, std::string_view name, std::string_view args_json,
                Reply reply) {
  Decoded<Record> decoded = decode_payload<Record>(name, args_json);
  if (auto* error = std::get_if<std::string>(&decoded)) {
    reply(Outcome::error(*std::move(error)));
    return;
  }
  Command(state, std::get<Record>(std::move(decoded)), std::move(reply));
}

struct Entry {
  std::string_view name;
  Handler handler;
};

constexpr std::array<Entry, kBridgeCommandCount> kTable{{
    {"login_init", without_input<login_init>},
    {"login_get_methods", without_input<login_get_methods>},
    {"login_select_method", with_input<SelectMethodPayload, login_select_method>},
    {"login_set_remember", with_input<RememberPayload, login_set_remember>},
    {"login_user_exit", without_input<login_user_exit>},
    {"login_try_authorize", with_input<TryAuthorizePayload, login_try_authorize>},
    {"login_authorize", with_input<AuthorizePayload, login_authorize>},
    {"login_get_profiles_by_uuid", with_input<UserUuidPayload, login_get_profiles_by_uuid>},
    {"login_get_current_user_profiles", without_input<login_get_current_user_profiles>},
    {"login_fetch_profiles", without_input<login_fetch_profiles>},
    {"login_fetch_servers", without_input<login_fetch_servers>},
    {"login_get_server_by_uuid", with_input<ServerUuidPayload, login_get_server_by_uuid>},
    {"login_get_server_settings", with_input<ServerUuidPayload, login_get_server_settings>},
    {"login_save_server_settings",
     with_input<SaveServerSettingsPayload, login_save_server_settings>},
    {"login_launch_minecraft", with_input<LaunchPayload, login_launch_minecraft>},
    {"login_get_launch_state", without_input<login_get_launch_state>},
    {"login_terminate_launch", without_input<login_terminate_launch>},
    {"login_get_runtime_settings", without_input<login_get_runtime_settings>},
    {"login_save_runtime_settings",
     with_input<RuntimeSettingsPayload, login_save_runtime_settings>},
}};

const Entry* find_entry(std::string_view name) {
  for (const Entry& entry : kTable) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

const std::array<std::string_view, kBridgeCommandCount>& bridge_command_names() {
  static const auto names = [] {
    std::array<std::string_view, kBridgeCommandCount> result{};
    for (std::size_t i = 0; i < kTable.size(); ++i) result[i] = kTable[i].name;
    return result;
  }();
  return names;
}

bool is_bridge_command(std::string_view name) {
  return find_entry(name) != nullptr;
}

void dispatch(LoginApiState& state, std::string_view name, std::string_view args_json,
              Reply reply) {
  const Entry* entry = find_entry(name);
  if (entry == nullptr) {
    reply(Outcome::error("Command " + std::string(name) + " not found"));
    return;
  }
  // Every call settles exactly once, even when a command fails by exception half-way.
  auto settled = std::make_shared<std::atomic<bool>>(false);
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  Reply once = [settled, shared_reply](Outcome outcome) {
    if (!settled->exchange(true)) (*shared_reply)(std::move(outcome));
  };
  try {
    entry->handler(state, name, args_json, once);
  } catch (const std::exception& ex) {
    once(Outcome::error("command " + std::string(name) + " failed: " + ex.what()));
  } catch (...) {
    once(Outcome::error("command " + std::string(name) + " failed"));
  }
}

}  // namespace tarnwick
