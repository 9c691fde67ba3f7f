// The folders the web view keeps the player's data in (local storage, caches) are for
// their owner alone: made 0700, and one that already exists with wider modes is
// tightened at start. What WebKit writes inside keeps its own modes; no other account can
// reach it through a folder it may not enter. Nothing is ever deleted. The decision is a
// pure table; stat, mkdir and chmod around it are thin.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr unsigned kPrivateFolderMode = 0700;

// What stat() found at a path.
struct FoundEntry {
  bool is_folder;
  unsigned mode;  // the permission bits (07777)
};

enum class FolderStep {
  kCreate,      // nothing there: make it with `mode`
  kTighten,     // a folder others may enter or read: chmod to `mode`
  kKeep,        // already private
  kNotAFolder,  // something else is in the way; left alone
};

struct FolderPlan {
  FolderStep step;
  unsigned mode = 0;  // for kCreate and kTighten
};

// The step for what stat() found at the folder's path (nothing: no entry). Tightening
// takes the group's and others' bits away and leaves the owner's as they are.
FolderPlan plan_private_folder(std::optional<FoundEntry> found);

// Why a folder stayed open.
struct FolderFault {
  std::string path;
  std::string reason;
};

// The one line (no line break) that says which folders stayed open and why.
// REQUIRES: `faults` is not empty.
std::string open_folders_warning(std::span<const FolderFault> faults);

// Makes `path` a private folder: missing parents are made 0700 as well, as the desktop's
// base-directory rules ask. Returns why it could not, or nothing.
std::optional<FolderFault> make_private_folder(const std::string& path);

// Each of `paths` in order; the warning line when any stayed open, else nothing.
std::optional<std::string> make_private_folders(std::span<const std::string> paths);

}  // namespace tarnwick
