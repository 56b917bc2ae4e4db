/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * returns only once a whole line has arrived; otherwise it ends the child and throws. From then on
 * the object owns the process until its destructor stops and reaps it.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "ChildProcess.h"

namespace torvane::bench {

XvfbServer::XvfbServer() {
  int number[2];
  if (pipe(number) != 0) throw std::runtime_error("pipe");
  const std::string program = FindOnPath("Xvfb");
  const std::string fd = std::to_string(number[1]);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    close(number[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
          "-nolisten", "unix", "-screen", "0", "1280x1024x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held this end open, read would never report end of file if Xvfb exited early.
  close(number[1]);
  // Xvfb writes the display number it took once it accepts clients.
  std::string text;
  pollfd wait{number[0], POLLIN, 0};
  // The number may arrive in pieces, so reading goes on until the newline; the ten seconds apply
  // to each wait, not to the total.
  while (text.find('\n') == std::string::npos && poll(&wait, 1, 10000) > 0) {
    char buffer[16];
    const ssize_t n = read(number[0], buffer, sizeof buffer);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  close(number[0]);
  if (text.find('\n') == std::string::npos) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  // "99\n" becomes ":99".
  display_ = ":" + text.substr(0, text.find('\n'));
}

XvfbServer::~XvfbServer() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace torvane::bench
