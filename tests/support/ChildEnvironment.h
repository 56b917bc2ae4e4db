#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace torvane::support {

// A credentials file of this test process with no logins in it. A program run that names it
// in TORVANE_CREDENTIALS takes its logins from the variables alone and never reads the
// operator's or the machine's credentials file.
const std::string& CommentOnlyCredentialsFile();

// The environment for a child program: the test's own variables that `kept` accepts, less
// those that `extra` sets, plus `extra`; and TORVANE_CREDENTIALS naming
// CommentOnlyCredentialsFile() unless `extra` names a credentials file or gives the program a
// HOME or XDG_CONFIG_HOME that holds one.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra,
                                          const std::function<bool(const std::string&)>& kept);

// The null-terminated pointer array that execve() takes for argv or envp; it points into
// texts, which must outlive it unchanged.
std::vector<char*> ExecPointers(std::vector<std::string>& texts);

}  // namespace torvane::support
