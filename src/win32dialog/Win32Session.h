#pragma once

#include <string>

namespace torvane::win32dialog {

// What the window's thread needs of the system for as long as the program runs: COM, for
// the shell's folder dialog, and the common controls of the manifest.
class Win32Session {
 public:
  Win32Session();
  Win32Session(const Win32Session&) = delete;
  Win32Session& operator=(const Win32Session&) = delete;
  ~Win32Session();

 private:
  bool comStarted_ = false;
};

// The command line as the system keeps it, quotes and all (the C runtime's argv has lost
// them), in UTF-8.
std::string CommandLine();

}  // namespace torvane::win32dialog
