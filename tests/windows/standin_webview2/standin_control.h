// How a test drives the stand-in web view (standin_webview2.cpp) that its program loads as
// WebView2Loader.dll: functions the DLL exports beside the loader's own, found with
// GetProcAddress on the module the host loaded. Each event a test asks for reaches the host
// later, from the thread's message queue, as WebView2's own events do.
#pragma once

#include <windows.h>

#include <cstddef>

extern "C" {

// What the host answered to one request of the served origin.
struct StandinResponse {
  int status;
  char reason[64];
  char headers[4096];  // as the host wrote them, "Name: value" lines apart by CR LF
  const char* body;    // owned by the stand-in, kept until the DLL is unloaded
  std::size_t body_size;
};

// Everything the host did to the web view so far, one event a line (see the stand-in).
using StandinLog = const char* (*)();
// A request for `uri` from the page, as its document or a file it loads.
using StandinRequest = void (*)(const wchar_t* uri);
// The answer to the last request for `uri`: 1, or 0 when there is none (yet).
using StandinResponseOf = int (*)(const wchar_t* uri, StandinResponse* out);
// A web message from the document at `source`, sent as a string.
using StandinMessage = void (*)(const wchar_t* source, const wchar_t* text);
// A navigation of the top document (`frame` 0) or of a frame in it (1) to `uri`.
using StandinNavigation = void (*)(const wchar_t* uri, int frame);
// window.open(uri) from the page.
using StandinNewWindow = void (*)(const wchar_t* uri);
// One of the web view's processes failed (COREWEBVIEW2_PROCESS_FAILED_KIND).
using StandinProcessFailed = void (*)(int kind);
// When 1, the browser process stays after the controller is closed (until standin_end_browser).
using StandinBrowserIgnoresClose = void (*)(int ignores);
// Ends the browser process now.
using StandinEndBrowser = void (*)();
// 1 while the stand-in is raising one of its events (the host's handler runs), else 0.
using StandinRaising = int (*)();
// The browser process's id, 0 before the environment exists.
using StandinBrowserProcess = DWORD (*)();
}
