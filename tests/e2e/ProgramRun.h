#pragma once

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace torvane::e2e {

// How the program ended: its exit status, or the signal that ended it, which a failing test
// then names. A run that reached the time limit equals no status, even when the program had
// exited and only something it left behind still held its output open.
struct ProgramEnd {
  int status = -1;           // -1 when the program did not exit
  int signal = 0;            // 0 when no signal ended it
  bool atTimeLimit = false;  // its output was still open at the time limit

  friend bool operator==(const ProgramEnd& end, int status) {
    return !end.atTimeLimit && end.signal == 0 && end.status == status;
  }
  friend bool operator!=(const ProgramEnd& end, int status) { return !(end == status); }
  friend std::ostream& operator<<(std::ostream& out, const ProgramEnd& end);
};

struct ProgramResult {
  ProgramEnd exitStatus;
  bool timedOut = false;  // its output still open at the time limit, and the program killed then
  std::string out;
  std::string err;
};

inline constexpr std::chrono::milliseconds kProgramTimeLimit = std::chrono::seconds(120);

// Runs the program with the test's environment minus DISPLAY and WAYLAND_DISPLAY (no test
// may open a window on the developer's screen) and plus the given variables. A program that
// is still running after the time limit is killed and reported as not exited.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds timeLimit = kProgramTimeLimit);

// The same with standard error as a systemd service has it when that is the journal:
// JOURNAL_STREAM names the stream, which the test still reads as err.
ProgramResult RunProgramUnderJournal(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment);

}  // namespace torvane::e2e
