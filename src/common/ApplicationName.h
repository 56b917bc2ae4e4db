#pragma once

#include <string>

namespace torvane {

// The running executable's file name without its extension: it names the per-user
// settings and titles the backup run's messages.
std::string ApplicationName();

}  // namespace torvane
