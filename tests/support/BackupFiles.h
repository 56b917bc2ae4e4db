#pragma once

#include <filesystem>
#include <vector>

namespace torvane::support {

// The program's backup files (named "KOTA_Torvane_<date>") in a folder; none when the folder
// does not exist.
std::vector<std::filesystem::path> BackupFiles(const std::filesystem::path& folder);

}  // namespace torvane::support
