#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include "settings/HiveDocument.h"

namespace torvane::settings {

// One hive file on disk. Readers never see a half-written file: every write goes to a
// temporary file in the same folder that is flushed and then renamed over the old one, under
// an exclusive lock on a lock file beside it, so that several processes may write at once.
// A file that does not parse is never overwritten: before the next write replaces it, its
// bytes are kept aside in a new file beside it.
//
// Only regular files are read and written, never through a FIFO or a device, and only files
// of accounts that the hive's folder trusts (see HiveAccess). A hive that is a link is read
// and written through (the link stays) only when each link belongs to a trusted account and
// the file it leads to is a regular file of a trusted account; otherwise it reads as empty
// and writes to it are refused.
class HiveFile {
 public:
  // newFileMode: the permissions of a hive created here (an existing one keeps its own);
  // folderMode: those of any missing folder above it; machineWide: only the administrators
  // may change it.
  HiveFile(std::filesystem::path path, std::string rootName, mode_t newFileMode, mode_t folderMode,
           bool machineWide);

  const std::filesystem::path& path() const { return path_; }

  // The stored document; empty when the file is missing, unreadable, refused or does not
  // parse.
  HiveDocument Load() const;

  // Applies the change to the stored document as it is under the lock and stores the result.
  // The change returns false when it changed nothing, and then nothing is written. Returns 0
  // or the Win32 code of the reason why the file could not be written; on failure the file
  // is as it was.
  long Update(const std::function<bool(HiveDocument&)>& change);

 private:
  std::filesystem::path path_;
  std::string rootName_;
  mode_t newFileMode_;
  mode_t folderMode_;
  bool machineWide_;
};

}  // namespace torvane::settings
