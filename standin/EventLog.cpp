/*
 * Appends events to a file as one JSON object per line, or does nothing when constructed with an
 * empty path.
 */
#include "EventLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace torvane::standin {
namespace {

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  // Padded to three digits, so 7 ms becomes .007Z.
  std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
  return text;
}

}  // namespace

EventLog::EventLog(const std::filesystem::path& path) : enabled_(!path.empty()) {
  if (enabled_) {
    out_.open(path, std::ios::app);
    if (!out_) {
      throw std::invalid_argument("cannot write the event log " + path.string());
    }
  }
}

void EventLog::Write(const std::string& event, nlohmann::json fields) {
  if (!enabled_) {
    return;
  }
  nlohmann::json line = {{"event", event}, {"time", UtcNow()}};
  // A caller's field named event or time replaces the default set above.
  line.update(fields);
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Only the write is serialised; the line is already complete, so threads cannot interleave parts
  // of their lines.
  std::lock_guard lock(mutex_);
  out_ << text;
  out_.flush();
}

}  // namespace torvane::standin
