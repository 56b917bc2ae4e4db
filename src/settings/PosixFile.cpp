#include "settings/PosixFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace torvane::settings {

namespace {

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

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int Descriptor::Close() {
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

FolderListing::FolderListing(int folder) {
  // The listing reads through a descriptor of its own, which closedir closes.
  const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  listing_ = ::fdopendir(own);
  if (listing_ == nullptr) ::close(own);
}

FolderListing::~FolderListing() {
  if (listing_ != nullptr) ::closedir(listing_);
}

const char* FolderListing::Next() {
  if (listing_ == nullptr) return nullptr;
  const dirent* entry = ::readdir(listing_);
  return entry == nullptr ? nullptr : entry->d_name;
}

int ReadAtMost(int fd, std::size_t limit, std::string& out) {
  char buffer[65536];
  for (;;) {
    const std::size_t room = limit + 1 - out.size();
    const ssize_t count = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (count == 0) return 0;
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    out.append(buffer, static_cast<std::size_t>(count));
    if (out.size() > limit) return EFBIG;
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

int Status(int fd, struct stat* info) {
  return ::fstat(fd, info) == 0 ? 0 : errno;
}

}  // namespace torvane::settings
