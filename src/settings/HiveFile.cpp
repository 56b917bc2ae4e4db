#include "settings/HiveFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "settings/HiveAccess.h"
#include "settings/HiveLock.h"
#include "settings/HiveText.h"
#include "settings/PosixFile.h"
#include "settings/RegistryApi.h"
#include "settings/RegistryErrors.h"

namespace torvane::settings {

namespace {

namespace fs = std::filesystem;

// Temporary files older than this run were left by a writer that was killed.
const std::time_t kRunStarted = std::time(nullptr);
// As many links as a path may take, as the kernel allows.
constexpr int kMaxLinks = 40;
// The errno that stands for a hive larger than the limit.
constexpr int kTooLarge = EOVERFLOW;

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
    case kTooLarge:
      return winerror::kFileTooLarge;
    case ETIMEDOUT:
      return winerror::kLockViolation;
    default:
      return winerror::kCantWrite;
  }
}

std::string FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

// Missing folders are made with the given mode; root gives each the owner of the folder it
// is made in, so that an operator's folder stays the operator's.
int MakeDirectories(const fs::path& folder, mode_t mode) {
  fs::path prefix;
  for (const auto& part : folder) {
    const fs::path parent = prefix.empty() ? fs::path(".") : prefix;
    prefix /= part;
    if (::mkdir(prefix.c_str(), mode) == 0) {
      struct stat above {};
      if (::geteuid() == 0 && ::stat(parent.c_str(), &above) == 0 &&
          ::chown(prefix.c_str(), above.st_uid, above.st_gid) != 0) {
        return errno;
      }
      continue;
    }
    if (errno != EEXIST) return errno;
    struct stat info {};
    if (::stat(prefix.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  }
  return 0;
}

void SyncFolder(const std::string& folder) {
  const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Where a hive really is: its name, or the file at the end of the links that it makes.
struct Location {
  fs::path path;
  std::string folder;
  HiveAccess access;
};

// Each link is followed only when an account trusted in its folder made it, so that nobody
// else can point the hive at a file of their choosing; a link to nothing is refused rather
// than made into a new hive wherever it points.
int Locate(const fs::path& name, bool machineWide, Location* out) {
  fs::path path = name;
  for (int links = 0; links <= kMaxLinks; ++links) {
    Location here{path, FolderOf(path), {}};
    if (const int error = HiveAccess::OfFolder(here.folder, machineWide, &here.access)) {
      return error;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      if (links > 0) return ELOOP;
      *out = std::move(here);
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      *out = std::move(here);
      return 0;
    }
    if (!here.access.Trusts(info.st_uid)) return EACCES;
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return error.value();
    path = target.is_absolute() ? target : fs::path(here.folder) / target;
  }
  return ELOOP;
}

// Opens the hive found at `where` for reading, or for a write that replaces it. A hive that is
// missing leaves `*fd` closed. Refused: anything but a regular file, a file of an account the
// folder does not trust, one larger than the limit, and for a write, one that this program
// may not write or whose owner it could not keep, and a read-only one (even for root, as
// the read-only attribute is on Windows).
int OpenHive(const Location& where, bool write, Descriptor* fd, struct stat* info) {
  if (const int error = OpenExisting(where.path.string(), write, fd)) {
    return error == ENOENT ? 0 : error;
  }
  if (const int error = Status(fd->get(), info)) return error;
  if (!S_ISREG(info->st_mode) || !where.access.Trusts(info->st_uid)) return EACCES;
  if (static_cast<std::uintmax_t>(info->st_size) > kHiveSizeLimit) return kTooLarge;
  if (write &&
      ((info->st_mode & S_IWUSR) == 0 || (::geteuid() != 0 && info->st_uid != ::geteuid()))) {
    return EACCES;
  }
  return 0;
}

int ReadHive(const Descriptor& fd, std::string& bytes) {
  if (!fd) return 0;
  const int error = ReadAtMost(fd.get(), kHiveSizeLimit, bytes);
  return error == EFBIG ? kTooLarge : error;
}

// A file made to replace or copy the hive gets the hive's owner and mode where it can, and
// never more access than the hive gave: when its group cannot be the hive's, the group gets
// nothing.
int MatchHive(int fd, const struct stat& hive) {
  if (::geteuid() == 0 && ::fchown(fd, hive.st_uid, hive.st_gid) != 0) return errno;
  mode_t mode = hive.st_mode & 0777;
  struct stat made {};
  if (const int error = Status(fd, &made)) return error;
  if (made.st_gid != hive.st_gid && ::fchown(fd, static_cast<uid_t>(-1), hive.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_IRWXG);
  }
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

int FinishFile(Descriptor& fd, int error) {
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (const int closed = fd.Close(); error == 0) error = closed;
  return error;
}

// Copies the bytes of a hive that does not parse into a file of a name not yet taken, so that
// nothing an administrator or another program put there is lost when the hive is replaced.
int KeepAside(const fs::path& hive, std::string_view bytes, const struct stat& info) {
  const std::string stem = hive.string() + ".broken-" + Timestamp();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    Descriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return errno;
    }
    int error = MatchHive(fd.get(), info);
    if (error == 0) error = WriteAll(fd.get(), bytes);
    error = FinishFile(fd, error);
    if (error != 0) ::unlink(name.c_str());
    return error;
  }
  return EEXIST;
}

std::string TemporaryPattern(const fs::path& hive) {
  return "." + hive.filename().string() + ".";
}

// Temporary files of this program's own pattern are made and renamed under the lock, so one
// that is there while the lock is held, and older than this run, belongs to a writer that was
// killed mid-write.
void RemoveStaleTemporaries(const Location& hive) {
  DIR* folder = ::opendir(hive.folder.c_str());
  if (folder == nullptr) return;
  const std::string prefix = TemporaryPattern(hive.path);
  constexpr std::size_t kRandomPart = 6;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kRandomPart || name.substr(0, prefix.size()) != prefix) {
      continue;
    }
    struct stat info {};
    if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && hive.access.Trusts(info.st_uid) && info.st_mtime < kRunStarted) {
      ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
  }
  ::closedir(folder);
}

}  // namespace

HiveFile::HiveFile(std::filesystem::path path, std::string rootName, mode_t newFileMode,
                   mode_t folderMode, bool machineWide)
    : path_(std::move(path)),
      rootName_(std::move(rootName)),
      newFileMode_(newFileMode),
      folderMode_(folderMode),
      machineWide_(machineWide) {}

HiveDocument HiveFile::Load() const {
  Location hive;
  Descriptor fd;
  struct stat info {};
  std::string bytes;
  if (Locate(path_, machineWide_, &hive) != 0 || OpenHive(hive, false, &fd, &info) != 0 ||
      ReadHive(fd, bytes) != 0) {
    return HiveDocument(rootName_);
  }
  auto document = ParseHive(bytes, rootName_);
  return document ? std::move(*document) : HiveDocument(rootName_);
}

long HiveFile::Update(const std::function<bool(HiveDocument&)>& change) {
  if (const int error = MakeDirectories(FolderOf(path_), folderMode_)) return FromErrno(error);
  Location hive;
  if (const int error = Locate(path_, machineWide_, &hive)) return FromErrno(error);
  if (!hive.access.MayChange()) return winerror::kAccessDenied;
  Descriptor lock;
  if (const int error = LockHive(hive.path.string(), hive.access, newFileMode_, &lock)) {
    return FromErrno(error);
  }

  std::string bytes;
  struct stat old {};
  Descriptor current;
  if (const int error = OpenHive(hive, true, &current, &old)) return FromErrno(error);
  if (const int error = ReadHive(current, bytes)) return FromErrno(error);
  const bool exists = static_cast<bool>(current);
  current = Descriptor();

  std::optional<HiveDocument> parsed = ParseHive(bytes, rootName_);
  const bool broken = !parsed;
  HiveDocument document = broken ? HiveDocument(rootName_) : std::move(*parsed);
  if (!change(document)) return kErrorSuccess;
  const std::string text = FormatHive(document);
  if (text.size() > kHiveSizeLimit) return winerror::kFileTooLarge;

  RemoveStaleTemporaries(hive);
  if (broken) {
    if (const int error = KeepAside(hive.path, bytes, old)) return FromErrno(error);
  }

  std::string temporary =
      (fs::path(hive.folder) / (TemporaryPattern(hive.path) + "XXXXXX")).string();
  Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!out) return FromErrno(errno);
  int error = 0;
  if (exists) {
    error = MatchHive(out.get(), old);
  } else {
    error = hive.access.Adopt(out.get());
    if (error == 0 && ::fchmod(out.get(), newFileMode_) != 0) error = errno;
  }
  if (error == 0) error = WriteAll(out.get(), text);
  error = FinishFile(out, error);
  if (error == 0 && ::rename(temporary.c_str(), hive.path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return FromErrno(error);
  }
  SyncFolder(hive.folder);
  return kErrorSuccess;
}

}  // namespace torvane::settings
