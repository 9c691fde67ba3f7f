// WebView2Loader.dll, found beside the executable and loaded at run time: mingw-w64 cannot
// link the SDK's static loader (an MSVC library), and a missing DLL must be a set-up
// failure the player is told about, not a program that does not start. Tests put a
// stand-in of the same name beside their program.
#pragma once

#include <windows.h>

#include <string>

#include "core/result.h"

struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

namespace tarnwick::win {

using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The loader's CreateCoreWebView2EnvironmentWithOptions from `folder` + "\WebView2Loader.dll"
// (the executable's own folder when `folder` is empty; never the search path, so no DLL of
// the same name elsewhere is taken), or the reason it cannot be had. The DLL stays loaded.
Result<CreateEnvironmentWithOptions> load_webview2_loader(std::wstring folder = {});

// "<text> (HRESULT 0x8007007e: <the system's description>)".
std::string hresult_text(std::string_view text, HRESULT result);

}  // namespace tarnwick::win
