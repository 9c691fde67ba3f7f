// Private folders; see private_folder.h.
#include "host_logic/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace tarnwick {

namespace {

// Turns each requested path into a folder that only its owner can enter, or into a reason why it
// stayed open. For each path, make_private_folder reduces the result of stat to a FoundEntry, lets
// plan_private_folder pick a step without touching the disk, then carries that step out. Faults
// are gathered, not thrown, so one bad path does not stop the later ones, and they end up joined
// in one warning line.
constexpr unsigned kOthersBits = 0077;

std::string error_text(int error) {
  return std::generic_category().message(error);
}

// Every missing folder above `path` made 0700. A parent that cannot be made shows up as
// the folder's own failure right after.
void make_parents(const std::string& path) {
  // The search starts at 1 to skip the root slash and stops before the last component: "/a/b/c"
  // tries "/a" and "/a/b". A parent that already exists keeps its mode, since mkdir then just
  // fails.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), kPrivateFolderMode);
  }
}

}  // namespace

FolderPlan plan_private_folder(std::optional<FoundEntry> found) {
  if (!found) return {FolderStep::kCreate, kPrivateFolderMode};
  if (!found->is_folder) return {FolderStep::kNotAFolder};
  if ((found->mode & kOthersBits) == 0) return {FolderStep::kKeep};
  // Clears the low six bits and keeps the rest: 0755 becomes 0700, and 02750 becomes 02700.
  return {FolderStep::kTighten, found->mode & ~kOthersBits & 07777u};
}

std::string open_folders_warning(std::span<const FolderFault> faults) {
  std::string line =
      "warning: other accounts on this computer may be able to read the launcher's data: ";
  for (std::size_t i = 0; i < faults.size(); ++i) {
    if (i > 0) line += "; ";
    line += faults[i].path + " could not be made private (" + faults[i].reason + ")";
  }
  return line;
}

std::optional<FolderFault> make_private_folder(const std::string& path) {
  struct stat entry {};
  std::optional<FoundEntry> found;
  if (::stat(path.c_str(), &entry) == 0) {
    found = FoundEntry{S_ISDIR(entry.st_mode), static_cast<unsigned>(entry.st_mode & 07777)};
  } else if (errno != ENOENT) {
    return FolderFault{path, error_text(errno)};
  }

  const FolderPlan plan = plan_private_folder(found);
  switch (plan.step) {
    case FolderStep::kKeep:
      return std::nullopt;
    case FolderStep::kNotAFolder:
      return FolderFault{path, "it is not a folder"};
    case FolderStep::kCreate:
      make_parents(path);
      // An entry that appeared since stat gives EEXIST, and the chmod below still sets its mode.
      if (::mkdir(path.c_str(), plan.mode) != 0 && errno != EEXIST) {
        return FolderFault{path, error_text(errno)};
      }
      // The creation mask may have taken bits of the owner's away.
      if (::chmod(path.c_str(), plan.mode) != 0) return FolderFault{path, error_text(errno)};
      return std::nullopt;
    case FolderStep::kTighten:
      if (::chmod(path.c_str(), plan.mode) != 0) {
        // Saved first, because later calls may overwrite errno.
        const int error = errno;
        if (error == EPERM && entry.st_uid != ::geteuid()) {
          return FolderFault{path, "it belongs to another account"};
        }
        return FolderFault{path, error_text(error)};
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> make_private_folders(std::span<const std::string> paths) {
  std::vector<FolderFault> faults;
  for (const std::string& path : paths) {
    if (auto fault = make_private_folder(path)) faults.push_back(*std::move(fault));
  }
  if (faults.empty()) return std::nullopt;
  return open_folders_warning(faults);
}

}  // namespace tarnwick
