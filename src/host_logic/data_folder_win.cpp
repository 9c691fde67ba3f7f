// The data folder on Windows: the Local AppData known folder, which follows the user's
// folder redirection; the LOCALAPPDATA variable is only a copy anyone can change.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "app_config.h"
#include "core/wide_text.h"
#include "host_logic/data_folder.h"

namespace tarnwick {

Result<std::string> data_folder() {
  wchar_t* folder = nullptr;
  // Not verified: a redirected folder that is missing is made with ours (make_private_folders).
  const HRESULT found =
      SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder);
  std::wstring path(SUCCEEDED(found) && folder != nullptr ? folder : L"");
  CoTaskMemFree(folder);
  if (FAILED(found) || path.empty()) {
    return Error{"cannot find the local application-data folder: " +
                 system_error_text(static_cast<unsigned long>(found))};
  }
  if (path.back() != L'\\') path += L'\\';
  return to_utf8(path) + std::string(app_config::kIdentifier);
}

}  // namespace tarnwick
