/*
 * Lists the entries directly inside a folder whose names carry the backup prefix, in no particular
 * order.
 */
#include "support/BackupFiles.h"

namespace torvane::support {

std::vector<std::filesystem::path> BackupFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Searching backwards from position 0 can match only there.
    if (entry.path().filename().string().rfind("KOTA_Torvane_", 0) == 0) {
      files.push_back(entry.path());
    }
  }
  return files;
}

}  // namespace torvane::support
