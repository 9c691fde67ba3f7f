// window_poke.exe: what another program of the session, or the system, does to the
// launcher's window, and what Win32 says about it. Finds the window by its class.
//   window_poke.exe state               one line of JSON: the window as Win32 sees it
//   window_poke.exe hit-test            WM_NCHITTEST's answers at the edges, corners, middle
//   window_poke.exe close               WM_CLOSE, as another program asks a window to close
//   window_poke.exe alt-f4              WM_SYSCOMMAND SC_CLOSE, what Alt+F4 and the taskbar send
//   window_poke.exe query-end-session   only the question whether the session may end
//   window_poke.exe end-session-cancelled  WM_ENDSESSION with FALSE: the end was called off
// Messages are sent (SendMessageW), so they have been handled when this program ends. Exit
// status 0, or 2 when there is no launcher window.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr wchar_t kWindowClass[] = L"com.tarnwick.Launcher";

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// What WM_NCHITTEST answers at each edge, each corner and the middle of the window, as
// JSON: the parts of the window a press there would size (HTLEFT, HTTOPRIGHT, ...) or move.
int print_hit_tests(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const LONG xs[] = {frame.left, (frame.left + frame.right) / 2, frame.right - 1};
  const LONG ys[] = {frame.top, (frame.top + frame.bottom) / 2, frame.bottom - 1};
  std::printf("[");
  bool first = true;
  for (LONG y : ys) {
    for (LONG x : xs) {
      const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
      std::printf("%s%ld", first ? "" : ",", static_cast<long>(hit));
      first = false;
    }
  }
  std::printf("]\n");
  return 0;
}

int print_state(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  RECT frame{};
  GetWindowRect(window, &frame);
  RECT client{};
  GetClientRect(window, &client);
  const auto style = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  const auto class_style = static_cast<unsigned long>(GetClassLongPtrW(window, GCL_STYLE));
  const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  std::printf(
      "{\"title\":\"%s\",\"frame\":[%ld,%ld,%ld,%ld],\"client\":[%ld,%ld],"
      "\"workArea\":[%ld,%ld,%ld,%ld],\"style\":%lu,\"exStyle\":%lu,\"classStyle\":%lu,"
      "\"visible\":%s,\"iconic\":%s,\"zoomed\":%s,\"foreground\":%s,\"primaryDown\":%s}\n",
      utf8(title).c_str(), frame.left, frame.top, frame.right - frame.left,
      frame.bottom - frame.top, client.right - client.left, client.bottom - client.top,
      info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
      info.rcWork.bottom - info.rcWork.top, style, ex_style, class_style,
      IsWindowVisible(window) ? "true" : "false", IsIconic(window) ? "true" : "false",
      IsZoomed(window) ? "true" : "false", GetForegroundWindow() == window ? "true" : "false",
      (GetAsyncKeyState(primary) & 0x8000) ? "true" : "false");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: window_poke.exe state|hit-test|close|alt-f4|query-end-session|"
                 "end-session-cancelled\n");
    return 64;
  }
  const std::string_view what = argv[1];
  HWND window = FindWindowW(kWindowClass, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "no launcher window\n");
    return 2;
  }
  if (what == "state") return print_state(window);
  if (what == "hit-test") return print_hit_tests(window);
  if (what == "close") {
    SendMessageW(window, WM_CLOSE, 0, 0);
  } else if (what == "alt-f4") {
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (what == "query-end-session") {
    const LRESULT may_end = SendMessageW(window, WM_QUERYENDSESSION, 0, 0);
    std::printf("%s\n", may_end ? "may end" : "refused");
  } else if (what == "end-session-cancelled") {
    SendMessageW(window, WM_ENDSESSION, FALSE, 0);
  } else {
    std::fprintf(stderr, "unknown request %s\n", argv[1]);
    return 64;
  }
  return 0;
}
