/*
 * Keeps one hive as a parsed snapshot in memory and as a file on disk. Load() returns the snapshot
 * while the file's status still matches it, and otherwise finds, reads and parses the file as the
 * account that owns the base folder. Update() finds the file, locks it, finds it again, applies
 * the change to a copy of the document and commits a replacement, which becomes the new snapshot.
 * Both rely on stamps and a clock reading to tell whether a snapshot is out of date, and on
 * FindTrustedFile to choose the file.
 */
#include "settings/HiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "settings/ActingAccount.h"
#include "settings/HiveText.h"
#include "settings/RegistryApi.h"
#include "settings/RegistryErrors.h"
#include "settings/ReplacementFile.h"
#include "settings/SettingsMessages.h"

namespace torvane::settings {

namespace {

namespace fs = std::filesystem;

// Temporary files older than this run were left by a writer that was killed.
const std::time_t kRunStarted = std::time(nullptr);

// Codes not listed, 0 included, become kCantWrite, so a refusal that carries no errno still comes
// out as a failure.
long FromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
      return winerror::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return winerror::kDiskFull;
    case ETIMEDOUT:
      return winerror::kLockViolation;
    default:
      return winerror::kCantWrite;
  }
}

// A missing hive counts as success because Update() goes on to create it.
long FromState(const TrustedFile& found) {
  switch (found.state) {
    case TrustedFile::State::Open:
    case TrustedFile::State::Missing:
      return kErrorSuccess;
    case TrustedFile::State::TooLarge:
      return winerror::kFileTooLarge;
    case TrustedFile::State::WritableByOthers:
      return winerror::kAccessDenied;
    case TrustedFile::State::Refused:
      break;
  }
  return FromErrno(found.error);
}

// The folder a hive's path starts from, as it is given, made (as the running account) when
// it is missing and the hive is to be written.
struct Base {
  int error = 0;
  Descriptor fd;
  struct stat info {};
};

// A reader gets the error of the first open and creates nothing. A writer that meets ENOENT makes
// the folders and opens once more; if that fails too, its error is returned.
Base OpenBase(const fs::path& folder, HiveUse use, mode_t mode) {
  Base base;
  for (int attempt = 0; attempt < 2; ++attempt) {
    base.fd = Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.fd) {
      base.error = Status(base.fd.get(), &base.info);
      return base;
    }
    base.error = errno;
    if (base.error != ENOENT || use == HiveUse::Read) return base;
    fs::path prefix;
    // Goes from the top down, since mkdir makes one level at a time: for /a/b it tries /, /a and
    // /a/b, and passes over those that exist.
    for (const fs::path& part : folder) {
      prefix /= part;
      if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
        base.error = errno;
        return base;
      }
    }
  }
  return base;
}

// File times come from this coarse clock. A finer one could run ahead of them, and a file changed
// just after the read would then look older than the read.
std::timespec CoarseNow() {
  std::timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

bool NotBefore(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

std::size_t HashOf(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

// A file that is not open reads as empty and without error, so callers must look at the state to
// tell it from an empty hive.
int ReadHive(const TrustedFile& found, std::string& bytes) {
  if (found.state != TrustedFile::State::Open) return 0;
  return ReadAtMost(found.file.get(), kHiveSizeLimit, bytes);
}

// Accurate to the second only, so two copies kept aside within one second get the same stem;
// KeepAside() then numbers them.
std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// A file made to replace or copy the hive gets the hive's mode where it can, and never more
// access than the hive gave: when its group cannot be the hive's, the group gets nothing. Its
// owner is the hive's already, as only the acting account's own hive is replaced.
int MatchHive(int fd, const struct stat& hive) {
  // Only the permission bits are taken over, not set-user-id, set-group-id or sticky.
  mode_t mode = hive.st_mode & 0777;
  struct stat made {};
  if (const int error = Status(fd, &made)) return error;
  // An owner of -1 leaves the owner as it is. If the group cannot be set, a hive of mode 0664
  // gives a file of mode 0604, so that a different group gains nothing.
  if (made.st_gid != hive.st_gid && ::fchown(fd, static_cast<uid_t>(-1), hive.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_IRWXG);
  }
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// Copies the bytes of a hive that does not parse into a file of a name not yet taken, so that
// nothing an administrator or another program put there is lost when the hive is replaced.
int KeepAside(const TrustedFile& hive, std::string_view bytes) {
  const std::string stem = hive.name + ".broken-" + Timestamp();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    // The first try uses the bare stem, the next ones end in -2, -3 and so on up to -999.
    const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    ReplacementFile copy(hive.folder.get(), name);
    if (copy.failed() != 0) return copy.failed();
    if (const int error = MatchHive(copy.fd(), hive.info)) return error;
    if (const int error = copy.Write(bytes)) return error;
    const int error = copy.Commit(false);
    // Only a name already taken leads to another try; success and every other error end the loop
    // here.
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Temporary files of this program's own pattern are made and renamed under the lock, so one
// that is there while the lock is held, and older than this run, belongs to a writer that was
// killed mid-write.
void RemoveStaleTemporaries(const TrustedFile& hive) {
  const std::string prefix = ReplacementFile::TemporaryPrefix(hive.name);
  FolderListing listing(hive.folder.get());
  while (const char* entry = listing.Next()) {
    const std::string_view name = entry;
    // The length must match exactly as well, so a longer or shorter name that merely starts with
    // the prefix is left alone.
    if (name.size() != prefix.size() + ReplacementFile::kRandomPart ||
        name.substr(0, prefix.size()) != prefix) {
      continue;
    }
    // The entry itself is examined, so a symbolic link is never taken for a regular file. Times
    // are compared in whole seconds, and a file from the very second this run started is kept.
    struct stat info {};
    if (::fstatat(hive.folder.get(), entry, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && hive.access.Trusts(info.st_uid) && info.st_mtime < kRunStarted) {
      ::unlinkat(hive.folder.get(), entry, 0);
    }
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool HiveFile::Stamp::operator==(const Stamp& other) const {
  const auto same = [](const std::timespec& a, const std::timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  if (exists != other.exists) return false;
  // Two missing files are equal whatever their other fields hold. The status-change time also
  // shows changes that leave size and modification time alone, such as new permissions or a
  // modification time that was set back.
  return !exists || (device == other.device && inode == other.inode && size == other.size &&
                     same(modified, other.modified) && same(changed, other.changed));
}

HiveFile::Stamp HiveFile::StampOf(const struct stat& info) {
  return Stamp{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// full_ is declared before path_ and so is built first, while the path argument is still whole; in
// the opposite order it would be joined from a path already moved away.
HiveFile::HiveFile(HivePath path, std::string rootName, mode_t newFileMode, mode_t folderMode,
                   bool machineWide, LockWaits& waits, HiveNotice notice)
    : full_(path.base / path.below),
      path_(std::move(path)),
      rootName_(std::move(rootName)),
      newFileMode_(newFileMode),
      folderMode_(folderMode),
      machineWide_(machineWide),
      waits_(waits),
      notice_(std::move(notice)) {}

// Looks at the link itself when the path is one, so that pointing it elsewhere shows. A failed
// lookup gives the same stamp as a missing file.
HiveFile::Stamp HiveFile::EntryStamp() const {
  struct stat info {};
  return ::lstat(full_.c_str(), &info) == 0 ? StampOf(info) : Stamp{};
}

// A change within the same tick of the file clock as the read leaves the status as it was
// (git's "racily clean" entries): a file changed since the read began is read again.
bool HiveFile::IsCurrent(const Snapshot& snapshot) const {
  if (!(EntryStamp() == snapshot.entry)) return false;
  // Without a folder no file was located, and the path's own entry is all there is to compare.
  if (!snapshot.folder) return true;
  struct stat info {};
  const Stamp file =
      ::fstatat(snapshot.folder.get(), snapshot.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
          ? StampOf(info)
          : Stamp{};
  if (!(file == snapshot.file)) return false;
  // With a read begun at tick 100, a file changed at tick 99 is current, while one changed at tick
  // 100 is read again, since the change may have come after the read.
  return !file.exists ||
         !(NotBefore(file.changed, snapshot.readAt) || NotBefore(file.modified, snapshot.readAt));
}

// Whether the snapshot's document may stand in for reading the file just found, which Update()
// asks while it holds the lock.
bool HiveFile::Describes(const Snapshot& snapshot, const TrustedFile& found) const {
  return found.state == TrustedFile::State::Open && snapshot.state == found.state &&
         snapshot.file == StampOf(found.info) && IsCurrent(snapshot);
}

void HiveFile::Tell(TrustedFile::State state) const {
  if (!notice_) return;
  if (state == TrustedFile::State::TooLarge) notice_(kHiveTooLarge + full_.string() + ".");
  if (state == TrustedFile::State::WritableByOthers) {
    notice_(kHiveWritableByOthers + full_.string() + ".");
  }
}

// The reference points into snapshot_, so it holds only until a later Load() or Update() replaces
// the snapshot.
const HiveDocument& HiveFile::Load() {
  if (snapshot_ && IsCurrent(*snapshot_)) return snapshot_->document;

  Snapshot fresh(rootName_);
  // The stamp and the clock are taken before the file is opened, so a change made during the read
  // makes the snapshot out of date instead of passing unseen.
  fresh.entry = EntryStamp();
  fresh.readAt = CoarseNow();
  std::string bytes;
  const Base base = OpenBase(path_.base, HiveUse::Read, folderMode_);
  // Only a missing base folder counts as a missing hive; after any other error the state stays
  // Refused, as the snapshot began.
  if (base.error == ENOENT) fresh.state = TrustedFile::State::Missing;
  if (base.error == 0) {
    const ActingAccount acting(base.info.st_uid, base.info.st_gid);
    TrustedFile found = acting.failed() ? TrustedFile{}
                                        : FindTrustedFile(base.fd.get(), path_.below, machineWide_,
                                                          HiveUse::Read, folderMode_, acting.uid());
    if (const int error = ReadHive(found, bytes); error == EFBIG) {
      found.state = TrustedFile::State::TooLarge;
    } else if (error != 0) {
      found.state = TrustedFile::State::Refused;
    }
    fresh.state = found.state;
    // Replaceable takes all of these: the file was read, it belongs to the acting account, its
    // owner may write it, and the folder's rules let this account change the hive.
    fresh.replaceable = found.state == TrustedFile::State::Open &&
                        found.info.st_uid == acting.uid() && (found.info.st_mode & S_IWUSR) != 0 &&
                        found.access.MayChange();
    if (found.folder) fresh.file = StampOf(found.info);
    // StampOf() marks whatever it is given as existing, so a missing file gets the empty stamp
    // back; IsCurrent() then notices when the file appears.
    if (found.state == TrustedFile::State::Missing) fresh.file = Stamp{};
    fresh.folder = std::move(found.folder);
    fresh.name = std::move(found.name);
  }

  const bool open = fresh.state == TrustedFile::State::Open;
  fresh.bytesHash = HashOf(bytes);
  if (open && snapshot_ && snapshot_->state == fresh.state &&
      snapshot_->bytesHash == fresh.bytesHash) {
    // The same bytes again, as after the program's own write: nothing to parse.
    fresh.broken = snapshot_->broken;
    // Empties the old snapshot's document, so nothing may use that document before the old
    // snapshot is replaced below.
    fresh.document = std::move(snapshot_->document);
  } else if (open) {
    auto parsed = ParseHive(bytes, rootName_);
    // A hive that does not parse gives an empty document but stays Open; the broken mark makes
    // Update() read its bytes again.
    fresh.broken = !parsed;
    if (parsed) fresh.document = std::move(*parsed);
  }
  // Compared with the old state before it is replaced, so a lasting condition is told once and not
  // at every read.
  if (!snapshot_ || snapshot_->state != fresh.state) Tell(fresh.state);
  snapshot_ = std::move(fresh);
  return snapshot_->document;
}

long HiveFile::Update(const std::function<bool(HiveDocument&)>& change) {
  const Base base = OpenBase(path_.base, HiveUse::Write, folderMode_);
  if (base.error != 0) return FromErrno(base.error);
  const ActingAccount acting(base.info.st_uid, base.info.st_gid);
  if (acting.failed()) return winerror::kAccessDenied;
  const auto find = [&] {
    return FindTrustedFile(base.fd.get(), path_.below, machineWide_, HiveUse::Write, folderMode_,
                           acting.uid());
  };
  const TrustedFile located = find();
  if (const long error = FromState(located)) return error;
  if (!located.access.MayChange()) return winerror::kAccessDenied;
  // Declared at this level so that the lock lasts through every return below, until the
  // replacement is in place.
  Descriptor lock;
  if (const int error = LockHive(located.folder.get(), located.name, located.access, newFileMode_,
                                 waits_, &lock)) {
    return FromErrno(error);
  }

  // Another writer may have replaced the file while this one waited for the lock.
  TrustedFile hive = find();
  if (const long error = FromState(hive)) return error;
  // The lock belongs to the folder and name found first. If a link was pointed elsewhere during
  // the wait, the second search may end at a hive which that lock does not cover, so the update
  // gives up.
  struct stat lockedFolder {};
  struct stat folder {};
  if (Status(located.folder.get(), &lockedFolder) != 0 || Status(hive.folder.get(), &folder) != 0 ||
      !SameFile(lockedFolder, folder) || hive.name != located.name) {
    return winerror::kCantWrite;
  }

  const bool exists = hive.state == TrustedFile::State::Open;
  std::string bytes;
  HiveDocument document(rootName_);
  bool broken = false;
  // The document is copied, not moved, so the snapshot stays whole if a later step fails. A broken
  // snapshot is not used, because KeepAside() needs the bytes, which it does not hold.
  if (snapshot_ && Describes(*snapshot_, hive) && !snapshot_->broken) {
    document = snapshot_->document;
  } else {
    if (const int error = ReadHive(hive, bytes)) {
      return error == EFBIG ? winerror::kFileTooLarge : FromErrno(error);
    }
    if (exists) {
      auto parsed = ParseHive(bytes, rootName_);
      broken = !parsed;
      if (parsed) document = std::move(*parsed);
    }
  }
  hive.file = Descriptor();
  // Returns before any cleaning or copying, so a change that does nothing also leaves a broken
  // hive where it is.
  if (!change(document)) return kErrorSuccess;
  const std::string text = FormatHive(document);
  // Load() turns away files above this limit, so a larger hive could be written but not read back.
  if (text.size() > kHiveSizeLimit) return winerror::kFileTooLarge;

  RemoveStaleTemporaries(hive);
  // The copy must succeed before the replacement is made; if it fails, the broken hive stays in
  // place.
  if (broken) {
    if (const int error = KeepAside(hive, bytes)) return FromErrno(error);
  }
  ReplacementFile replacement(hive.folder.get(), hive.name);
  if (replacement.failed() != 0) return FromErrno(replacement.failed());
  // fchmod is not subject to the umask, so a new hive gets exactly newFileMode_.
  int error = exists ? MatchHive(replacement.fd(), hive.info)
                     : (::fchmod(replacement.fd(), newFileMode_) == 0 ? 0 : errno);
  if (error == 0) error = replacement.Write(text);
  // Taken before the commit, so a change by another writer right after it is not missed. If the
  // commit itself makes the file look newer, the next Load() reads it again, finds the same hash
  // and skips the parsing.
  const std::timespec writtenAt = CoarseNow();
  if (error == 0) error = replacement.Commit();
  if (error != 0) return FromErrno(error);

  struct stat written {};
  Snapshot after(rootName_);
  // Taken after the commit, as the replacement is a different file from the one the path named
  // before.
  after.entry = EntryStamp();
  after.folder = std::move(hive.folder);
  after.name = std::move(hive.name);
  after.readAt = writtenAt;
  after.bytesHash = HashOf(text);
  after.state = TrustedFile::State::Open;
  after.replaceable = true;
  after.document = std::move(document);
  if (::fstatat(after.folder.get(), after.name.c_str(), &written, AT_SYMLINK_NOFOLLOW) == 0) {
    after.file = StampOf(written);
  }
  snapshot_ = std::move(after);
  return kErrorSuccess;
}

}  // namespace torvane::settings
