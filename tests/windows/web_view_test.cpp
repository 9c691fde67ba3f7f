// The WebView2 host (src/host_win/web_view.cpp) under Wine, against the stand-in web view
// beside this program as WebView2Loader.dll, with a real window, the real message loop of
// a single-threaded apartment, the real Credential Manager and, for the calls that reach
// the service, the development service on 127.0.0.1 (LAUNCHER_REST_API_BASE_URL, set by
// with_devservice.sh). Each case starts the host once, in a process of its own.
#include "host_win/web_view.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_config.h"
#include "commands/command_table.h"
#include "core/wide_text.h"
#include "host_logic/data_folder.h"
#include "host_logic/embedded_asset.h"
#include "host_logic/file_lookup.h"
#include "host_win/webview2_loader.h"
#include "login_api/state.h"
#include "settings/settings.h"
#include "shell/host.h"
#include "standin_control.h"

namespace tarnwick {
AssetTable fixture_assets();  // generated from tests/unit/fixture_site
}

namespace tarnwick::win {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;

// COREWEBVIEW2_PROCESS_FAILED_KIND values (this program does not include WebView2.h).
constexpr int kBrowserProcessExited = 0;
constexpr int kRenderProcessExited = 1;
constexpr int kGpuProcessExited = 6;

// The Host as the window gives it: tasks queued and run from the window's messages, never
// inside post_to_ui.
class QueueHost final : public Host {
 public:
  void attach(HWND window) { window_ = window; }
  bool post_to_ui(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      tasks_.push_back(std::move(task));
    }
    return PostMessageW(window_, kRunTasks, 0, 0) != FALSE;
  }
  void quit(int) override {}
  void run_tasks() {
    while (true) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  HWND window_ = nullptr;
  std::mutex lock_;
  std::deque<std::function<void()>> tasks_;
};

QueueHost* the_host = nullptr;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTasks && the_host != nullptr) {
    the_host->run_tasks();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The stand-in's controls, from the module the host loaded.
struct Standin {
  StandinLog log;
  StandinRequest request;
  StandinResponseOf response;
  StandinMessage message;
  StandinNavigation navigation;
  StandinNewWindow new_window;
  StandinProcessFailed process_failed;
  StandinBrowserIgnoresClose browser_ignores_close;
  StandinEndBrowser end_browser;
  StandinBrowserProcess browser_process;
  StandinRaising raising;
};

template <typename F>
F control(HMODULE module, const char* name) {
  auto found = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class WebViewHost : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::string base_url =
        process_env("LAUNCHER_REST_API_BASE_URL").value_or("http://127.0.0.1:9/api");
    auto built = make_login_api_state(base_url, 10000);
    ASSERT_TRUE(built.has_value()) << built.error();
    state_ = std::move(*built);

    WNDCLASSW klass{};
    klass.lpfnWndProc = window_procedure;
    klass.hInstance = GetModuleHandleW(nullptr);
    klass.lpszClassName = L"TarnwickWebViewTest";
    RegisterClassW(&klass);
    window_ =
        CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, klass.lpszClassName, L"Тарнвик",
                        WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, 0, 0, app_config::kMainWindow.width,
                        app_config::kMainWindow.height, nullptr, nullptr, klass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr) << GetLastError();
    host_.attach(window_);
    the_host = &host_;
  }

  void TearDown() override {
    if (web_view_ && !closed_) web_view_->close_and_wait();
    if (standin_.end_browser) standin_.end_browser();
    the_host = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
  }

  // Starts the host as the window does and waits for the first document.
  void start(bool development = false) {
    WebViewWindow window{
        .hwnd = window_,
        .run_window_command =
            [this](WindowCommand command) {
              window_commands_.push_back({command, standin_.raising ? standin_.raising() : -1});
              return Outcome::value("null");
            },
        .setup_failed = [this](const std::string& why) { setup_failure_ = why; },
        .fatal_stop = [this](const std::string& why) { fatal_stops_.push_back(why); },
    };
    const HostConfig config{.assets = fixture_assets(), .dev_server_is_app = development};
    web_view_ = start_web_view(*state_, host_, config, window);
    ASSERT_NE(web_view_, nullptr) << setup_failure_.value_or("");
    HMODULE module = GetModuleHandleW(L"WebView2Loader.dll");
    ASSERT_NE(module, nullptr);
    standin_ = Standin{
        control<StandinLog>(module, "standin_log"),
        control<StandinRequest>(module, "standin_request"),
        control<StandinResponseOf>(module, "standin_response"),
        control<StandinMessage>(module, "standin_message"),
        control<StandinNavigation>(module, "standin_navigation"),
        control<StandinNewWindow>(module, "standin_new_window"),
        control<StandinProcessFailed>(module, "standin_process_failed"),
        control<StandinBrowserIgnoresClose>(module, "standin_browser_ignores_close"),
        control<StandinEndBrowser>(module, "standin_end_browser"),
        control<StandinBrowserProcess>(module, "standin_browser_process"),
        control<StandinRaising>(module, "standin_raising"),
    };
    const std::string page(app_config::kStartPage);
    ASSERT_TRUE(pump_until([&] { return has_line("request " + page + " 200"); })) << standin_.log();
  }

  // Runs the thread's messages until `done` holds; false after a minute without it (a
  // guard against a hang, not a measure of speed).
  bool pump_until(const std::function<bool()>& done) {
    const ULONGLONG give_up = GetTickCount64() + 60000;
    while (!done()) {
      if (GetTickCount64() > give_up) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    return true;
  }

  std::vector<std::string> log_lines() { return lines_of(standin_.log()); }
  bool has_line(const std::string& line) {
    for (const std::string& seen : log_lines()) {
      if (seen == line) return true;
    }
    return false;
  }
  // The position of the first line that starts with `prefix`, or -1.
  int line_index(const std::string& prefix) {
    const auto lines = log_lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }

  // Sends "<id>:<message>" from `source` and returns the envelope posted back for that id.
  nlohmann::json call(int id, const std::string& message,
                      const std::string& source = std::string(app_config::kStartPage)) {
    standin_.message(to_wide(source).c_str(), to_wide(std::to_string(id) + ":" + message).c_str());
    const std::string prefix = "posted " + std::to_string(id) + ":";
    if (!pump_until([&] { return line_index(prefix) >= 0; })) {
      ADD_FAILURE() << "no answer to " << message << "\n" << standin_.log();
      return nullptr;
    }
    return nlohmann::json::parse(log_lines()[line_index(prefix)].substr(prefix.size()));
  }

  // Navigates the top document (or a frame) and returns whether the host let it go ahead.
  bool navigation_allowed(const std::string& uri, bool frame) {
    standin_.navigation(to_wide(uri).c_str(), frame ? 1 : 0);
    const std::string prefix = std::string(frame ? "frame navigation " : "navigation ") + uri;
    EXPECT_TRUE(pump_until(
        [&] { return has_line(prefix + " allowed") || has_line(prefix + " cancelled"); }));
    return has_line(prefix + " allowed");
  }

  struct SeenCommand {
    WindowCommand command;
    int raising;  // the stand-in was inside an event when the window got the command
  };

  std::unique_ptr<LoginApiState> state_;
  QueueHost host_;
  HWND window_ = nullptr;
  std::unique_ptr<WebView> web_view_;
  Standin standin_{};
  bool closed_ = false;
  std::optional<std::string> setup_failure_;
  std::vector<std::string> fatal_stops_;
  std::vector<SeenCommand> window_commands_;
};

// The environment in the data folder, a controller, a transparent page without developer
// tools, zoom or the default menu, the channel's script in place before the first
// navigation, and that navigation to the start page, served by the host.
TEST_F(WebViewHost, StartsInTheDataFolderAndLoadsTheStartPageAfterItsScript) {
  ASSERT_NO_FATAL_FAILURE(start());
  const auto folder = data_folder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(line_index("environment "), line_index("environment " + *folder)) << standin_.log();
  EXPECT_GE(line_index("controller "), 0);
  for (const char* line :
       {"background 0 0 0 0", "external drop 0", "setting AreDevToolsEnabled 0",
        "setting AreDefaultContextMenusEnabled 0", "setting IsZoomControlEnabled 0",
        "setting IsWebMessageEnabled 1", "visible 1", "filter http://vantr.localhost/*"}) {
    EXPECT_TRUE(has_line(line)) << line << "\n" << standin_.log();
  }
  const std::string page(app_config::kStartPage);
  EXPECT_EQ(page, "http://vantr.localhost/index.html");
  EXPECT_TRUE(has_line("navigate " + page)) << standin_.log();
  EXPECT_LT(line_index("script ready"), line_index("navigate ")) << standin_.log();
  EXPECT_EQ(line_index("navigate "), line_index("navigate " + page)) << "one navigation only";
  EXPECT_FALSE(setup_failure_.has_value());
}

TEST_F(WebViewHost, DevelopmentBuildsHaveDeveloperToolsAndLoadTheDevelopmentServer) {
  WebViewWindow window{.hwnd = window_,
                       .run_window_command = [](WindowCommand) { return Outcome::value("null"); },
                       .setup_failed = [this](const std::string& why) { setup_failure_ = why; },
                       .fatal_stop = [](const std::string&) {}};
  web_view_ = start_web_view(*state_, host_, HostConfig{fixture_assets(), true}, window);
  ASSERT_NE(web_view_, nullptr);
  HMODULE module = GetModuleHandleW(L"WebView2Loader.dll");
  standin_.log = control<StandinLog>(module, "standin_log");
  standin_.end_browser = control<StandinEndBrowser>(module, "standin_end_browser");
  const std::string dev_page(app_config::kDevServerPage);
  ASSERT_TRUE(pump_until([&] { return has_line("navigation " + dev_page + " allowed"); }))
      << standin_.log();
  EXPECT_TRUE(has_line("setting AreDevToolsEnabled 1"));
  EXPECT_TRUE(has_line("setting AreDefaultContextMenusEnabled 1"));
  EXPECT_TRUE(has_line("setting IsZoomControlEnabled 0"));
}

// Every file of the table with its type and the content policy; a path naming no file gets
// the page shell, as on Linux; an address outside the filter never reaches the host.
TEST_F(WebViewHost, ServesEachFileWithItsTypeAndTheContentPolicy) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct {
    const char* path;
    const char* file;  // the table's file that answers
  } const cases[] = {
      {"/index.html", "index.html"},
      {"/", "index.html"},
      {"/icon.png", "icon.png"},
      {"/assets/index-abc123.js", "assets/index-abc123.js"},
      {"/about", "about.html"},
      {"/docs/", "docs/index.html"},
      {"/name%20with%20space.txt?v=1", "name with space.txt"},
      {"/%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0.txt", "заметка.txt"},
      {"/missing.js", "index.html"},
      {"/login", "index.html"},
  };
  const std::string policy(app_config::kContentSecurityPolicy);
  for (const auto& row : cases) {
    const std::wstring uri = to_wide(std::string(app_config::kAppOrigin) + row.path);
    standin_.request(uri.c_str());
    StandinResponse response{};
    ASSERT_TRUE(pump_until([&] { return standin_.response(uri.c_str(), &response) == 1; }))
        << row.path;
    const EmbeddedAsset* asset = find_asset(fixture_assets(), std::string("/") + row.file);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(response.status, 200) << row.path;
    EXPECT_STREQ(response.reason, "OK") << row.path;
    EXPECT_EQ(std::string(response.headers), "Content-Type: " + std::string(asset->content_type) +
                                                 "\r\nContent-Security-Policy: " + policy)
        << row.path;
    EXPECT_EQ(std::string(response.body, response.body_size), decompress_asset(*asset).value())
        << row.path;
  }
  for (const char* uri : {"http://vantr.localhost.example/icon.png", "https://vantr.localhost/",
                          "http://vantr.localhost:8080/icon.png", "vantr://localhost/icon.png"}) {
    standin_.request(to_wide(uri).c_str());
    EXPECT_TRUE(pump_until([&] { return has_line(std::string("request ") + uri + " unfiltered"); }))
        << uri << "\n"
        << standin_.log();
  }
}

// A call that reaches the development service, answered with the service's own data; one
// the host answers itself without a request.
TEST_F(WebViewHost, ServiceCallsAreAnsweredThroughTheChannel) {
  const auto world = process_env("TARNWICK_WORLD_FILE");
  ASSERT_TRUE(world.has_value()) << "run under with_devservice.sh";
  ASSERT_NO_FATAL_FAILURE(start());
  std::string path = *world;
  if (path.starts_with("/")) path = "Z:" + path;
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const auto seeded = nlohmann::json::parse(file);

  const auto methods = call(7, R"({"cmd":"login_get_methods","args":{}})");
  ASSERT_TRUE(methods.contains("ok")) << methods.dump();
  EXPECT_EQ(methods["ok"], seeded["authMethods"]);

  const auto init = call(8, R"({"cmd":"login_init"})");
  EXPECT_EQ(init, nlohmann::json::parse(R"({"ok":{"apiBaseUrl":")" +
                                        *process_env("LAUNCHER_REST_API_BASE_URL") + "\"}}"));
}

// Calls the host answers without carrying anything out; a text with no id is dropped, since
// nobody could be answered.
TEST_F(WebViewHost, UnknownAndBrokenCallsAreSettledWithTheirErrors) {
  ASSERT_NO_FATAL_FAILURE(start());
  standin_.message(to_wide(std::string(app_config::kStartPage)).c_str(),
                   L"{\"cmd\":\"login_init\"}");
  struct {
    const char* message;
    const char* error;
  } const cases[] = {
      {R"({"cmd":"no_such_command","args":{}})", "Command no_such_command not found"},
      {R"({"cmd":"plugin:window|minimize"})", "Command plugin:window|minimize not allowed by ACL"},
      {"not json", "invalid page message: not JSON"},
      {R"({"cmd":7})", "invalid page message: cmd must be text"},
      {R"({"cmd":"login_select_method","args":{}})",
       "command login_select_method missing required key payload"},
  };
  int id = 20;
  for (const auto& row : cases) {
    EXPECT_EQ(call(id++, row.message), nlohmann::json({{"err", row.error}})) << row.message;
  }
  int posted = 0;
  for (const std::string& line : log_lines()) posted += line.rfind("posted ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(posted, static_cast<int>(std::size(cases))) << standin_.log();
}

// The caller's address is the document's own: another origin (the Linux one among them) is
// refused the application page's commands, which the application page gets.
TEST_F(WebViewHost, OnlyTheApplicationOriginReachesItsCommands) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string app = std::string(app_config::kAppOrigin) + "/login";
  struct {
    const char* source;
    const char* command;
    bool allowed;
  } const cases[] = {
      {"https://example.com/", "keyring_load_vault_key", false},
      {"vantr://localhost/", "keyring_load_vault_key", false},
      {"https://vantr.localhost/", "keyring_load_vault_key", false},
      {"about:blank", "plugin:opener|open_url", false},
      {"http://127.0.0.1:1420/", "keyring_load_vault_key", false},
      {app.c_str(), "keyring_load_vault_key", true},
  };
  int id = 40;
  for (const auto& row : cases) {
    const std::string message =
        std::string(R"({"cmd":")") + row.command + R"(","args":{"url":"ftp://example.com/"}})";
    const auto answer = call(id++, message, row.source);
    if (row.allowed) {
      EXPECT_TRUE(answer.contains("ok")) << row.source << " " << answer.dump();
    } else {
      EXPECT_EQ(
          answer,
          nlohmann::json({{"err", std::string("Command ") + row.command + " not allowed by ACL"}}))
          << row.source;
    }
  }
}

// Each window command reaches the window with its answer, from the queue, never while a
// web message's handler runs (window_start_dragging's move loop would re-enter it).
TEST_F(WebViewHost, WindowCommandsReachTheWindowOutsideTheHandler) {
  ASSERT_NO_FATAL_FAILURE(start());
  std::vector<const CommandRow*> rows;
  for (const CommandRow& row : command_table()) {
    if (row.target == CommandTarget::kWindow) rows.push_back(&row);
  }
  ASSERT_FALSE(rows.empty());
  int id = 60;
  for (const CommandRow* row : rows) {
    EXPECT_EQ(
        call(id++, std::string(R"({"cmd":")") + std::string(row->name) + R"(","args":{"x":1}})"),
        nlohmann::json({{"ok", nullptr}}))
        << row->name;
  }
  ASSERT_EQ(window_commands_.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(window_commands_[i].command, rows[i]->window) << rows[i]->name;
    EXPECT_EQ(window_commands_[i].raising, 0) << rows[i]->name << " ran inside the handler";
  }
}

// Only the application origin is navigated to, in the top document and in frames; a dropped
// file is a navigation to it, refused the same way; no new window opens.
TEST_F(WebViewHost, NavigationStaysOnTheOriginAndNoWindowOpens) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct {
    const char* uri;
    bool frame;
    bool allowed;
  } const cases[] = {
      {"http://vantr.localhost/login", false, true},
      {"http://vantr.localhost/login", true, true},
      {"https://example.com/", false, false},
      {"https://example.com/", true, false},
      {"file:///C:/users/player/Desktop/dropped.txt", false, false},
      {"vantr://localhost/", false, false},
      {"https://vantr.localhost/", false, false},
      {"http://127.0.0.1:1420/", false, false},
      {"about:blank", true, false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(navigation_allowed(row.uri, row.frame), row.allowed)
        << row.uri << (row.frame ? " (frame)" : "");
  }
  standin_.new_window(L"https://example.com/");
  EXPECT_TRUE(pump_until([&] { return line_index("new window https://example.com/") >= 0; }));
  EXPECT_TRUE(has_line("new window https://example.com/ refused")) << standin_.log();
}

// As on Linux: a crashed page is loaded again three times, then the launcher stops; without
// its browser process it stops at once. Helpers that WebView2 restarts itself change nothing.
TEST_F(WebViewHost, FailedProcessesReloadThenStop) {
  ASSERT_NO_FATAL_FAILURE(start());
  standin_.process_failed(kGpuProcessExited);
  for (int i = 0; i < 4; ++i) standin_.process_failed(kRenderProcessExited);
  ASSERT_TRUE(pump_until([&] { return !fatal_stops_.empty(); })) << standin_.log();
  int reloads = 0;
  for (const std::string& line : log_lines()) reloads += line == "reload" ? 1 : 0;
  EXPECT_EQ(reloads, 3);
  EXPECT_EQ(fatal_stops_, std::vector<std::string>{"the page's web process keeps crashing"});
}

TEST_F(WebViewHost, ALostBrowserProcessStopsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start());
  standin_.process_failed(kBrowserProcessExited);
  ASSERT_TRUE(pump_until([&] { return !fatal_stops_.empty(); })) << standin_.log();
  EXPECT_EQ(fatal_stops_, std::vector<std::string>{"the web view's browser process ended"});
  EXPECT_EQ(line_index("reload"), -1);
}

// The close: the controller is closed, and close_and_wait returns once the browser process
// (which writes the page's local storage on its way out) has ended.
TEST_F(WebViewHost, CloseWaitsForTheBrowserProcess) {
  ASSERT_NO_FATAL_FAILURE(start());
  const DWORD pid = standin_.browser_process();
  ASSERT_NE(pid, 0u);
  HANDLE browser = OpenProcess(SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(browser, nullptr);
  web_view_->close_and_wait();
  closed_ = true;
  EXPECT_TRUE(has_line("controller closed"));
  EXPECT_EQ(WaitForSingleObject(browser, 0), WAIT_OBJECT_0) << "the browser process still runs";
  CloseHandle(browser);
}

// ... and returns all the same when the browser process does not end.
TEST_F(WebViewHost, CloseGivesUpOnABrowserProcessThatStays) {
  ASSERT_NO_FATAL_FAILURE(start());
  standin_.browser_ignores_close(1);
  HANDLE browser = OpenProcess(SYNCHRONIZE, FALSE, standin_.browser_process());
  ASSERT_NE(browser, nullptr);
  web_view_->close_and_wait();
  closed_ = true;
  EXPECT_TRUE(has_line("controller closed"));
  EXPECT_EQ(WaitForSingleObject(browser, 0), WAIT_TIMEOUT);
  standin_.end_browser();
  EXPECT_EQ(WaitForSingleObject(browser, 30000), WAIT_OBJECT_0);
  CloseHandle(browser);
}

// Without the loader beside the program the set-up fails with a reason, not a silent exit.
TEST(WebView2Loader, AMissingLoaderIsASetupFailureWithItsReason) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring empty =
      std::wstring(temp) + L"tarnwick-no-loader-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
  const auto loaded = load_webview2_loader(empty);
  RemoveDirectoryW(empty.c_str());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_NE(loaded.error().find("cannot load "), std::string::npos) << loaded.error();
  EXPECT_NE(loaded.error().find("WebView2Loader.dll"), std::string::npos) << loaded.error();

  const auto beside = load_webview2_loader();
  EXPECT_TRUE(beside.has_value()) << (beside ? "" : beside.error());
}

}  // namespace
}  // namespace tarnwick::win
