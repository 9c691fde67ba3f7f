// The data folder on Linux, by the rules GLib's g_get_user_data_dir() follows, so the
// folder is where earlier builds (which asked GLib) put it.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app_config.h"
#include "host_logic/data_folder.h"

namespace tarnwick {

namespace {

std::string non_empty_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// $HOME, else the account's home from the user database, else "/".
std::string home_folder() {
  if (std::string home = non_empty_variable("HOME"); !home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return "/";
}

std::string joined(std::string folder, std::string_view name) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.back() != '/') folder += '/';
  return folder.append(name);
}

}  // namespace

Result<std::string> data_folder() {
  std::string base = non_empty_variable("XDG_DATA_HOME");
  if (base.empty()) base = joined(home_folder(), ".local/share");
  return joined(std::move(base), app_config::kIdentifier);
}

}  // namespace tarnwick
