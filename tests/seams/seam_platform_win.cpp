// The contract cases' platform on Windows (run under Wine); see seam_platform.h.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <optional>

#include "core/wide_text.h"
#include "seam_platform.h"

namespace tarnwick::seams {

// Gives the contract cases on Windows the same set-up through the registry, a named mutex, both
// copies of the environment and inherited pipes. The folder and variable objects undo their change
// when destroyed, while a claim or child object owns what it was given until then.
// remember_program has to run before start_self, which builds the child's command line from the
// stored path.
const char* const kPlatform = "windows";
const char kSeparator = '\\';
const InstanceRole kSecondLauncherRole = InstanceRole::kHandOver;

namespace {

std::wstring program;
// Shared by the registry key names and the claim names. The process id beside it in both keeps
// processes running at the same time apart.
int next_place = 0;

// The user's Local AppData known folder set to another path, and back when this goes:
// through the "User Shell Folders" value, where Windows (and Wine) keep a redirected
// folder, in a key of this process's own that stands in for HKEY_CURRENT_USER here alone
// (RegOverridePredefKey), so no other test or program in the prefix ever sees it. (Wine
// has no SHSetKnownFolderPath.)
class PointedKnownFolder final : public PointedDataFolder {
 public:
  explicit PointedKnownFolder(const std::string& base)
      : name_(L"Software\\com.tarnwick.Launcher.seams-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(++next_place)) {
    HKEY user = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &user, nullptr);
    EXPECT_EQ(status, ERROR_SUCCESS) << "making the stand-in user key";
    const std::wstring path = to_wide(base);
    // The size is in bytes and includes the terminating null: with two-byte wchar_t, a path of 10
    // characters gives (10 + 1) * 2 = 22.
    status = RegSetKeyValueW(
        user, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
        L"Local AppData", REG_EXPAND_SZ, path.c_str(),
        static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(status, ERROR_SUCCESS) << "setting Local AppData";
    status = RegOverridePredefKey(HKEY_CURRENT_USER, user);
    EXPECT_EQ(status, ERROR_SUCCESS) << "standing in for HKEY_CURRENT_USER";
    RegCloseKey(user);
  }
  ~PointedKnownFolder() override {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
  }

 private:
  std::wstring name_;
};

class MutexClaim final : public SessionClaim {
 public:
  explicit MutexClaim(const std::string& name) : claim_(claim_instance_mutex(name)) {}
  // Puts the mutex's outcome into the LockState terms the cases compare on both platforms; kNoBus
  // falls out of the switch to kUnavailable.
  LockState state() const override {
    switch (claim_.registration) {
      case BusRegistration::kPrimary:
        return LockState::kTaken;
      case BusRegistration::kRemote:
        return LockState::kHeldElsewhere;
      case BusRegistration::kNoBus:
        break;
    }
    return LockState::kUnavailable;
  }
  InstanceRole role() const override { return claim_.role(); }

 private:
  InstanceClaim claim_;
};

class ProcessChild final : public Child {
 public:
  ProcessChild(PROCESS_INFORMATION process, HANDLE input, HANDLE output)
      : process_(process), input_(input), output_(output) {}
  ~ProcessChild() override { finish(); }

  std::string read_line() override {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (output_ != nullptr && ReadFile(output_, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
      // Text-mode output ends a line with a carriage return and a newline, so without this "taken"
      // would come back with an extra character and fail the comparison.
      if (c != '\r') line += c;
    }
    return line;
  }

  // The input is closed before the wait so that a child reading to its end can exit; the wait has
  // no time limit. A null hProcess marks the child as finished, and later calls return the stored
  // status without closing a handle twice.
  int finish() override {
    if (process_.hProcess == nullptr) return status_;
    CloseHandle(input_);
    CloseHandle(output_);
    output_ = nullptr;
    WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_.hProcess = nullptr;
    status_ = static_cast<int>(status);
    return status_;
  }

 private:
  PROCESS_INFORMATION process_;
  HANDLE input_;
  HANDLE output_;
  int status_ = -1;
};

// One argument in the command-line form the C runtime parses back.
std::wstring command_line_argument(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows. One backslash before a quote becomes 1 * 2 +
    // 1 = 3, read back as one backslash and a literal quote; before another character the count is
    // unchanged.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes stand before the closing quote, so they are doubled; otherwise the last
  // one would escape it and the argument would run on into the next.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

// Null makes the interrupted-draw case skip itself.
std::unique_ptr<Interruptions> interrupt_this_thread() {
  return nullptr;
}

std::string make_scratch_folder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW returns a path that already ends in a backslash, so the name follows directly.
  const std::wstring run = std::wstring(temp, length) + L"tarnwick-seams-" +
                           std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(GetTickCount64());
  const std::wstring folder = run + L"\\Папка Юзера";
  // CreateDirectoryW makes one level at a time, so the parent comes first.
  CreateDirectoryW(run.c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  return to_utf8(folder);
}

std::unique_ptr<PointedDataFolder> point_user_data_at(const std::string& base) {
  return std::make_unique<PointedKnownFolder>(base);
}

namespace {

// Both copies: the process's (GetEnvironmentVariableW) and the C runtime's (_wgetenv).
void put_variable(const std::wstring& name, const std::optional<std::wstring>& value) {
  SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  // An empty value removes the name from the C runtime's copy. That is how nullopt unsets it, and
  // it means an empty string cannot be kept there.
  _wputenv_s(name.c_str(), value.value_or(L"").c_str());
}

class WindowsVariable final : public SetVariable {
 public:
  WindowsVariable(const std::string& name, const std::optional<std::string>& value)
      : name_(to_wide(name)) {
    const DWORD size = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    // The size asked for counts the terminating null, so an empty variable gives 1 and zero means
    // it was not found. For "hello" the first call gives 6 and the second 5, which trims the null
    // off.
    if (size > 0) {
      before_.emplace(size, L'\0');
      before_->resize(GetEnvironmentVariableW(name_.c_str(), before_->data(), size));
    }
    put_variable(name_, value ? std::optional<std::wstring>(to_wide(*value)) : std::nullopt);
  }
  ~WindowsVariable() override { put_variable(name_, before_); }

 private:
  std::wstring name_;
  std::optional<std::wstring> before_;
};

}  // namespace

std::unique_ptr<SetVariable> set_variable(const std::string& name,
                                          const std::optional<std::string>& value) {
  return std::make_unique<WindowsVariable>(name, value);
}

std::unique_ptr<SessionClaim> claim_session(const std::string& place) {
  return std::make_unique<MutexClaim>(place);
}

// Returns a kernel object name rather than a folder, so there is nothing to create or remove; the
// Local prefix keeps it within the logon session.
std::string fresh_claim_place() {
  return "Local\\com.tarnwick.Launcher.seams-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++next_place);
}

void remember_program(const char*) {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, std::size(path));
  program.assign(path, length);
}

std::unique_ptr<Child> start_self(const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_input = nullptr;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE child_output = nullptr;
  if (!CreatePipe(&child_input, &input, &inheritable, 0) ||
      !CreatePipe(&output, &child_output, &inheritable, 0)) {
    return nullptr;
  }
  // This side's ends stay here; the child's are inherited, like any inheritable handle.
  SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
  // Without these two calls the child would inherit the write end of its own input and never see
  // it end.
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = command_line_argument(program) + L" --seam-child";
  for (const std::string& argument : arguments)
    line += L" " + command_line_argument(to_wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input;
  startup.hStdOutput = child_output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line, so it gets the string's own mutable buffer.
  // Handle inheritance is on because the pipe ends reach the child that way.
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  // While this side held child_output open, read_line would keep waiting after the child had
  // ended.
  CloseHandle(child_input);
  CloseHandle(child_output);
  if (!started) {
    CloseHandle(input);
    CloseHandle(output);
    return nullptr;
  }
  return std::make_unique<ProcessChild>(process, input, output);
}

// Runs no destructors or exit handlers in this process, so the claim is left for the system to
// release. _Exit is reached only if the termination did not take effect.
void end_abruptly(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

}  // namespace tarnwick::seams
