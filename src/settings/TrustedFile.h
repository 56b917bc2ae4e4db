#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "settings/HiveAccess.h"
#include "settings/PosixFile.h"

namespace torvane::settings {

// Where a hive lies: a folder taken as it is given (the user's home, or else the hive's own
// folder) and the names below it, which are entered one at a time under the rules of
// FindTrustedFile.
struct HivePath {
  std::filesystem::path base;
  std::filesystem::path below;
};

// The hive's path split at `home` when it lies below it, else at its own folder. An empty home
// (or "/") splits every path at its own folder.
HivePath SplitHivePath(const std::filesystem::path& hive, const std::filesystem::path& home);

enum class HiveUse { Read, Write };

// The hive's file as it was found.
struct TrustedFile {
  enum class State {
    Open,              // `file` is open on it
    Missing,           // there is none yet; `folder` and `name` say where it goes
    TooLarge,          // larger than the hive's size limit
    WritableByOthers,  // a machine-wide hive that its group or others may change
    Refused,           // `error` (an errno) says why
  };

  State state = State::Refused;
  int error = 0;
  // The folder that holds the file, where its lock and its replacements go, and its name
  // there; set for every state but a refusal before the folder was reached.
  Descriptor folder;
  std::string name;
  HiveAccess access;
  Descriptor file;
  struct stat info {};  // the file's status, wherever it was seen
};

// Finds the hive's file below `base`, an open folder. Each name is entered without following a
// link, but for a link of an account that the link's folder trusts (see HiveAccess) whose
// target belongs to that same account, or a link of the program's own account: nobody can lead
// the program to a file, or into a folder, of another account. A link to nothing is refused,
// so nothing is made wherever it points. Only a regular file of an account that its folder
// trusts is opened, never a FIFO or a device, and for a write only one that `actingUser` owns
// and may write (a hive that its owner may not write is read-only, even for root, as the
// read-only attribute is on Windows). For a write, missing folders are made with
// `folderMode`.
TrustedFile FindTrustedFile(int base, const std::filesystem::path& below, bool machineWide,
                            HiveUse use, mode_t folderMode, uid_t actingUser);

}  // namespace torvane::settings
