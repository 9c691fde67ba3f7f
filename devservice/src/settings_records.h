// Pure helpers for the settings and launch records the service hands out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "launch_timeline.h"

namespace tarnwick::devservice {

// `record` with `enabledFlags` and `enabledOptionals` recomputed from its `flags` and
// `optionals`: the text names of the entries whose `enabled` is true, in record order.
nlohmann::json with_enabled_lists(nlohmann::json record);

// `runtime` with the boolean members of `changes` applied. Fails (nullopt) when `changes`
// is not an object or holds a non-boolean debugEnabled or closeAfterLaunch; other members
// are ignored.
std::optional<nlohmann::json> merge_runtime_settings(const nlohmann::json& runtime,
                                                     const nlohmann::json& changes);

// Rewrites a seed picture reference ("skins/ranger.png") into an address served by this
// service ("http://<authority>/api/assets/skins/ranger.png"); full addresses stay as they are.
std::string asset_url(const std::string& reference, const std::string& authority);

// The launch state record of the wire format.
nlohmann::json launch_state_record(const LaunchSnapshot& snapshot, bool debug_enabled,
                                   const std::string& launcher_info);

}  // namespace tarnwick::devservice
