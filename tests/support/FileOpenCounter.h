#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace torvane::support {

// Counts, by name, the opens of the files in one folder (by any process) while it lives,
// through inotify: what a program reads, and how often, without tracing it.
class FileOpenCounter {
 public:
  explicit FileOpenCounter(const std::filesystem::path& folder);
  FileOpenCounter(const FileOpenCounter&) = delete;
  FileOpenCounter& operator=(const FileOpenCounter&) = delete;
  ~FileOpenCounter();

  // The opens seen so far of each name; names never opened are absent.
  std::map<std::string, int> Opens();

 private:
  int fd_;
  std::map<std::string, int> opens_;
};

// Waits until the clock that stamps files has passed the file's last change. Until then a
// change within the same tick would leave the file's status as it was, so the program's hive
// reader reads such a file again at each look rather than trust its status.
void WaitUntilTheFileClockHasPassed(const std::filesystem::path& file);

}  // namespace torvane::support
