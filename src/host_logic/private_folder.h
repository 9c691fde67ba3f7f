// The folders the web view keeps the player's data in (local storage, caches) are for
// their owner alone: made 0700, and one that already exists with other modes is set to
// 0700 at start. What WebKit writes inside keeps its own modes; no other account can reach
// it through a folder it may not enter. Nothing is ever deleted. The folder is handled
// through a descriptor opened without following a symbolic link, so a link in its place,
// or a folder swapped in after it was made, is never what gets changed. The decision is a
// pure table; the open, mkdir and fchmod around it are thin (private_folder_posix.cpp).
//
// On Windows (private_folder_win.cpp) a folder has no modes: one that is missing is made
// with the rights it inherits, which under the user's Local AppData are the user's, the
// system's and the administrators' alone; one that is there is kept as it is, and a link
// (a junction or symbolic link) or anything else in its place is left alone and named.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr unsigned kPrivateFolderMode = 0700;

enum class EntryKind {
  kFolder,
  kLink,   // a symbolic link, wherever it leads
  kOther,  // a file, a socket, ...
};

// What was found at a folder's path, without following a link there.
struct FoundEntry {
  EntryKind kind;
  unsigned mode;     // the permission bits (07777)
  bool ours = true;  // owned by this process's effective user
};

enum class FolderStep {
  kCreate,        // nothing there: make it with `mode`
  kSetMode,       // a folder of ours whose modes are not the private ones: fchmod to `mode`
  kKeep,          // already private
  kLink,          // a symbolic link is in its place; neither it nor what it leads to is touched
  kNotAFolder,    // something else is in the way; left alone
  kOtherAccount,  // a folder of another account, which can always open it; left alone
};

struct FolderPlan {
  FolderStep step;
  unsigned mode = 0;  // for kCreate and kSetMode
};

// The step for what was found at the folder's path (nothing: no entry). A folder of ours
// becomes 0700: the group's and others' bits go, the owner gets all three of its own
// (a folder its owner cannot write leaves the page without its local storage), and the
// special bits stay.
FolderPlan plan_private_folder(std::optional<FoundEntry> found);

// Why a folder stayed open at `step` (a link, not a folder, another account's).
std::string reason_for(FolderStep step);

// Whether `c` separates a path's folders: '/' (and '\\' on Windows).
bool is_path_separator(char c);

// Why a folder stayed open.
struct FolderFault {
  std::string path;
  std::string reason;
};

// The one line (no line break) that says which folders stayed open and why.
// REQUIRES: `faults` is not empty.
std::string open_folders_warning(std::span<const FolderFault> faults);

// Makes `path` a private folder: missing parents are made 0700 as well, as the desktop's
// base-directory rules ask (on Windows with their inherited rights). Returns why it could
// not, or nothing.
std::optional<FolderFault> make_private_folder(const std::string& path);

// Each of `paths` in order; the warning line when any stayed open, else nothing. A path
// inside one that stayed open is left untouched and named too.
std::optional<std::string> make_private_folders(std::span<const std::string> paths);

}  // namespace tarnwick
