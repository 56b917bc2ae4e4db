#pragma once

#include <string>

namespace torvane::support {

// UTF-8 to the UTF-16 of the Windows wide functions, for tests that talk to the system directly.
std::wstring Wide(const std::string& utf8);

}  // namespace torvane::support
