// What the entry point hands to the window host, on every platform.
#pragma once

#include "host_logic/embedded_asset.h"

namespace tarnwick {

struct HostConfig {
  AssetTable assets;
  bool dev_server_is_app = false;  // load the page from the development server
};

}  // namespace tarnwick
