/*
 * Runs an X server as a child process: the constructor forks it and waits on a pipe for its
 * display number, and the destructor ends and reaps it.
 */
#include "XvfbDisplay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace torvane::e2e {

XvfbDisplay::XvfbDisplay(const std::string& xvfb, const std::string& framebufferFolder,
                         Reset reset) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  const std::string fd = std::to_string(ready[1]);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    close(ready[0]);
    std::vector<const char*> argv{xvfb.c_str(), "-displayfd", fd.c_str(), "-nolisten",
                                  "tcp",        "-screen",    "0",        "1024x768x24"};
    if (!framebufferFolder.empty()) {
      argv.push_back("-fbdir");
      argv.push_back(framebufferFolder.c_str());
    }
    if (reset == Reset::Never) argv.push_back("-noreset");
    argv.push_back(nullptr);
    execv(xvfb.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only when execv fails; _exit skips the exit handlers and buffered output copied from
    // the parent.
    _exit(127);
  }
  // While the parent held a write end too, its read would never see end of file from a server that
  // gave up.
  close(ready[1]);
  // The server writes its display number once it accepts connections; end of file means it
  // gave up.
  std::string number;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && std::isdigit(static_cast<unsigned char>(c))) number += c;
  close(ready[0]);
  if (!number.empty()) name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace torvane::e2e
