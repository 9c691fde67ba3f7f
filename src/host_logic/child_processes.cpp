#include "host_logic/child_processes.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tarnwick {

namespace {

std::optional<int> process_id(std::string_view word) {
  int id = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id);
  if (error != std::errc{} || end != word.data() + word.size() || id <= 0) return std::nullopt;
  return id;
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream stream(file);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The entries of `folder`, as far as they can be read. It runs on the way out, where /proc
// changes under it as processes end: a failed read ends the list instead of throwing, as a
// range-for over directory_iterator would.
std::vector<std::filesystem::path> entries_of(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(it->path());
  }
  return entries;
}

}  // namespace

std::vector<int> parse_process_ids(std::string_view text) {
  std::vector<int> ids;
  while (!text.empty()) {
    const auto start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const auto word = text.substr(0, text.find_first_of(" \t\n"));
    if (const auto id = process_id(word)) ids.push_back(*id);
    text.remove_prefix(word.size());
  }
  return ids;
}

std::optional<ProcessStat> parse_process_stat(std::string_view stat) {
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  // After the name: " <state> <parent> ", each one space apart.
  std::string_view rest = stat.substr(close + 1);
  if (rest.size() < 4 || rest[0] != ' ' || rest[1] == ' ' || rest[2] != ' ') return std::nullopt;
  const char state = rest[1];
  rest.remove_prefix(3);
  const std::string_view parent_field = rest.substr(0, rest.find_first_of(" \n"));
  int parent = 0;
  const auto [end, error] =
      std::from_chars(parent_field.data(), parent_field.data() + parent_field.size(), parent);
  // The parent of the first process is 0.
  if (error != std::errc{} || end != parent_field.data() + parent_field.size() || parent < 0) {
    return std::nullopt;
  }
  return ProcessStat{stat.substr(open + 1, close - open - 1), state, parent};
}

bool is_running_web_engine_stat(std::string_view stat) {
  const std::optional<ProcessStat> process = parse_process_stat(stat);
  if (!process) return false;
  if (process->state == 'Z' || process->state == 'X' || process->state == 'x') return false;
  constexpr std::size_t kNameLength = 15;  // TASK_COMM_LEN less the terminating zero
  for (const std::string_view program :
       {"WebKitNetworkProcess", "WebKitWebProcess", "WebKitGPUProcess"}) {
    if (process->name == program.substr(0, kNameLength)) return true;
  }
  return false;
}

std::vector<int> running_web_engine_children(const std::filesystem::path& proc) {
  const int self = ::getpid();
  const std::filesystem::path tasks = proc / std::to_string(self) / "task";
  std::error_code error;
  std::vector<int> candidates;
  // The main thread's file is there for as long as this process runs, where the kernel
  // keeps such files at all.
  if (std::filesystem::exists(tasks / std::to_string(self) / "children", error)) {
    // WebKit may start its helpers from any of this process's threads.
    for (const std::filesystem::path& task : entries_of(tasks)) {
      for (int id : parse_process_ids(read_text(task / "children"))) {
        candidates.push_back(id);
      }
    }
  } else {
    for (const std::filesystem::path& entry : entries_of(proc)) {
      if (const auto id = process_id(entry.filename().native())) candidates.push_back(*id);
    }
  }
  std::vector<int> running;
  for (int id : candidates) {
    const std::string stat = read_text(proc / std::to_string(id) / "stat");
    const std::optional<ProcessStat> process = parse_process_stat(stat);
    if (process && process->parent == self && is_running_web_engine_stat(stat)) {
      running.push_back(id);
    }
  }
  return running;
}

}  // namespace tarnwick
