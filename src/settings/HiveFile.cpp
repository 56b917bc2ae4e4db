#include "settings/HiveFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

#include "settings/HiveText.h"
#include "settings/RegistryApi.h"
#include "settings/RegistryErrors.h"

namespace torvane::settings {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now, so that a failure to close (a delayed write error) is seen.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A file size limit raises SIGXFSZ, whose default action ends the program. Writes are made
// with the signal held back so that they fail with EFBIG instead, and a signal that the write
// raised is taken back before the mask is restored, whatever the signal's disposition.
class FileSizeSignalHold {
 public:
  FileSizeSignalHold() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGXFSZ) == 1;
  }
  FileSizeSignalHold(const FileSizeSignalHold&) = delete;
  FileSizeSignalHold& operator=(const FileSizeSignalHold&) = delete;
  ~FileSizeSignalHold() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGXFSZ) == 1) {
      const timespec now{};
      sigtimedwait(&signal_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t signal_{};
  sigset_t previous_{};
  bool wasPending_ = false;
};

long FromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return winerror::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return winerror::kDiskFull;
    default:
      return winerror::kCantWrite;
  }
}

int ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return 0;
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    out.append(buffer, static_cast<std::size_t>(count));
  }
}

int WriteAll(int fd, std::string_view data) {
  const FileSizeSignalHold hold;
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

int MakeDirectories(const std::filesystem::path& folder, mode_t mode) {
  std::filesystem::path prefix;
  for (const auto& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    if (errno != EEXIST) return errno;
    struct stat info {};
    if (::stat(prefix.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  }
  return 0;
}

void SyncFolder(const std::filesystem::path& folder) {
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

// Copies the bytes of a hive that does not parse into a file of a name not yet taken, so that
// nothing an administrator or another program put there is lost when the hive is replaced.
int KeepAside(const std::filesystem::path& hive, std::string_view bytes, mode_t mode) {
  const std::string stem = hive.string() + ".broken-" + Timestamp();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    Descriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) {
      if (errno == EEXIST) continue;
      return errno;
    }
    int error = WriteAll(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (const int closed = fd.Close(); error == 0) error = closed;
    if (error != 0) ::unlink(name.c_str());
    return error;
  }
  return EEXIST;
}

int LockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

HiveFile::HiveFile(std::filesystem::path path, std::string rootName, mode_t newFileMode,
                   mode_t folderMode)
    : path_(std::move(path)),
      rootName_(std::move(rootName)),
      newFileMode_(newFileMode),
      folderMode_(folderMode) {}

HiveDocument HiveFile::Load() const {
  const Descriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  std::string bytes;
  if (!fd || ReadAll(fd.get(), bytes) != 0) return HiveDocument(rootName_);
  auto document = ParseHive(bytes, rootName_);
  return document ? std::move(*document) : HiveDocument(rootName_);
}

long HiveFile::Update(const std::function<bool(HiveDocument&)>& change) {
  const std::filesystem::path folder =
      path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
  if (const int error = MakeDirectories(folder, folderMode_)) return FromErrno(error);

  const std::string lockName = path_.string() + ".lock";
  const Descriptor lock(::open(lockName.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, newFileMode_));
  if (!lock) return FromErrno(errno);
  // The umask of whoever created the lock file must not lock the other writers out.
  struct stat lockInfo {};
  if (::fstat(lock.get(), &lockInfo) == 0 && lockInfo.st_uid == ::geteuid() &&
      (lockInfo.st_mode & 07777) != newFileMode_) {
    ::fchmod(lock.get(), newFileMode_);
  }
  if (const int error = LockExclusive(lock.get())) return FromErrno(error);

  std::string bytes;
  struct stat old {};
  bool exists = false;
  {
    const Descriptor current(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!current && errno != ENOENT) return FromErrno(errno);
    if (current) {
      exists = true;
      if (::fstat(current.get(), &old) != 0) return FromErrno(errno);
      if (const int error = ReadAll(current.get(), bytes)) return FromErrno(error);
    }
  }
  std::optional<HiveDocument> parsed = ParseHive(bytes, rootName_);
  const bool broken = !parsed;
  HiveDocument document = broken ? HiveDocument(rootName_) : std::move(*parsed);
  if (!change(document)) return kErrorSuccess;

  const mode_t mode = exists ? (old.st_mode & 07777) : newFileMode_;
  if (broken) {
    if (const int error = KeepAside(path_, bytes, mode)) return FromErrno(error);
  }

  std::string temporary = (folder / ("." + path_.filename().string() + ".XXXXXX")).string();
  Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!out) return FromErrno(errno);
  int error = ::fchmod(out.get(), mode) == 0 ? 0 : errno;
  // Root rewriting a hive that someone else owns leaves it theirs, as it found it.
  if (error == 0 && exists && ::geteuid() == 0 &&
      ::fchown(out.get(), old.st_uid, old.st_gid) != 0) {
    error = errno;
  }
  if (error == 0) error = WriteAll(out.get(), FormatHive(document));
  if (error == 0 && ::fsync(out.get()) != 0) error = errno;
  if (const int closed = out.Close(); error == 0) error = closed;
  if (error == 0 && ::rename(temporary.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return FromErrno(error);
  }
  SyncFolder(folder);
  return kErrorSuccess;
}

}  // namespace torvane::settings
