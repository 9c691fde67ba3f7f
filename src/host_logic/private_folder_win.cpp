// Private folders on Windows; see private_folder.h. A folder made here takes the rights
// it inherits from its parent: under the user's Local AppData that is the user, SYSTEM
// and the Administrators alone (the profile's own rights), so nothing is changed on it.
// What is already there is never changed either: a folder is kept, a link (a reparse
// point: junction or symbolic link) or anything else in its place is left alone and named.
#include <windows.h>

#include <string>

#include "core/wide_text.h"
#include "host_logic/private_folder.h"

namespace tarnwick {

namespace {

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Every missing folder above `path`, with inherited rights. A parent that cannot be made
// shows up as the folder's own failure right after.
void make_parents(const std::wstring& path) {
  // Past the drive ("C:\") or the server and share of a UNC path ("\\server\share\").
  std::size_t start = 0;
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    int separators = 0;
    for (start = 2; start < path.size() && separators < 2; ++start) {
      if (is_separator(path[start])) ++separators;
    }
  } else if (path.size() >= 3 && path[1] == L':') {
    start = 3;
  }
  for (std::size_t i = start; i < path.size(); ++i) {
    if (is_separator(path[i])) CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  }
}

}  // namespace

bool is_path_separator(char c) {
  return c == '\\' || c == '/';
}

std::optional<FolderFault> make_private_folder(const std::string& path) {
  const std::wstring wide = to_wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return FolderFault{path, system_error_text(error)};
    }
    make_parents(wide);
    if (!CreateDirectoryW(wide.c_str(), nullptr)) {
      const DWORD failed = GetLastError();
      if (failed != ERROR_ALREADY_EXISTS) return FolderFault{path, system_error_text(failed)};
    }
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return FolderFault{path, reason_for(FolderStep::kLink)};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return FolderFault{path, reason_for(FolderStep::kNotAFolder)};
  }
  return std::nullopt;
}

}  // namespace tarnwick
