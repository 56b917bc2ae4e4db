#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace torvane::standin {

// What clients did, one JSON object a line, each with "event" and a UTC "time". Lines are
// flushed at once so that a test can read the log while the server runs. Without a path
// nothing is written.
class EventLog {
 public:
  explicit EventLog(const std::filesystem::path& path);

  void Write(const std::string& event, nlohmann::json fields);

 private:
  std::mutex mutex_;
  std::ofstream out_;
  bool enabled_;
};

}  // namespace torvane::standin
