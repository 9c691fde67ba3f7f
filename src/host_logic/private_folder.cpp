// Private folders, the part both platforms share; see private_folder.h. Making one is
// private_folder_posix.cpp's and private_folder_win.cpp's.
#include "host_logic/private_folder.h"

#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

constexpr unsigned kSpecialBits = 07000;

}  // namespace

std::string reason_for(FolderStep step) {
  switch (step) {
    case FolderStep::kLink:
      return "it is a symbolic link";
    case FolderStep::kNotAFolder:
      return "it is not a folder";
    case FolderStep::kOtherAccount:
      return "it belongs to another account";
    default:
      return "its modes could not be read";
  }
}

FolderPlan plan_private_folder(std::optional<FoundEntry> found) {
  if (!found) return {FolderStep::kCreate, kPrivateFolderMode};
  if (found->kind == EntryKind::kLink) return {FolderStep::kLink};
  if (found->kind != EntryKind::kFolder) return {FolderStep::kNotAFolder};
  if (!found->ours) return {FolderStep::kOtherAccount};
  const unsigned mode = (found->mode & kSpecialBits) | kPrivateFolderMode;
  if (found->mode == mode) return {FolderStep::kKeep};
  return {FolderStep::kSetMode, mode};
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

std::optional<std::string> make_private_folders(std::span<const std::string> paths) {
  std::vector<FolderFault> faults;
  for (const std::string& path : paths) {
    // Under a folder that stayed open the path may lead anywhere (through a link in the
    // folder's place, into another account's folder): nothing there is made or changed.
    const bool inside_an_open_folder =
        std::any_of(faults.begin(), faults.end(), [&](const FolderFault& fault) {
          return path.size() > fault.path.size() && path.starts_with(fault.path) &&
                 is_path_separator(path[fault.path.size()]);
        });
    if (inside_an_open_folder) {
      faults.push_back({path, "the folder it is in could not be made private"});
      continue;
    }
    if (auto fault = make_private_folder(path)) faults.push_back(*std::move(fault));
  }
  if (faults.empty()) return std::nullopt;
  return open_folders_warning(faults);
}

}  // namespace tarnwick
