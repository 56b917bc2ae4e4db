#include "ProgramProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/ChildEnvironment.h"

namespace torvane::faults {

namespace {

// rfind at position 0 is a prefix test: PATH gives true, TORVANE_X gives false.
bool KeptFromTestEnvironment(const std::string& name) {
  if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") return false;
  return name.rfind("TORVANE_", 0) != 0 || name == "TORVANE_SSRP_TARGETS";
}

}  // namespace

std::string BuiltProgram() {
  return TORVANE_PROGRAM_PATH;
}

std::string CopyOfProgram(const std::filesystem::path& copy) {
  std::error_code linked;
  std::filesystem::create_hard_link(BuiltProgram(), copy, linked);
  if (linked) std::filesystem::copy_file(BuiltProgram(), copy);
  return copy.string();
}

ProgramProcess::ProgramProcess(const ProgramLaunch& launch) {
  std::vector<std::string> argv{launch.program.empty() ? BuiltProgram() : launch.program};
  argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> envp =
      support::ChildEnvironment(launch.environment, KeptFromTestEnvironment);
  auto argvPointers = support::ExecPointers(argv);
  auto envpPointers = support::ExecPointers(envp);

  int out[2];
  int err[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("pipe");
  }
  started_ = std::chrono::steady_clock::now();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Runs after the redirection and before execve, so the user ids, limits or ignored signals it
    // sets carry over into the program.
    if (launch.inChild) launch.inChild();
    ::execve(argv[0].c_str(), argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

ProgramProcess::~ProgramProcess() {
  if (Running()) {
    Kill();
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

bool ProgramProcess::Ended() const {
  siginfo_t info{};
  return Running() &&
         ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

void ProgramProcess::Kill() {
  if (Running()) ::kill(pid_, SIGKILL);
}

ProgramOutcome ProgramProcess::Wait(std::chrono::seconds limit) {
  ProgramOutcome outcome;
  // Counted from the start of the process, not from this call.
  const auto deadline = started_ + limit;
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Kill();
      killed = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    // Both pipes are served in each pass, since a program blocked on a full one could not finish.
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a stream that has ended no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  out_ = -1;
  err_ = -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started_);
  // After a timeout exitStatus keeps its initial value, even if the program ended by itself just
  // before the kill.
  if (!killed && WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

ProgramOutcome RunProgram(const ProgramLaunch& launch) {
  ProgramProcess process(launch);
  return process.Wait();
}

// Only a line that starts with the prefix counts, so a message running over several lines counts
// once: three lines, of which the first and third have the prefix, give 2.
int MessageCount(const std::string& standardError) {
  const std::string prefix = "torvane-copia: ";
  int count = 0;
  for (std::size_t at = 0; at < standardError.size();) {
    if (standardError.compare(at, prefix.size(), prefix) == 0) ++count;
    const std::size_t end = standardError.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return count;
}

}  // namespace torvane::faults
