// The words of the command table (commands/command_table.h) that more than the dispatcher
// reads: who carries a command out and who may call it, and which window or keyring
// operation a host-run command is. Plain enumerations without dependencies, so the window
// host's routing, the keyring and the table share them without reaching into each other.
#pragma once

#include <string_view>

namespace tarnwick {

// Who carries out a command.
enum class CommandTarget {
  kService,  // the dispatcher: one request to the service (or none), on the I/O thread
  kWindow,   // the window host, on the UI thread
  kKeyring,  // the Secret Service, started on the UI thread
  kOpener,   // the system's handler for an address, started on the UI thread
};

// Who may call a command.
enum class CallerRule {
  // Any page in any window (the navigation lock already keeps foreign pages out).
  kAnyPage,
  // Only window `main` showing a page of the application origin; anyone else is answered
  // "Command <name> not allowed by ACL" and nothing runs.
  kAppPage,
};

enum class WindowCommand { kMinimize, kClose, kStartDragging };

enum class KeyringCommand { kLoadVaultKey, kCreateVaultKey, kForgetVaultKey };

// The names the description of the table prints.
constexpr std::string_view target_name(CommandTarget target) {
  switch (target) {
    case CommandTarget::kService:
      return "service";
    case CommandTarget::kWindow:
      return "window";
    case CommandTarget::kKeyring:
      return "keyring";
    case CommandTarget::kOpener:
      return "opener";
  }
  return "";
}

// The prefix every name of the target's rows begins with (command_table.h says why).
constexpr std::string_view name_prefix(CommandTarget target) {
  switch (target) {
    case CommandTarget::kService:
      return "login_";
    case CommandTarget::kWindow:
      return "window_";
    case CommandTarget::kKeyring:
      return "keyring_";
    case CommandTarget::kOpener:
      return "plugin:opener|";
  }
  return "";
}

constexpr std::string_view caller_rule_name(CallerRule rule) {
  switch (rule) {
    case CallerRule::kAnyPage:
      return "any";
    case CallerRule::kAppPage:
      return "app";
  }
  return "";
}

}  // namespace tarnwick
