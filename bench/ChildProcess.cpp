#include "ChildProcess.h"

#include "support/ChildEnvironment.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace torvane::bench {

namespace {

// The benchmarks' children never see the caller's display: each benchmark names its own.
bool KeptVariable(const std::string& name) {
  return name != "DISPLAY" && name != "WAYLAND_DISPLAY";
}

}  // namespace

ChildProcess::ChildProcess(const ChildCommand& command) {
  std::vector<std::string> argv = command.argv;
  // All strings and pointer arrays are made before the fork, so the child allocates nothing before
  // execve.
  std::vector<std::string> envp = support::ChildEnvironment(command.environment, KeptVariable);
  auto argvPointers = support::ExecPointers(argv);
  auto envpPointers = support::ExecPointers(envp);
  const std::string errorFile =
      command.errorFile.empty() ? "/dev/null" : command.errorFile.string();

  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("pipe");
  started_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    const int null = open("/dev/null", O_WRONLY);
    const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input[0], STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
    close(input[0]);
    // If the child kept this copy of the write end, its standard input would never reach end of
    // file.
    close(input[1]);
    execve(argv[0].c_str(), argvPointers.data(), envpPointers.data());
    // Reached only when execve fails; _exit leaves the parent's copied stdio buffers and exit
    // handlers alone.
    _exit(127);
  }
  close(input[0]);
  // The texts are a few lines, well below a pipe's buffer, so this cannot block on the child.
  std::size_t written = 0;
  while (written < command.input.size()) {
    const ssize_t n =
        write(input[1], command.input.data() + written, command.input.size() - written);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  close(input[1]);
}

ChildProcess::~ChildProcess() {
  // A child nobody waited for is killed and reaped, so it neither runs on nor stays a zombie.
  if (!result_) Wait(SIGKILL);
}

ChildResult ChildProcess::Wait(std::optional<int> signal) {
  // Once reaped, the pid may belong to another process, so it must not be signalled or waited for
  // again.
  if (result_) return *result_;
  if (signal) kill(pid_, *signal);
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ChildResult result;
  result.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
          .count();
  result.maxRssKb = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  result_ = result;
  return result;
}

ChildResult RunChild(const ChildCommand& command) {
  ChildProcess child(command);
  return child.Wait();
}

ChildResult RunChildForMemory(const ChildCommand& command, const std::string& launcher) {
  char name[] = "/tmp/torvane-bench-rss-XXXXXX";
  const int file = mkstemp(name);
  if (file < 0) throw std::runtime_error("mkstemp");
  close(file);
  ChildCommand launched = command;
  launched.argv.insert(launched.argv.begin(), {launcher, name});
  ChildResult result = RunChild(launched);
  std::ifstream in(name);
  long kb = -1;
  in >> kb;
  std::filesystem::remove(name);
  if (kb < 0) throw std::runtime_error("the memory launcher reported nothing");
  result.wallMs = 0;
  result.maxRssKb = kb;
  return result;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    // Without a further colon, find gives npos and the minimum gives the length: in
    // "/usr/bin:/bin" the ends are 8 and 13, then start is 14 and the loop stops.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate =
        std::filesystem::path(folders.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return name;
}

}  // namespace torvane::bench
