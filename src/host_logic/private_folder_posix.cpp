// Private folders on Linux: the folder made 0700, or set so, through a descriptor that
// never follows a link; see private_folder.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host_logic/private_folder.h"

namespace tarnwick {

namespace {

std::string error_text(int error) {
  return std::generic_category().message(error);
}

// Every missing folder above `path` made 0700. A parent that cannot be made shows up as
// the folder's own failure right after.
void make_parents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), kPrivateFolderMode);
  }
}

// The folder at `path` itself, never what a link there leads to. -1 with errno set when
// there is none (ENOENT), or something else is there (ENOTDIR, for a link too).
struct OpenFolder {
  int fd = -1;
  // A folder its owner may not read opens only as a location (O_PATH), which fchmod does
  // not take; its /proc/self/fd entry names the same folder and does.
  bool location_only = false;

  OpenFolder() = default;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() {
    if (fd >= 0) ::close(fd);
  }

  void open(const std::string& path) {
    constexpr int kFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    fd = ::open(path.c_str(), O_RDONLY | kFlags);
    location_only = fd < 0 && errno == EACCES;
    if (location_only) fd = ::open(path.c_str(), O_PATH | kFlags);
  }

  int change_mode(unsigned mode) const {
    if (!location_only) return ::fchmod(fd, mode);
    return ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode);
  }
};

// What lstat() finds at `path` when it is no folder, or nothing.
std::optional<FoundEntry> entry_in_the_way(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0 || S_ISDIR(entry.st_mode)) return std::nullopt;
  return FoundEntry{S_ISLNK(entry.st_mode) ? EntryKind::kLink : EntryKind::kOther,
                    static_cast<unsigned>(entry.st_mode & 07777), entry.st_uid == ::geteuid()};
}

}  // namespace

bool is_path_separator(char c) {
  return c == '/';
}

std::optional<FolderFault> make_private_folder(const std::string& path) {
  OpenFolder folder;
  folder.open(path);
  if (folder.fd < 0 && errno == ENOENT) {
    const FolderPlan plan = plan_private_folder(std::nullopt);
    make_parents(path);
    if (::mkdir(path.c_str(), plan.mode) != 0 && errno != EEXIST) {
      return FolderFault{path, error_text(errno)};
    }
    // Whatever is there now is judged as found: a link or another account's folder put
    // in its place since the mkdir is refused like any other.
    folder.open(path);
  }
  if (folder.fd < 0) {
    const int error = errno;
    if (auto in_the_way = entry_in_the_way(path)) {
      return FolderFault{path, reason_for(plan_private_folder(in_the_way).step)};
    }
    return FolderFault{path, error_text(error)};
  }

  struct stat entry {};
  if (::fstat(folder.fd, &entry) != 0) return FolderFault{path, error_text(errno)};
  // The creation mask may have taken bits of the owner's away: judged as found.
  const FolderPlan plan = plan_private_folder(
      FoundEntry{EntryKind::kFolder, static_cast<unsigned>(entry.st_mode & 07777),
                 entry.st_uid == ::geteuid()});
  switch (plan.step) {
    case FolderStep::kKeep:
      return std::nullopt;
    case FolderStep::kSetMode:
      if (folder.change_mode(plan.mode) != 0) return FolderFault{path, error_text(errno)};
      return std::nullopt;
    default:
      return FolderFault{path, reason_for(plan.step)};
  }
}

}  // namespace tarnwick
