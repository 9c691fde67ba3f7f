// The launcher's data folder: where the web view keeps its profile (local storage, caches)
// and what tells this launcher's keyring entry apart from another's. Named after the
// application identifier, under the user's own data folder:
//   Linux:   $XDG_DATA_HOME/com.tarnwick.Launcher, with GLib's fallbacks when XDG_DATA_HOME
//            is unset or empty ($HOME/.local/share, then the account's home, then "/");
//   Windows: the Local AppData known folder (SHGetKnownFolderPath, never the LOCALAPPDATA
//            variable) + "\com.tarnwick.Launcher".
// Nothing is made here (make_private_folders does that). Any thread.
#pragma once

#include <string>

#include "core/result.h"

namespace tarnwick {

// The data folder's path in UTF-8, read afresh on each call; on Windows the failure text
// when the known folder cannot be found ("cannot find the local application-data folder: "
// + the system's reason). Never fails on Linux.
Result<std::string> data_folder();

}  // namespace tarnwick
