// The web view of a Windows build made without the WebView2 SDK (it could not be restored
// when the build was configured): the launcher stops with the set-up failure.
#include "host_win/web_view.h"

namespace tarnwick::win {

std::unique_ptr<WebView> start_web_view(LoginApiState&, Host&, const HostConfig&,
                                        WebViewWindow window) {
  window.setup_failed(
      "this build has no WebView2 host: its SDK was not restored when it was built");
  return nullptr;
}

}  // namespace tarnwick::win
