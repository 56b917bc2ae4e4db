#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace torvane::faults {

// How long a program under test may run before it counts as hung and is killed.
inline constexpr std::chrono::seconds kProgramLimit{120};

struct ProgramLaunch {
  std::vector<std::string> arguments;
  // Empty: the program as built. A copy under another file name has its own per-user values.
  std::string program;
  // Added to the test's own environment, from which DISPLAY, WAYLAND_DISPLAY and every
  // TORVANE_ variable but the SSRP targets are dropped first, so that nothing of the
  // developer's session reaches the program.
  std::map<std::string, std::string> environment;
  // Runs in the child just before exec: resource limits, signal dispositions, identity.
  std::function<void()> inChild;
};

struct ProgramOutcome {
  int exitStatus = -1;  // -1 when the program did not exit by itself
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
};

// The built program as a child of the test. The destructor kills a child that is still
// running, so no test leaves one behind.
class ProgramProcess {
 public:
  explicit ProgramProcess(const ProgramLaunch& launch);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }
  // True while the child has not been reaped.
  bool Running() const { return pid_ > 0; }
  // True once the child has ended by itself; it is left for Wait to collect.
  bool Ended() const;
  void Kill();
  // Collects the output until the child ends; past the limit the child is killed.
  ProgramOutcome Wait(std::chrono::seconds limit = kProgramLimit);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::chrono::steady_clock::time_point started_;
};

ProgramOutcome RunProgram(const ProgramLaunch& launch);
std::string BuiltProgram();
// The built program at another path (a hard link where the file system allows, else a copy):
// under another file name it has its own per-user values; in a folder of the test's own it
// is reachable where the build folder is not.
std::string CopyOfProgram(const std::filesystem::path& copy);

// The lines the program wrote for the operator: one per message, "<program>: <text>", the
// text's own line breaks kept, so a report of several lines is still one message.
int MessageCount(const std::string& standardError);

}  // namespace torvane::faults
