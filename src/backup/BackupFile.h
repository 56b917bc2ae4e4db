#pragma once

#include <string>

#include "backup/Clock.h"

namespace torvane::backup {

// "KOTA_Torvane_YYYY_MM_DD_HHMM.bak" for the given local date and time.
std::string BackupFileName(const LocalDateTime& when);

// The destination folder as the operator typed or chose it, followed directly by the file
// name: the server resolves the path on its own machine, so no separator is guessed here.
std::string TargetPath(const std::string& destinationFolder, const std::string& fileName);

}  // namespace torvane::backup
