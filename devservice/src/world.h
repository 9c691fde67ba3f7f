// The seed world: sign-in methods, users with their profiles, sectors and the default
// settings records, read once from world.json. Records are kept as JSON because the
// service hands them out largely as written in the seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace tarnwick::devservice {

struct User {
  std::string login;
  std::string password;
  std::vector<std::string> methods;  // sign-in methods this user may use
  std::string uuid;
  std::string username;
  nlohmann::json profiles;  // array of profile records
};

struct Sector {
  std::string id;         // uuid, UUID, id or name: the first one present
  std::string title;      // title, else name, else id (for log lines)
  nlohmann::json record;  // as served, without the seed-only members below
  std::int64_t download_bytes = 0;
  std::optional<std::string> broken_reason;
};

struct World {
  nlohmann::json auth_methods;  // array of {name, displayName, visible, features, details}
  std::vector<User> users;
  std::vector<Sector> sectors;
  nlohmann::json default_settings;          // sector settings record
  nlohmann::json default_runtime_settings;  // {debugEnabled, closeAfterLaunch}
  std::filesystem::path assets_dir;         // pictures served under /api/assets/

  const User* find_user_by_uuid(const std::string& uuid) const;
  const User* find_user_by_login(const std::string& login) const;
  const Sector* find_sector(const std::string& id) const;
  bool has_method(const std::string& name) const;
};

// Checks the document's shape; `base_dir` resolves a relative "assetsDir".
Result<World> parse_world(const nlohmann::json& doc, const std::filesystem::path& base_dir);

// Reads and parses the file; the error text names the file.
Result<World> load_world(const std::filesystem::path& file);

}  // namespace tarnwick::devservice
