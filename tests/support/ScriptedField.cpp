/*
 * Plays back scripted values one per read, repeating the last: {"a", "b"} reads as a, b, b.
 */
#include "support/ScriptedField.h"

#include <stdexcept>
#include <utility>

namespace torvane::support {

ScriptedField& ScriptedField::operator=(std::string value) {
  Script({std::move(value)});
  return *this;
}

void ScriptedField::Script(std::vector<std::string> values) {
  // Read indexes values_ without a check, so the list must never be empty.
  if (values.empty()) throw std::invalid_argument("a scripted field needs a value");
  values_ = std::move(values);
  next_ = 0;
}

std::string ScriptedField::Read() {
  ++reads_;
  const std::string& value = values_[next_];
  if (next_ + 1 < values_.size()) ++next_;
  return value;
}

}  // namespace torvane::support
