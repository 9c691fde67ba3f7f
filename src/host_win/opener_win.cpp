// Opening addresses outside the web view, through the Windows shell.
#include "host_win/opener_win.h"

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <string>

#include "core/wide_text.h"

namespace tarnwick::win {

void open_url_with_shell(const OpenUrlRequest& request, Reply reply) {
  // The address itself as the file opens it with its scheme's handler; a browser by name
  // (App Paths) gets it as its one, quoted argument. No command interpreter either way.
  const std::wstring file =
      request.program ? to_wide(*request.program + ".exe") : to_wide(request.url);
  const std::wstring arguments =
      request.program ? to_wide(url_as_one_argument(request.url)) : std::wstring{};
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) {
    reply(Outcome::value("null"));
  } else {
    reply(Outcome::error(system_error_text(GetLastError())));
  }
}

}  // namespace tarnwick::win
