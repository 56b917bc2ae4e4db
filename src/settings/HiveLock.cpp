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

// Made here: its mode is ours to set (the umask of whoever made it must not lock the other
// writers out), and so is its owner.
int Created(Descriptor& fd, const HiveAccess& access, mode_t mode) {
  if (::fchmod(fd.get(), mode) != 0) return errno;
  return access.Adopt(fd.get());
}

// Removes the file at `name` if it still is the one that was found there.
int ClearDebris(const std::string& name, const struct stat& found) {
  struct stat now {};
  if (::lstat(name.c_str(), &now) != 0) return errno == ENOENT ? 0 : errno;
  if (now.st_dev != found.st_dev || now.st_ino != found.st_ino) return 0;
  return ::unlink(name.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int OpenLockFile(const std::string& name, const HiveAccess& access, mode_t mode, Descriptor* out) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Descriptor fd(::open(name.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode));
    if (fd) {
      if (const int error = Created(fd, access, mode)) return error;
      *out = std::move(fd);
      return 0;
    }
    if (errno != EEXIST) return errno;

    fd = Descriptor(::open(name.c_str(), kOpenFlags));
    const int openError = fd ? 0 : errno;
    if (openError == ENOENT) continue;
    struct stat info {};
    const int statError =
        fd ? Status(fd.get(), &info) : (::lstat(name.c_str(), &info) == 0 ? 0 : errno);
    if (statError == ENOENT) continue;
    if (statError != 0) return statError;
    if (openError == 0 && S_ISREG(info.st_mode) && access.Trusts(info.st_uid)) {
      *out = std::move(fd);
      return 0;
    }
    if (!access.MayClearDebris()) return openError != 0 ? openError : EACCES;
    if (const int error = ClearDebris(name, info)) return error;
  }
  return EAGAIN;
}

int WaitForLock(int fd) {
  // Polled rather than blocking, so that the wait has an end; the pause grows while the
  // lock stays taken, so that a short write by another process costs little.
  const auto deadline = std::chrono::steady_clock::now() + kHiveLockWait;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace

int LockHive(const std::string& hive, const HiveAccess& access, mode_t mode, Descriptor* lock) {
  Descriptor fd;
  if (const int error = OpenLockFile(hive + ".lock", access, mode, &fd)) return error;
  if (const int error = WaitForLock(fd.get())) return error;
  *lock = std::move(fd);
  return 0;
}

}  // namespace torvane::settings
