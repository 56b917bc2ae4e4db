#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace torvane::support {

// The environment for a child program: the test's own variables that `kept` accepts, less
// those that `extra` sets, plus `extra`.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra,
                                          const std::function<bool(const std::string&)>& kept);

// The null-terminated pointer array that execve() takes for argv or envp; it points into
// texts, which must outlive it unchanged.
std::vector<char*> ExecPointers(std::vector<std::string>& texts);

}  // namespace torvane::support
