// The contract cases' platform on Linux; see seam_platform.h.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "seam_platform.h"

// Gives the contract cases on Linux a redirected data folder, changed variables, a session claim,
// signal interruptions and child processes. Objects that change the environment or the signal
// action save the old setting when built and restore it when destroyed, so their lifetime bounds
// the change. remember_program has to run before start_self, which launches the stored path with
// this process's environment.
extern char** environ;

namespace tarnwick::seams {

const char* const kPlatform = "linux";
const char kSeparator = '/';
const InstanceRole kSecondLauncherRole = InstanceRole::kStandDown;

namespace {

std::string program;
std::string claims_folder;

std::string temporary_folder() {
  char pattern[] = "/tmp/tarnwick-seams-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return {};
  return pattern;
}

class PointedXdgDataHome final : public PointedDataFolder {
 public:
  explicit PointedXdgDataHome(const std::string& base) {
    // before_ stays nullopt only when the variable was unset, so the destructor can tell an unset
    // value from an empty one.
    if (const char* value = std::getenv("XDG_DATA_HOME")) before_ = value;
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
  }
  ~PointedXdgDataHome() override {
    if (before_) {
      ::setenv("XDG_DATA_HOME", before_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

 private:
  std::optional<std::string> before_;
};

class LockClaim final : public SessionClaim {
 public:
  explicit LockClaim(const std::string& folder)
      : taken_(take_instance_lock(instance_lock_path(folder))) {}
  LockState state() const override { return lock_state_of(taken_); }
  InstanceRole role() const override {
    // kNoBus is fixed here, so only the lock's state can change the role.
    return decide_instance_role(BusRegistration::kNoBus, state());
  }

 private:
  std::variant<InstanceLock, LockHeldElsewhere, std::string> taken_;
};

class SpawnedChild final : public Child {
 public:
  SpawnedChild(pid_t pid, int input, FILE* output) : pid_(pid), input_(input), output_(output) {}
  ~SpawnedChild() override { finish(); }

  std::string read_line() override {
    std::string line;
    // The newline is dropped. End of output and a child already finished both give an empty
    // string, just as an empty line does.
    for (int c; output_ != nullptr && (c = std::fgetc(output_)) != EOF && c != '\n';) {
      line += static_cast<char>(c);
    }
    return line;
  }

  // Closing the input comes before the wait because a child that reads until its input ends would
  // otherwise never exit. pid_ becomes -1 after the wait, so a later call, the destructor's
  // included, returns the stored status.
  int finish() override {
    if (pid_ < 0) return status_;
    ::close(input_);
    std::fclose(output_);
    output_ = nullptr;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // An exit with 3 gives 3; a child killed by signal 9 gives 128 + 9 = 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_;
  int input_;
  FILE* output_;
  int status_ = -1;
};

class SignalInterruptions final : public Interruptions {
 public:
  SignalInterruptions() : target_(::pthread_self()) {
    struct sigaction action {};
    // An empty handler still interrupts a blocking call, which an ignored signal would not, and it
    // replaces the default action of SIGUSR1, which ends the process.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    ::sigaction(SIGUSR1, &action, &before_);
    sender_ = std::thread([this] {
      while (!stop_) {
        ::pthread_kill(target_, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  }
  ~SignalInterruptions() override {
    // The sender is joined before the old action returns, or a late SIGUSR1 could meet the default
    // action and end the process.
    stop_ = true;
    sender_.join();
    ::sigaction(SIGUSR1, &before_, nullptr);
  }

 private:
  pthread_t target_;
  struct sigaction before_ {};
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

}  // namespace

std::unique_ptr<Interruptions> interrupt_this_thread() {
  return std::make_unique<SignalInterruptions>();
}

std::string make_scratch_folder() {
  const std::string folder = temporary_folder() + "/Папка Юзера";
  std::filesystem::create_directories(fs_path(folder));
  return folder;
}

std::unique_ptr<PointedDataFolder> point_user_data_at(const std::string& base) {
  return std::make_unique<PointedXdgDataHome>(base);
}

namespace {

void put_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

class PosixVariable final : public SetVariable {
 public:
  PosixVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    // Copied before the change, since setenv may invalidate the pointer getenv returned.
    if (const char* before = std::getenv(name_.c_str())) before_ = before;
    put_variable(name_, value);
  }
  ~PosixVariable() override { put_variable(name_, before_); }

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace

std::unique_ptr<SetVariable> set_variable(const std::string& name,
                                          const std::optional<std::string>& value) {
  return std::make_unique<PosixVariable>(name, value);
}

std::unique_ptr<SessionClaim> claim_session(const std::string& place) {
  return std::make_unique<LockClaim>(place);
}

// Folders of one run of this program, removed at its end.
std::string fresh_claim_place() {
  if (claims_folder.empty()) {
    claims_folder = temporary_folder();
    // Registered on the first call only. A child receives its place as an argument and never comes
    // here, so its exit does not remove the folder.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(claims_folder, ignored);
    });
  }
  static int next = 0;
  const std::string place = claims_folder + "/claim-" + std::to_string(++next);
  std::filesystem::create_directory(place);
  return place;
}

void remember_program(const char*) {
  program = std::filesystem::read_symlink("/proc/self/exe").string();
}

std::unique_ptr<Child> start_self(const std::vector<std::string>& arguments) {
  int to_child[2];
  int from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  // If the child kept the write end of its own input, it would never see that input end.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  std::vector<std::string> all{program, "--seam-child"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of all, which must not grow or change from here until the
  // spawn.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (spawned != 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    return nullptr;
  }
  return std::make_unique<SpawnedChild>(pid, to_child[1], ::fdopen(from_child[0], "r"));
}

// Skips destructors, exit handlers and stream flushing, so the claim is left for the kernel to
// release; output has to be flushed beforehand, as run_child does with std::endl.
void end_abruptly(int status) {
  ::_exit(status);
}

}  // namespace tarnwick::seams
