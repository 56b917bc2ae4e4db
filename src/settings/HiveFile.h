#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "settings/HiveDocument.h"
#include "settings/HiveLock.h"
#include "settings/PosixFile.h"
#include "settings/TrustedFile.h"

namespace torvane::settings {

// Told a sentence for the operator when a hive file is not read (too large, or open to
// changes by others).
using HiveNotice = std::function<void(const std::string&)>;

// One hive file on disk. Readers never see a half-written file: every write goes to a
// replacement in the same folder (see ReplacementFile), under an exclusive lock on a lock file
// beside it, so that several processes may write at once. A file that does not parse is
// never overwritten: before the next write replaces it, its bytes are kept aside in a new
// file beside it. Where the file is and which files are used is FindTrustedFile's to say;
// what root makes in another account's tree is that account's (see ActingAccount).
//
// The file is read and parsed once, and again only when its status shows that it changed
// (another name, size, time or owner), so that a run costs one read of each hive however many
// values it reads, and still sees at once what other processes wrote.
class HiveFile {
 public:
  // newFileMode: the permissions of a hive created here (an existing one keeps its own);
  // folderMode: those of any missing folder above it; machineWide: only the administrators
  // may change it, and nobody else may be able to.
  HiveFile(HivePath path, std::string rootName, mode_t newFileMode, mode_t folderMode,
           bool machineWide, LockWaits& waits, HiveNotice notice);

  // The stored document; empty when the file is missing, unreadable, refused or does not
  // parse.
  const HiveDocument& Load();

  // Applies the change to the stored document as it is under the lock and stores the result.
  // The change returns false when it changed nothing, and then nothing is written. Returns 0
  // or the Win32 code of the reason why the file could not be written; on failure the file
  // is as it was.
  long Update(const std::function<bool(HiveDocument&)>& change);

  // Whether the file that Load() read is one that this program may replace, so that a value
  // stored again as it is still fails where a change would.
  bool Replaceable() const { return snapshot_ && snapshot_->replaceable; }

 private:
  // A file's status as far as it tells its contents apart.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{};
    std::timespec changed{};

    bool operator==(const Stamp& other) const;
  };

  // The document as last read or written, and what the file looked like then.
  struct Snapshot {
    explicit Snapshot(const std::string& rootName) : document(rootName) {}

    Stamp entry;  // the hive's own path, a link or the file
    Stamp file;   // the file that was read, in `folder`
    Descriptor folder;
    std::string name;
    std::timespec readAt{};  // the clock that file times are taken from, before the read
    std::size_t bytesHash = 0;
    TrustedFile::State state = TrustedFile::State::Refused;
    bool broken = false;
    bool replaceable = false;
    HiveDocument document;
  };

  static Stamp StampOf(const struct stat& info);
  Stamp EntryStamp() const;
  bool IsCurrent(const Snapshot& snapshot) const;
  bool Describes(const Snapshot& snapshot, const TrustedFile& found) const;
  void Tell(TrustedFile::State state) const;

  std::filesystem::path full_;
  HivePath path_;
  std::string rootName_;
  mode_t newFileMode_;
  mode_t folderMode_;
  bool machineWide_;
  LockWaits& waits_;
  HiveNotice notice_;
  std::optional<Snapshot> snapshot_;
};

}  // namespace torvane::settings
