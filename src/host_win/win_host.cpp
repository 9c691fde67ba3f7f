// The window host. Threads: everything here runs on the UI thread (the thread that called
// run_win_host, a single-threaded COM apartment with the message loop) except post_to_ui,
// which the I/O thread calls to hand answers and the end of the exit work back; it crosses
// over through a queue under a mutex and one posted WM_APP message that drains it.
//
// Ways out, all through handle_close_request: the window's close request (WM_CLOSE: the
// page's window_close, Alt+F4, the taskbar's close entry, another program's WM_CLOSE), the
// end of the Windows session (WM_ENDSESSION with TRUE) and the stop after the web view's
// browser process has failed too often. The first starts the exit work, whose end quits the
// loop; a later one ends the loop at once. The process itself ends in main(), after the web
// view is closed.
#include "host_win/win_host.h"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app_config.h"
#include "core/wide_text.h"
#include "host_logic/single_instance.h"
#include "host_win/web_view.h"
#include "login_api/state.h"
#include "shell/exit_work.h"
#include "shell/host.h"
#include "shell/startup.h"

namespace tarnwick {

namespace win {

namespace {

// Drains the queue of post_to_ui.
constexpr UINT kRunTasksMessage = WM_APP + 1;

// What the taskbar and the task switcher say while the end of the session waits for the
// exit work.
constexpr wchar_t kEndSessionReason[] = L"Тарнвик завершает сеанс в лаунчере";

// The end of the session is held for the exit work at most this long: its two requests, each
// bounded by the request time-out, but never longer than Windows lets a program take before
// it offers to end it anyway.
constexpr std::uint64_t kEndSessionHoldMaxMs = 20000;

// How long a second start looks for the first launcher's window (which may still be
// opening) before it gives up.
constexpr auto kHandOverPatience = std::chrono::seconds(5);
constexpr auto kHandOverPoll = std::chrono::milliseconds(50);

// `what` and the system's reason for the last failure, where it gave one.
std::string with_last_error(std::string what) {
  const DWORD code = GetLastError();
  if (code != 0) what += ": " + system_error_text(code);
  return what;
}

HICON load_icon(HINSTANCE instance, int size) {
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON, size, size, 0));
}

// The frame of the main window: no caption, no border, no sizing edges (so no resizing and
// no maximising), a system menu for Alt+F4 and the taskbar's entries, minimisable.
constexpr DWORD kWindowStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
// A taskbar button even without a caption; no redirection bitmap: the web view's visual
// tree is the window's only content, so where the page paints nothing the desktop shows.
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW | WS_EX_NOREDIRECTIONBITMAP;

class WinHost final : public Host {
 public:
  WinHost(LoginApiState& state, ExitGuard& guard, const HostConfig& config)
      : state_(state), guard_(guard), config_(config) {}

  bool post_to_ui(std::function<void()> task) override {
    std::lock_guard lock(tasks_mutex_);
    if (!accepting_tasks_) return false;
    // Always queued, also on the UI thread: the task runs from the loop, never inside the
    // caller's stack (a WebView2 callback, for one).
    tasks_.push_back(std::move(task));
    if (!drain_posted_) {
      if (!PostMessageW(hwnd_, kRunTasksMessage, 0, 0)) {
        tasks_.pop_back();
        return false;
      }
      drain_posted_ = true;
    }
    return true;
  }

  void quit(int status) override {
    if (ended_) return;
    ended_ = true;
    status_ = status;
    stop_accepting_tasks();
    PostQuitMessage(status);
  }

  Ending run(SetupFailure on_setup_failure) {
    on_setup_failure_ = on_setup_failure;
    InstanceClaim claim = claim_instance_mutex();
    switch (claim.role()) {
      case InstanceRole::kHandOver:
      case InstanceRole::kStandDown:
        hand_over_to_first_window();
        return Ending{};
      case InstanceRole::kPrimary:
        break;
    }
    if (!claim.failure.empty()) {
      // No mutex: this launcher runs without the guard rather than not at all.
      std::fprintf(stderr, "warning: %s\n", claim.failure.c_str());
    }
    instance_mutex_ = std::move(claim.mutex);

    // WebView2 needs a single-threaded apartment on the thread of its window.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) {
      on_setup_failure_("cannot initialise COM: " + system_error_text(static_cast<DWORD>(com)));
    }
    create_main_window();
    start_web_view_in_window();
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!ended_) quit(static_cast<int>(message.wParam));
    // The window leaves the screen at once; the web view then closes and its browser
    // process writes the page's last local-storage changes, which close_and_wait waits for.
    ShowWindow(hwnd_, SW_HIDE);
    if (web_view_) web_view_->close_and_wait();
    web_view_.reset();
    DestroyWindow(hwnd_);
    return Ending{.status = status_, .fatal_message = failure_};
  }

  // The command entry of the window commands. UI thread, never inside a WebView2
  // callback.
  Outcome run_window_command(WindowCommand command) {
    switch (command) {
      case WindowCommand::kMinimize:
        ShowWindow(hwnd_, SW_MINIMIZE);
        return Outcome::value("null");
      case WindowCommand::kClose:
        // The same request as Alt+F4 and the taskbar's close entry: the system command,
        // which the default handling turns into WM_CLOSE, on a later turn of the loop.
        if (!PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0)) {
          return Outcome::error(with_last_error("cannot ask the window to close"));
        }
        return Outcome::value("null");
      case WindowCommand::kStartDragging:
        return start_dragging();
    }
    return Outcome::error("unknown window command");
  }

 private:
  // A move begun without a pressed button waits for a click that may never belong to it, so
  // the move starts only while the primary button is really held. The system's move loop
  // runs inside SendMessageW until the button is released.
  Outcome start_dragging() {
    const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if ((GetAsyncKeyState(primary) & 0x8000) == 0) return Outcome::value("null");
    ReleaseCapture();
    SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return Outcome::value("null");
  }

  void stop_accepting_tasks() {
    std::lock_guard lock(tasks_mutex_);
    accepting_tasks_ = false;
    tasks_.clear();
  }

  void run_tasks() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(tasks_mutex_);
      drain_posted_ = false;
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
      if (ended_) return;  // the loop is ending: later tasks are abandoned
      task();
    }
  }

  void create_main_window() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    // No CS_DROPSHADOW: the window has no shadow; no CS_HREDRAW/VREDRAW: it is never sized.
    window_class.style = 0;
    window_class.lpfnWndProc = &WinHost::window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = load_icon(instance, GetSystemMetrics(SM_CXICON));
    window_class.hIconSm = load_icon(instance, GetSystemMetrics(SM_CXSMICON));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = nullptr;  // nothing painted behind the page
    window_class.lpszClassName = kWindowClass;
    if (RegisterClassExW(&window_class) == 0) {
      on_setup_failure_(with_last_error("cannot register the window class"));
    }

    const auto& settings = app_config::kMainWindow;
    // The program declares no DPI awareness: Windows scales its logical pixels itself.
    RECT area{0, 0, settings.width, settings.height};
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
      area = monitor.rcWork;
    }
    const int x = area.left + (area.right - area.left - settings.width) / 2;
    const int y = area.top + (area.bottom - area.top - settings.height) / 2;

    hwnd_ = CreateWindowExW(kWindowExStyle, kWindowClass, L"", kWindowStyle, x, y, settings.width,
                            settings.height, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) on_setup_failure_(with_last_error("cannot create the window"));
    SetWindowTextW(hwnd_, to_wide(settings.title).c_str());
    {
      std::lock_guard lock(tasks_mutex_);
      accepting_tasks_ = true;
    }
  }

  void start_web_view_in_window() {
    WebViewWindow window{
        .hwnd = hwnd_,
        .run_window_command = [this](WindowCommand command) { return run_window_command(command); },
        .setup_failed = [this](const std::string& why) { on_setup_failure_(why); },
        .fatal_stop = [this](const std::string& why) { stop_for_failure(why); },
    };
    web_view_ = start_web_view(state_, *this, config_, std::move(window));
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (web_view_) web_view_->resize(client);
  }

  // A stop for a failure runs the exit work like a close (unless it already runs); the
  // application then ends with the failure, whichever way the loop ends.
  void stop_for_failure(const std::string& why) {
    if (!failure_) failure_ = setup_failure_message(why);
    handle_close_request(guard_, state_, *this);
  }

  // The first close request is vetoed and starts the exit work; a later one ends the loop.
  void close_requested() {
    if (!handle_close_request(guard_, state_, *this)) quit(0);
  }

  // The session ends once this returns, and Windows may end the process soon after: start
  // the exit work (unless it runs already) and keep the message loop turning here until it
  // has quit the loop, bounded; the taskbar meanwhile says why the launcher holds the end.
  void session_ending() {
    ShutdownBlockReasonCreate(hwnd_, kEndSessionReason);
    handle_close_request(guard_, state_, *this);
    const std::uint64_t hold_ms =
        std::min<std::uint64_t>(2 * state_.client().options().timeout_ms, kEndSessionHoldMaxMs);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(hold_ms);
    while (!ended_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
      MSG message;
      while (!ended_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          // Left for the outer loop, which ends on it.
          PostQuitMessage(static_cast<int>(message.wParam));
          break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    // Out of time: the loop ends now, the exit requests still in flight are abandoned.
    if (!ended_) quit(0);
    ShutdownBlockReasonDestroy(hwnd_);
  }

  static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* host = reinterpret_cast<WinHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (host == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    return host->handle(hwnd, message, wparam, lparam);
  }

  LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (web_view_) {
      LRESULT result = 0;
      if (web_view_->handle_message(message, wparam, lparam, result)) return result;
    }
    switch (message) {
      case kRunTasksMessage:
        run_tasks();
        return 0;
      case WM_CLOSE:
        close_requested();
        return 0;  // never DestroyWindow here: the window goes after the web view has closed
      case WM_QUERYENDSESSION:
        // The end may still be cancelled: nothing starts yet.
        return TRUE;
      case WM_ENDSESSION:
        if (wparam) session_ending();
        return 0;
      case WM_SIZE:
        if (web_view_ && wparam != SIZE_MINIMIZED) {
          RECT client{};
          GetClientRect(hwnd, &client);
          web_view_->resize(client);
        }
        return 0;
      case WM_ERASEBKGND:
        return 1;  // no background of its own
      case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
      }
      case WM_DESTROY:
        quit(0);
        return 0;
      default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
  }

  LoginApiState& state_;
  ExitGuard& guard_;
  const HostConfig config_;
  SetupFailure on_setup_failure_ = nullptr;
  InstanceMutex instance_mutex_;  // held for the life of the process
  HWND hwnd_ = nullptr;
  std::unique_ptr<WebView> web_view_;
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;  // guarded by tasks_mutex_
  bool accepting_tasks_ = false;             // guarded by tasks_mutex_
  bool drain_posted_ = false;                // guarded by tasks_mutex_
  bool ended_ = false;                       // UI thread
  int status_ = 0;
  std::optional<std::string> failure_;  // the fatal message of a stop for a failure
};

}  // namespace

bool hand_over_to_first_window() {
  const auto give_up = std::chrono::steady_clock::now() + kHandOverPatience;
  HWND first = nullptr;
  while ((first = FindWindowW(kWindowClass, nullptr)) == nullptr) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(kHandOverPoll);
  }
  // This process was started by the player, so it may give the foreground away: to the
  // first launcher's process, and to its window directly.
  DWORD first_process = 0;
  GetWindowThreadProcessId(first, &first_process);
  if (first_process != 0) AllowSetForegroundWindow(first_process);
  if (IsIconic(first)) ShowWindow(first, SW_RESTORE);
  SetForegroundWindow(first);
  return true;
}

}  // namespace win

Ending run_win_host(LoginApiState& state, ExitGuard& guard, const HostConfig& config,
                    SetupFailure on_setup_failure) {
  // Deliberately never destroyed: I/O-thread answers may still arrive after the loop.
  auto* host = new win::WinHost(state, guard, config);
  return host->run(on_setup_failure);
}

}  // namespace tarnwick
