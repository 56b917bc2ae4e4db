#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane::settings {

// A file descriptor with one owner, closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now, so that a failure to close (a delayed write error) is seen: 0 or the errno.
  int Close();

 private:
  int fd_;
};

// Opens an existing file for reading (or, with `write`, for reading and writing) without
// following a link in its last component and without blocking on a FIFO or a device: errno
// on failure. What kind of file it is remains for the caller to check.
int OpenExisting(const std::string& path, bool write, Descriptor* out);

// Reads the whole file, or fails with EFBIG when it holds more than `limit` bytes; nothing
// past the limit is read.
int ReadAtMost(int fd, std::size_t limit, std::string& out);

// Writes all of `data`; a file size limit makes it fail with EFBIG rather than end the
// program.
int WriteAll(int fd, std::string_view data);

// 0 and the file's status, or errno.
int Status(int fd, struct stat* info);

}  // namespace torvane::settings
