// tarnwick-bridge: drives the service commands from standard input against the service the
// two environment variables name, one request per line, answers printed as they settle.
// Requests overlap like the page's do, so answers come in completion order. At the end of
// input it waits for the outstanding answers and exits 0. Every line gets an answer, a blank
// one too (an error line, like any other line that is not a request).
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge_lines.h"
#include "commands/command_table.h"
#include "login_api/state.h"
#include "settings/settings.h"
#include "shell/startup.h"

namespace {

// Serialises the answer lines (replies arrive on the I/O thread and on the main thread)
// and counts the answers still to come.
class AnswerPrinter {
 public:
  void expect_one() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++outstanding_;
  }
  void print_answer(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    write(line);
    --outstanding_;
    if (outstanding_ == 0) settled_.notify_all();
  }
  void print_line(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    write(line);
  }
  void wait_for_all() {
    std::unique_lock<std::mutex> lock(mutex_);
    settled_.wait(lock, [this] { return outstanding_ == 0; });
  }

 private:
  static void write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  std::mutex mutex_;
  std::condition_variable settled_;
  long outstanding_ = 0;  // guarded by mutex_
};

}  // namespace

int main(int argc, char** argv) {
  using namespace tarnwick;
#ifdef _WIN32
  // The same bytes as on Linux: no "\r" added before each "\n" written, none taken away
  // from the lines read, and a Ctrl+Z byte is data, not the end of input.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  if (argc > 1) {
    const std::string_view option = argv[1];
    if (argc == 2 && option == "--describe") {
      std::cout << describe_command_table_json();
      return 0;
    }
    if (argc == 2 && option == "--describe=markdown") {
      std::cout << describe_command_table_markdown();
      return 0;
    }
    std::cerr << "usage: tarnwick-bridge [--describe | --describe=markdown] < requests\n";
    return 2;
  }
  const Settings settings = read_settings(process_env);
  auto made = make_login_api_state(settings.base_url, settings.timeout_ms);
  if (!made) {
    std::cerr << state_failure_message(made.error()) << std::endl;
    return 1;
  }
  auto& state = **made;

  AnswerPrinter printer;
  std::string line;
  std::size_t line_number = 0;
  while (std::getline(std::cin, line)) {
    ++line_number;
    auto request = bridge::read_request_line(line, line_number);
    if (auto* answer = std::get_if<std::string>(&request)) {
      printer.print_line(*answer);
      continue;
    }
    auto& parsed = std::get<bridge::RequestLine>(request);
    printer.expect_one();
    dispatch(state, parsed.command, parsed.args,
             [&printer, id = parsed.id_json](const Outcome& outcome) {
               printer.print_answer(bridge::answer_line(id, outcome));
             });
  }
  printer.wait_for_all();
  return 0;
}
