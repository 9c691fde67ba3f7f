// Loading the WebView2 loader from the executable's folder.
#include "host_win/webview2_loader.h"

#include <cstdio>

#include "core/wide_text.h"

namespace tarnwick::win {

namespace {

// Builds the DLL's full path, loads it and hands back one typed entry point; a step that fails
// returns an Error naming its reason. executable_folder serves callers that give no folder, and
// its empty string means failure.
std::wstring executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means a truncated path, so the buffer doubles (260, then
    // 520) and the call repeats.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

}  // namespace

std::string hresult_text(std::string_view text, HRESULT result) {
  char code[16];
  // Ten characters and the terminator fit in the 16.
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
  return std::string(text) + " (HRESULT " + code + ": " +
         system_error_text(static_cast<unsigned long>(result)) + ")";
}

Result<CreateEnvironmentWithOptions> load_webview2_loader(std::wstring folder) {
  if (folder.empty()) folder = executable_folder();
  if (folder.empty()) return Error{"cannot find the launcher's own folder"};
  const std::wstring path = folder + L"\\WebView2Loader.dll";
  HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (loader == nullptr) {
    // Read first, because building the message may make system calls that overwrite it.
    const DWORD code = GetLastError();
    return Error{"cannot load " + to_utf8(path) + ": " + system_error_text(code)};
  }
  FARPROC create = GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (create == nullptr) {
    return Error{to_utf8(path) + " has no CreateCoreWebView2EnvironmentWithOptions"};
  }
  // Going through void* avoids GCC's warning about casts between unlike function types.
  return reinterpret_cast<CreateEnvironmentWithOptions>(reinterpret_cast<void*>(create));
}

}  // namespace tarnwick::win
