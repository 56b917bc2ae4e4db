#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace torvane::properties {

// Random texts that are hard to quote: the T-SQL and connection-string delimiters, blanks at
// the ends, multi-byte UTF-8 and now and then a very long text. The seed is fixed, so a
// failing case comes back on every run; the failure message shows it.
class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : random_(seed) {}

  std::string Next();

 private:
  std::mt19937 random_;
  std::size_t Below(std::size_t bound);
};

inline constexpr int kCases = 3000;

// The text with its bytes from 0x7f up, and its control characters, written as \xNN, so that
// a failure message shows exactly which text failed.
std::string Printable(const std::string& text);

}  // namespace torvane::properties
