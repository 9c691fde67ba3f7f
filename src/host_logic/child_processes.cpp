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
    if (error == std::errc{} && end == word.data() + word.size() && id > 0) ids.push_back(id);
    text.remove_prefix(word.size());
  }
  return ids;
}

bool is_web_engine_executable(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.starts_with("WebKit") && name.ends_with("Process");
}

std::vector<int> running_web_engine_children() {
  std::vector<int> running;
  std::error_code error;
  // WebKit may start its helpers from any of this process's threads.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream file(task.path() / "children");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (int id : parse_process_ids(text)) {
      std::error_code no_link;
      const auto executable =
          std::filesystem::read_symlink("/proc/" + std::to_string(id) + "/exe", no_link);
      if (!no_link && is_web_engine_executable(executable.string())) running.push_back(id);
    }
  }
  return running;
}

}  // namespace tarnwick
