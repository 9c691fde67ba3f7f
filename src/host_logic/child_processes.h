// The web engine's helper processes are this process's children: the network process,
// which keeps local storage, and the web process, which runs the page. Local storage is
// written in transactions the network process commits a moment later, or when it ends;
// so the window host waits for them to end before the launcher does. Reading which of
// them still run is a pure table over /proc's texts; the reads around it are thin.
#pragma once

#include <string_view>
#include <vector>

namespace tarnwick {

// The process ids in a /proc/<pid>/task/<tid>/children text: ids apart by spaces.
// Anything that is not an id is skipped.
std::vector<int> parse_process_ids(std::string_view text);

// Whether an executable's path names one of the web engine's helper programs
// (WebKitNetworkProcess, WebKitWebProcess, WebKitGPUProcess).
bool is_web_engine_executable(std::string_view path);

// This process's children that still run one of those programs. A child that has ended
// (a zombie no longer has an executable) is not among them; empty where /proc cannot be
// read.
std::vector<int> running_web_engine_children();

}  // namespace tarnwick
