#pragma once

#include <stdexcept>
#include <string>

namespace torvane::standin {

// Input that breaks the protocol; the connection that sent it is closed, nothing else.
class ProtocolError : public std::runtime_error {
 public:
  explicit ProtocolError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace torvane::standin
