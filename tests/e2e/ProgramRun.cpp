#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/ChildEnvironment.h"

namespace torvane::e2e {

namespace {

// No test may open a window on the developer's screen.
bool KeptFromTestEnvironment(const std::string& name) {
  return name != "DISPLAY" && name != "WAYLAND_DISPLAY";
}

ProgramResult Run(const std::string& program, const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> environment,
                  std::chrono::milliseconds timeLimit, bool underJournal) {
  int out[2];
  int err[2];
  // Closed on exec, so that a program that another thread starts meanwhile does not hold this
  // one's pipes open past its end.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  if (underJournal) {
    // What systemd sets for a service whose standard error is the journal: the device and
    // inode of that stream, here the pipe the test reads.
    struct stat info {};
    if (fstat(err[1], &info) != 0) throw std::runtime_error("fstat");
    environment["JOURNAL_STREAM"] = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = support::ChildEnvironment(environment, KeptFromTestEnvironment);
  auto argvPointers = support::ExecPointers(argv);
  auto envpPointers = support::ExecPointers(envp);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    close(out[1]);
    close(err[1]);
    execve(program.c_str(), argvPointers.data(), envpPointers.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);

  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitStatus.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exitStatus.signal = WTERMSIG(status);
  result.exitStatus.atTimeLimit = result.timedOut;
  return result;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds timeLimit) {
  return Run(program, arguments, environment, timeLimit, false);
}

ProgramResult RunProgramUnderJournal(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment) {
  return Run(program, arguments, environment, kProgramTimeLimit, true);
}

std::ostream& operator<<(std::ostream& out, const ProgramEnd& end) {
  if (end.signal != 0) {
    out << "killed by signal " << end.signal << " (" << ::strsignal(end.signal) << ")";
  } else {
    out << "exit status " << end.status;
  }
  // A program that had exited on its own by then left a process behind that kept its output.
  if (end.atTimeLimit)
    out << (end.signal != 0 ? " at the time limit" : ", its output still open at the time limit");
  return out;
}

}  // namespace torvane::e2e
