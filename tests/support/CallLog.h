#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace torvane::support {

// The calls that fakes saw, in order. Fakes that share one log show how their calls
// interleave (a pointer change against a connection attempt, a message against a drop).
class CallLog {
 public:
  void Add(std::string call) { calls_.push_back(std::move(call)); }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
};

using SharedCallLog = std::shared_ptr<CallLog>;

inline SharedCallLog NewCallLog() {
  return std::make_shared<CallLog>();
}

}  // namespace torvane::support
