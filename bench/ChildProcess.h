#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::bench {

struct ChildCommand {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Set on top of this process's environment, which loses DISPLAY and WAYLAND_DISPLAY unless
  // given here: a benchmark opens no window on the operator's screen by accident.
  std::map<std::string, std::string> environment;
  std::string input;                // written to standard input, which is then closed
  std::filesystem::path errorFile;  // standard error; empty: /dev/null
};

struct ChildResult {
  double wallMs = 0;    // from just before fork until the child has been reaped
  long maxRssKb = 0;    // the child's peak resident set
  int exitStatus = -1;  // -1 when it did not exit normally
};

// A child process started at once; standard output goes to /dev/null.
class ChildProcess {
 public:
  explicit ChildProcess(const ChildCommand& command);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::chrono::steady_clock::time_point started() const { return started_; }

  // Waits for the child to end; with a signal, sends it first.
  ChildResult Wait(std::optional<int> signal = std::nullopt);

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point started_;
  std::optional<ChildResult> result_;
};

// Starts the command and waits for it.
ChildResult RunChild(const ChildCommand& command);

// Starts the command through the launcher (bench_memory_launcher), so that its peak memory is
// its own and not this process's; its wall time, which counts the launcher's, is left out.
ChildResult RunChildForMemory(const ChildCommand& command, const std::string& launcher);

// The program's path as the shell would find it on $PATH; the name itself when none is found,
// so that the child's exec fails visibly.
std::string FindOnPath(const std::string& name);

}  // namespace torvane::bench
