#pragma once

#include <filesystem>
#include <string>

namespace torvane {

// The running executable's full path (empty when the system cannot tell it).
std::filesystem::path ExecutablePath();

// The running executable's file name without its extension: it names the per-user
// settings and titles the backup run's messages.
std::string ApplicationName();

}  // namespace torvane
