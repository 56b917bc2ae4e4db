#include "settings/HiveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace torvane::settings {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Removes the file at `name` if it still is the one that was found there.
int ClearDebris(int folder, const std::string& name, const struct stat& found) {
  struct stat now {};
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (now.st_dev != found.st_dev || now.st_ino != found.st_ino) return 0;
  return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

int OpenLockFile(int folder, const std::string& name, const HiveAccess& access, mode_t mode,
                 Descriptor* out) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Descriptor fd(::openat(folder, name.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode));
    if (fd) {
      // Made here: its mode is ours to set, so that the umask of whoever made it does not
      // lock the other writers out.
      if (::fchmod(fd.get(), mode) != 0) return errno;
      *out = std::move(fd);
      return 0;
    }
    if (errno != EEXIST) return errno;

    fd = Descriptor(::openat(folder, name.c_str(), kOpenFlags));
    const int openError = fd ? 0 : errno;
    if (openError == ENOENT) continue;
    struct stat info {};
    const int statError =
        fd ? Status(fd.get(), &info)
           : (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno);
    if (statError == ENOENT) continue;
    if (statError != 0) return statError;
    if (openError == 0 && S_ISREG(info.st_mode) && access.Trusts(info.st_uid)) {
      *out = std::move(fd);
      return 0;
    }
    if (!access.MayClearDebris()) return openError != 0 ? openError : EACCES;
    if (const int error = ClearDebris(folder, name, info)) return error;
  }
  return EAGAIN;
}

int WaitForLock(int fd, LockWaits& waits) {
  // Polled rather than blocking, so that the wait has an end; the pause grows while the
  // lock stays taken, so that a short write by another process costs little.
  const auto deadline = std::chrono::steady_clock::now() + kHiveLockWait;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (waits.gaveUp || std::chrono::steady_clock::now() >= deadline) {
      waits.gaveUp = true;
      return ETIMEDOUT;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace

int LockHive(int folder, const std::string& hiveName, const HiveAccess& access, mode_t mode,
             LockWaits& waits, Descriptor* lock) {
  Descriptor fd;
  if (const int error = OpenLockFile(folder, hiveName + ".lock", access, mode, &fd)) return error;
  if (const int error = WaitForLock(fd.get(), waits)) return error;
  *lock = std::move(fd);
  return 0;
}

}  // namespace torvane::settings
