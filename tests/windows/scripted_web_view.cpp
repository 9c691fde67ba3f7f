// The web view seam (host_win/web_view.h) for the window tests: no page and no WebView2, but
// the page's window commands (the command table's window rows), taken from standard input one a
// line and carried out as the web view carries them out: posted to the UI thread, then through the
// window's command entry. Each answer is one line on standard output, "<command> ok <JSON>" or
// "<command> error <text>"; an unknown line is answered "<line> unknown". Two more lines
// report what the WebView2 host reports to the window: "setup_failed <why>" (no runtime, the
// environment or the controller failed) and "fatal_stop <why>" (the browser process keeps
// failing). "started" is written once the window hosts this stand-in, "closed" when the
// window closes it at exit.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "commands/command_table.h"
#include "host_win/web_view.h"
#include "shell/host.h"

namespace tarnwick::win {

namespace {

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class ScriptedWebView final : public WebView {
 public:
  ScriptedWebView(Host& host, WebViewWindow window) : host_(host), window_(std::move(window)) {}

  void start() {
    _setmode(_fileno(stdout), _O_BINARY);
    say("started");
    // Deliberately detached and never joined: the process ends from main() while this
    // thread may still wait for a line.
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        host_.post_to_ui([this, line] { run(line); });
      }
    }).detach();
  }

  void resize(const RECT&) override {}
  bool handle_message(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  void close_and_wait() override { say("closed"); }

 private:
  void run(const std::string& line) {
    for (const auto& [word, report] :
         {std::pair{std::string("setup_failed "), &WebViewWindow::setup_failed},
          std::pair{std::string("fatal_stop "), &WebViewWindow::fatal_stop}}) {
      if (line.starts_with(word)) {
        (window_.*report)(line.substr(word.size()));
        say(word + "reported");
        return;
      }
    }
    const CommandRow* row = find_command(line);
    if (row == nullptr || row->target != CommandTarget::kWindow) {
      say(line + " unknown");
      return;
    }
    const Outcome outcome = window_.run_window_command(row->window);
    say(line + (outcome.ok() ? " ok " + outcome.json() : " error " + outcome.error_text()));
  }

  Host& host_;
  WebViewWindow window_;
};

}  // namespace

std::unique_ptr<WebView> start_web_view(LoginApiState&, Host& host, const HostConfig&,
                                        WebViewWindow window) {
  auto view = std::make_unique<ScriptedWebView>(host, std::move(window));
  view->start();
  return view;
}

}  // namespace tarnwick::win
