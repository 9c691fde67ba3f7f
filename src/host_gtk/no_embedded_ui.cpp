// The asset table of a build without the page (TARNWICK_BUILD_UI off): empty. Such a
// launcher stops at start-up saying the page shell is missing.
#include "host_logic/embedded_asset.h"

namespace tarnwick {

AssetTable embedded_ui_assets() {
  return {};
}

}  // namespace tarnwick
