// Settings and launch record helpers.
#include "settings_records.h"

namespace tarnwick::devservice {
namespace {

// Builds and adjusts the JSON records for settings and launches without keeping any state: each
// function works on its arguments and returns a new value. The name lists are derived from the
// entries of a record, and entries of the wrong shape are skipped instead of failing the call.
nlohmann::json enabled_names(const nlohmann::json& entries) {
  nlohmann::json names = nlohmann::json::array();
  if (!entries.is_array()) return names;
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    const auto name = entry.find("name");
    const auto enabled = entry.find("enabled");
    // Only a JSON true counts: an entry with `enabled` set to 1 or "true" is left out.
    if (name != entry.end() && name->is_string() && enabled != entry.end() &&
        enabled->is_boolean() && enabled->get<bool>()) {
      names.push_back(*name);
    }
  }
  return names;
}

}  // namespace

nlohmann::json with_enabled_lists(nlohmann::json record) {
  // A missing list defaults to null, which enabled_names turns into an empty array, so both
  // derived members are always present. `record` must be an object, as value() throws on other
  // types.
  record["enabledFlags"] = enabled_names(record.value("flags", nlohmann::json()));
  record["enabledOptionals"] = enabled_names(record.value("optionals", nlohmann::json()));
  return record;
}

std::optional<nlohmann::json> merge_runtime_settings(const nlohmann::json& runtime,
                                                     const nlohmann::json& changes) {
  if (!changes.is_object()) return std::nullopt;
  nlohmann::json merged = runtime;
  for (const char* name : {"debugEnabled", "closeAfterLaunch"}) {
    const auto it = changes.find(name);
    if (it == changes.end()) continue;
    // Changes go into a copy, so a bad second member also discards a good first one and no
    // half-applied settings come back.
    if (!it->is_boolean()) return std::nullopt;
    merged[name] = *it;
  }
  return merged;
}

std::string asset_url(const std::string& reference, const std::string& authority) {
  // An empty reference stays empty instead of becoming the address of the bare assets path.
  if (reference.empty() || reference.find("://") != std::string::npos) return reference;
  return "http://" + authority + "/api/assets/" + reference;
}

nlohmann::json launch_state_record(const LaunchSnapshot& snapshot, bool debug_enabled,
                                   const std::string& launcher_info) {
  return {
      {"status", snapshot.status},
      {"stage", snapshot.stage},
      {"logs", snapshot.logs},
      {"totalDownload", snapshot.total_download},
      {"currentDownload", snapshot.current_download},
      {"speedMbps", snapshot.speed_mbps},
      {"canTerminate", snapshot.can_terminate},
      {"debugEnabled", debug_enabled},
      {"error", snapshot.error},
      {"message", snapshot.message},
      {"launcherInfo", launcher_info},
  };
}

}  // namespace tarnwick::devservice
