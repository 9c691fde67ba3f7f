/*
 * Finds the web engine's helper programs that still run as children of this process, using Linux's
 * /proc. The children list of every thread is parsed into ids, and each id's stat text is then
 * judged by its name and state. The two parsing functions work on text alone; the last function
 * does the file reads and joins them. Nothing is kept between calls, so a result is a snapshot,
 * and a caller waiting for the helpers to end has to ask again.
 */
#include "host_logic/child_processes.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tarnwick {

std::vector<int> parse_process_ids(std::string_view text) {
  std::vector<int> ids;
  while (!text.empty()) {
    const auto start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const auto word = text.substr(0, text.find_first_of(" \t\n"));
    int id = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id);
    // The whole word must be a positive number that fits an int, so "12x", "0" and an overflowing
    // value are skipped.
    if (error == std::errc{} && end == word.data() + word.size() && id > 0) ids.push_back(id);
    text.remove_prefix(word.size());
  }
  return ids;
}

bool is_running_web_engine_stat(std::string_view stat) {
  // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses, so it ends at
  // the last ')'.
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  // The state letter is two past the ')', after a space; text cut off before it counts as not
  // running.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
      close + 2 >= stat.size()) {
    return false;
  }
  const std::string_view name = stat.substr(open + 1, close - open - 1);
  const char state = stat[close + 2];
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  constexpr std::size_t kNameLength = 15;  // TASK_COMM_LEN less the terminating zero
  for (const std::string_view program :
       {"WebKitNetworkProcess", "WebKitWebProcess", "WebKitGPUProcess"}) {
    // The table's names are cut to the kernel's length before comparing: "WebKitWebProcess" is
    // listed as "WebKitWebProces".
    if (name == program.substr(0, kNameLength)) return true;
  }
  return false;
}

std::vector<int> running_web_engine_children() {
  std::vector<int> running;
  std::error_code error;
  // WebKit may start its helpers from any of this process's threads.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream file(task.path() / "children");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (int id : parse_process_ids(text)) {
      // A child may end between the two reads. Its stat file then cannot be read, the text is
      // empty, and the id is left out.
      std::ifstream stat_file("/proc/" + std::to_string(id) + "/stat");
      const std::string stat{std::istreambuf_iterator<char>(stat_file),
                             std::istreambuf_iterator<char>()};
      if (is_running_web_engine_stat(stat)) running.push_back(id);
    }
  }
  return running;
}

}  // namespace tarnwick
