#pragma once

#include <functional>

namespace torvane::support {

// Runs the body in a child process and gives its exit status, or 128 and the signal that
// ended it. The child never returns into the test framework; a body that throws exits 99.
int InChild(const std::function<int()>& body);

}  // namespace torvane::support
