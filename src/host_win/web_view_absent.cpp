// The web view of a build without one: the window opens and works (its commands, the close,
// the end of the session, the hand-over) with nothing drawn in it. Stands in for the WebView2
// host until the build has one.
#include "host_win/web_view.h"

namespace tarnwick::win {

namespace {

class AbsentWebView final : public WebView {
 public:
  void resize(const RECT&) override {}
  bool handle_message(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  void close_and_wait() override {}
};

}  // namespace

std::unique_ptr<WebView> start_web_view(LoginApiState&, Host&, const HostConfig&, WebViewWindow) {
  return std::make_unique<AbsentWebView>();
}

}  // namespace tarnwick::win
