#pragma once

#include <string>

namespace torvane {

// Overwrites the whole buffer of a text that held a secret (up to its capacity, so also what
// a shorter value left behind) and leaves the text empty, so that the freed block keeps no
// copy of the secret.
void Wipe(std::string& text) noexcept;
void Wipe(std::u16string& text) noexcept;

// Wipes the text when the scope ends, however it ends.
template <typename Text>
class WipeOnExit {
 public:
  explicit WipeOnExit(Text& text) : text_(text) {}
  ~WipeOnExit() { Wipe(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  Text& text_;
};

}  // namespace torvane
