#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace torvane {

// The one failure type of the system: what every Part reports carries a number, a
// description and a source, as the backup run shows them to the operator.
class Failure : public std::runtime_error {
 public:
  Failure(std::int32_t number, std::string description, std::string source);

  std::int32_t number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }
  const std::string& source() const noexcept { return source_; }

 private:
  std::int32_t number_;
  std::string description_;
  std::string source_;
};

}  // namespace torvane
