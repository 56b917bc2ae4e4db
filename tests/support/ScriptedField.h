#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torvane::support {

// A text field whose value can change between reads, as a field of the dialog does when
// queued events run: each read takes the next scripted value, and the last one stays.
class ScriptedField {
 public:
  ScriptedField& operator=(std::string value);
  // The values of the next reads, in order.
  void Script(std::vector<std::string> values);

  std::string Read();
  std::size_t reads() const { return reads_; }

 private:
  std::vector<std::string> values_{std::string()};
  std::size_t next_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace torvane::support
