// The web engine's helper processes are this process's children: the network process,
// which keeps local storage, and the web process, which runs the page. Local storage is
// written in transactions the network process commits a moment later, or when it ends;
// so the window host waits for them to end before the launcher does. Reading which of
// them still run is a pure table over /proc's texts; the reads around it are thin.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick {

// The process ids in a /proc/<pid>/task/<tid>/children text: ids apart by spaces.
// Anything that is not an id is skipped.
std::vector<int> parse_process_ids(std::string_view text);

// The fields of a /proc/<pid>/stat text the wait reads: "<pid> (<name>) <state> <parent>
// ...". The name may hold spaces and parentheses, so it ends at the last ')'.
struct ProcessStat {
  std::string_view name;  // the kernel keeps the first 15 bytes of the program's name
  char state;
  int parent;

  bool operator==(const ProcessStat&) const = default;
};

// Nothing for a text without those fields.
std::optional<ProcessStat> parse_process_stat(std::string_view stat);

// Whether a /proc/<pid>/stat text is that of one of the web engine's helper programs
// (WebKitNetworkProcess, WebKitWebProcess, WebKitGPUProcess) that has not ended. The name
// and state are read from the stat text rather than the executable link, which goes away
// as a process starts to exit, while it still closes its files and sockets: such a process
// still runs.
bool is_running_web_engine_stat(std::string_view stat);

// This process's children that still run one of those programs, read from `proc` (a
// /proc). A child that has ended (a zombie not yet waited for included) is not among
// them; empty where `proc` cannot be read. The children are those the kernel lists in
// each thread's `children` file; on kernels that keep no such file (built without
// CONFIG_PROC_CHILDREN) they are the processes whose stat names this one as parent.
std::vector<int> running_web_engine_children(const std::filesystem::path& proc = "/proc");

}  // namespace tarnwick
