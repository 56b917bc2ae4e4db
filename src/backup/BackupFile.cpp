#include "backup/BackupFile.h"

#include <cstdio>

namespace torvane::backup {

std::string BackupFileName(const LocalDateTime& when) {
  // Room for the widest values the int fields could hold, so that a clock gone wrong yields
  // a wrong name rather than a truncated one.
  char name[96];
  std::snprintf(name, sizeof name, "KOTA_Torvane_%04d_%02d_%02d_%02d%02d.bak", when.year,
                when.month, when.day, when.hour, when.minute);
  return name;
}

std::string TargetPath(const std::string& destinationFolder, const std::string& fileName) {
  return destinationFolder + fileName;
}

}  // namespace torvane::backup
