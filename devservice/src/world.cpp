// Seed reading: shape checks with messages that point at the faulty entry.
#include "world.h"

#include <fstream>
#include <sstream>

namespace tarnwick::devservice {
namespace {

using nlohmann::json;

// Absent and wrong-typed members give the same nullopt, so a fallback chain treats a numeric
// "title" just like a missing one.
std::optional<std::string> string_member(const json& record, const char* name) {
  const auto it = record.find(name);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The identity the page derives from a sector record: uuid, UUID, id, name.
std::optional<std::string> sector_id(const json& record) {
  // The order of the names decides the identity, and null counts as absent: {"uuid": null, "name":
  // "X"} is known as X. Changing the order would change the id under which a sector is looked up.
  for (const char* name : {"uuid", "UUID", "id", "name"}) {
    const auto it = record.find(name);
    if (it == record.end() || it->is_null()) continue;
    // A non-string id becomes its JSON text, so "id": 7 is found as "7".
    return it->is_string() ? it->get<std::string>() : it->dump();
  }
  return std::nullopt;
}

Result<std::vector<User>> parse_users(const json& users) {
  std::vector<User> out;
  if (!users.is_array()) return Error{"\"users\" must be an array"};
  for (std::size_t i = 0; i < users.size(); ++i) {
    const json& u = users[i];
    const std::string where = "users[" + std::to_string(i) + "]";
    if (!u.is_object()) return Error{where + " must be an object"};
    User user;
    const auto login = string_member(u, "login");
    const auto password = string_member(u, "password");
    const auto uuid = string_member(u, "uuid");
    if (!login || !password || !uuid) {
      return Error{where + " needs string members login, password, uuid"};
    }
    user.login = *login;
    user.password = *password;
    user.uuid = *uuid;
    user.username = string_member(u, "username").value_or(*login);
    // value() falls back only when the key is absent. An explicit null comes back as null and
    // fails the array check below, so "methods": null is an error while leaving it out means an
    // empty list.
    const json methods = u.value("methods", json::array());
    if (!methods.is_array()) return Error{where + ".methods must be an array"};
    for (const json& m : methods) {
      if (!m.is_string()) return Error{where + ".methods holds a non-string"};
      user.methods.push_back(m.get<std::string>());
    }
    user.profiles = u.value("profiles", json::array());
    if (!user.profiles.is_array()) {
      return Error{where + ".profiles must be an array"};
    }
    out.push_back(std::move(user));
  }
  return out;
}

Result<std::vector<Sector>> parse_sectors(const json& sectors) {
  std::vector<Sector> out;
  if (!sectors.is_array()) return Error{"\"sectors\" must be an array"};
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    const json& s = sectors[i];
    const std::string where = "sectors[" + std::to_string(i) + "]";
    if (!s.is_object()) return Error{where + " must be an object"};
    const auto id = sector_id(s);
    if (!id) return Error{where + " needs one of uuid, UUID, id, name"};
    Sector sector;
    sector.id = *id;
    // Unlike the id, the title skips non-string members. It ends at *id, so it has a value even
    // when both title and name are missing.
    sector.title = string_member(s, "title").value_or(string_member(s, "name").value_or(*id));
    sector.record = s;
    // The erasures touch the copy in sector.record. The same two members are still read from s
    // further down.
    sector.record.erase("downloadBytes");
    sector.record.erase("brokenReason");
    const json bytes = s.value("downloadBytes", json(0));
    // The type test must come first, because get() throws on a string or an object. A fraction
    // such as 20.0 is refused too, and an unsigned number beyond the 64-bit signed range turns
    // negative in the conversion and is refused with the others.
    if (!bytes.is_number_integer() || bytes.get<std::int64_t>() < 0) {
      return Error{where + ".downloadBytes must be a whole number >= 0"};
    }
    sector.download_bytes = bytes.get<std::int64_t>();
    sector.broken_reason = string_member(s, "brokenReason");
    out.push_back(std::move(sector));
  }
  return out;
}

// The result is inverted compared with the parsers above: nullopt means the list is good, a text
// is the error.
std::optional<std::string> check_methods(const json& methods) {
  if (!methods.is_array()) return "\"authMethods\" must be an array";
  for (std::size_t i = 0; i < methods.size(); ++i) {
    const json& m = methods[i];
    // Each contains() guards the lookup to its right, since operator[] on a const object requires
    // the key to exist. "details" needs only to be present, so null is accepted there.
    const bool complete =
        m.is_object() && m.contains("name") && m["name"].is_string() && m.contains("displayName") &&
        m["displayName"].is_string() && m.contains("visible") && m["visible"].is_boolean() &&
        m.contains("features") && m["features"].is_array() && m.contains("details");
    if (!complete) {
      return "authMethods[" + std::to_string(i) +
             "] needs name, displayName, visible, features and details";
    }
  }
  return std::nullopt;
}

}  // namespace

// The pointer leads into users and holds only while that vector is left unchanged. Duplicates are
// not refused at parsing, so the first match in seed order wins.
const User* World::find_user_by_uuid(const std::string& uuid) const {
  for (const User& u : users) {
    if (u.uuid == uuid) return &u;
  }
  return nullptr;
}

const User* World::find_user_by_login(const std::string& login) const {
  for (const User& u : users) {
    if (u.login == login) return &u;
  }
  return nullptr;
}

const Sector* World::find_sector(const std::string& id) const {
  for (const Sector& s : sectors) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// value() throws if "name" exists but is not a string; check_methods has ruled that out for a
// world built by parse_world.
bool World::has_method(const std::string& name) const {
  for (const json& m : auth_methods) {
    if (m.value("name", "") == name) return true;
  }
  return false;
}

// Every section may be left out, and the first faulty one ends the parse, so the caller gets
// either a complete World or a single error.
Result<World> parse_world(const json& doc, const std::filesystem::path& base_dir) {
  if (!doc.is_object()) return Error{"the world must be a JSON object"};
  World world;
  world.auth_methods = doc.value("authMethods", json::array());
  if (auto error = check_methods(world.auth_methods)) return Error{*error};
  auto users = parse_users(doc.value("users", json::array()));
  if (!users.has_value()) return Error{users.error()};
  world.users = std::move(users.value());
  auto sectors = parse_sectors(doc.value("sectors", json::array()));
  if (!sectors.has_value()) return Error{sectors.error()};
  world.sectors = std::move(sectors.value());
  world.default_settings = doc.value("defaultSettings", json::object());
  if (!world.default_settings.is_object()) {
    return Error{"\"defaultSettings\" must be an object"};
  }
  // The default stands in for the whole record, not for single members: a seed with just
  // {"debugEnabled": true} stays without closeAfterLaunch.
  world.default_runtime_settings =
      doc.value("runtimeSettings", json{{"debugEnabled", false}, {"closeAfterLaunch", false}});
  if (!world.default_runtime_settings.is_object()) {
    return Error{"\"runtimeSettings\" must be an object"};
  }
  const std::filesystem::path assets = doc.value("assetsDir", std::string("assets"));
  // A relative directory hangs off base_dir, not the process's working directory: base "/x/data"
  // with "assets" gives "/x/data/assets".
  world.assets_dir = assets.is_absolute() ? assets : base_dir / assets;
  return world;
}

Result<World> load_world(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{"cannot read world file " + file.string()};
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, a syntax error yields a discarded value, which has to be caught before
  // parse_world sees it.
  const json doc = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Error{"world file " + file.string() + " is not valid JSON"};
  // The world file's own directory becomes the base for assets, so the seed and its pictures can
  // be moved together.
  auto world = parse_world(doc, file.parent_path());
  if (!world.has_value()) {
    return Error{"world file " + file.string() + ": " + world.error()};
  }
  return world;
}

}  // namespace tarnwick::devservice
