/*
 * Starts and stops Linux programs from a Wine process by launching short host commands and
 * watching files for their effect. StartHostProcess has a shell write its id to a file beside the
 * output file and polls for it; StopHostProcess launches kill and polls the process's entry under
 * /proc. Both read host files through WindowsPath, which relies on Wine's own path conversion, so
 * neither works on a real Windows.
 */
#include "support/WineHostProcess.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/Win32Text.h"

namespace torvane::support::wine {

namespace {

using namespace std::chrono_literals;
using support::Wide;

// Writes the process id before the program replaces the shell, so that the id is the one to
// signal; timeout(1) passes SIGTERM on to the program and ends it when the lifetime is over.
constexpr const char* kLauncher =
    "pid=$1 out=$2 err=$3 life=$4; shift 4; echo $$ >\"$pid.new\" && mv \"$pid.new\" \"$pid\"; "
    "exec timeout -s TERM \"$life\" \"$@\" >\"$out\" 2>\"$err\"";

// One argument quoted so that the command-line splitting of Windows gives it back unchanged.
std::wstring Quote(const std::string& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : Wide(argument)) {
    // Backslashes are held back until the next character shows whether they matter. Before a quote
    // they are doubled and one more escapes the quote, so one backslash and a quote become three
    // and a quote; before other characters they stay as they are.
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

void Launch(const std::vector<std::string>& arguments) {
  std::wstring commandLine;
  for (const auto& argument : arguments) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += Quote(argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable buffer. With no application
  // name given, the first quoted argument names the program.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    throw std::runtime_error("cannot start " + arguments.front() + ": error " +
                             std::to_string(GetLastError()));
  }
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
}

// A file that cannot be opened gives an empty string. Both polling loops rely on this: no id
// written yet, or no process left.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class Function>
Function WineFunction(const char* name) {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const FARPROC function = kernel == nullptr ? nullptr : GetProcAddress(kernel, name);
  if (function == nullptr) throw std::runtime_error(std::string("not under Wine: no ") + name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(function));
}

}  // namespace

std::string HostPath(const std::filesystem::path& windowsPath) {
  using Convert = char*(CDECL*)(const wchar_t*);
  char* host = WineFunction<Convert>("wine_get_unix_file_name")(windowsPath.wstring().c_str());
  if (host == nullptr) throw std::runtime_error("no host path for " + windowsPath.string());
  std::string result(host);
  // Wine allocates the path on the process heap and the caller frees it, after the copy.
  HeapFree(GetProcessHeap(), 0, host);
  return result;
}

std::filesystem::path WindowsPath(const std::string& hostPath) {
  using Convert = wchar_t*(CDECL*)(const char*);
  wchar_t* windows = WineFunction<Convert>("wine_get_dos_file_name")(hostPath.c_str());
  if (windows == nullptr) throw std::runtime_error("no Windows path for " + hostPath);
  std::filesystem::path result(windows);
  HeapFree(GetProcessHeap(), 0, windows);
  return result;
}

std::int64_t StartHostProcess(const std::vector<std::string>& arguments,
                              const std::string& outputFile, const std::string& errorFile,
                              std::chrono::seconds lifetime) {
  const std::string pidFile = outputFile + ".pid";
  // The second "sh" becomes $0, so the launcher's $1 to $4 are the two lines' last four values;
  // its shift leaves the program and its arguments.
  std::vector<std::string> command{
      "/bin/sh", "-c",       kLauncher, "sh",
      pidFile,   outputFile, errorFile, std::to_string(lifetime.count())};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Launch(command);

  const auto end = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    std::int64_t pid = 0;
    // The launcher renames the file into place, so the number is complete when it appears.
    if (std::istringstream(ReadAll(WindowsPath(pidFile))) >> pid) return pid;
    if (std::chrono::steady_clock::now() > end) {
      throw std::runtime_error("the host process did not start: " + arguments.front());
    }
    std::this_thread::sleep_for(10ms);
  }
}

namespace {

// A process that has ended but is not yet reaped by its new parent counts as gone.
bool HostProcessGone(std::int64_t pid) {
  const std::string stat = ReadAll(WindowsPath("/proc/" + std::to_string(pid) + "/stat"));
  // The state letter stands two characters after the name's closing parenthesis. The name may
  // itself contain parentheses, so the last one counts: in "12 (a) b) S 1" the state is S.
  const std::size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z' ||
         stat[name + 2] == 'X';
}

}  // namespace

bool StopHostProcess(std::int64_t pid, std::chrono::milliseconds timeout) {
  // Launch does not wait for kill, so the signal may arrive after the first check.
  Launch({"/bin/kill", "-TERM", std::to_string(pid)});
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (HostProcessGone(pid)) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace torvane::support::wine
