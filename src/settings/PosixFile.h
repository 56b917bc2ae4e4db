#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane::settings {

// A file descriptor with one owner, closed on every way out.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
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
  int fd_ = -1;
};

// The names in a folder, read through a handle of the listing's own that is closed on every
// way out. Lists nothing when the folder cannot be listed.
class FolderListing {
 public:
  explicit FolderListing(int folder);
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing();

  // The next name, or nullptr after the last.
  const char* Next();

 private:
  DIR* listing_ = nullptr;
};

// Reads the whole file, or fails with EFBIG when it holds more than `limit` bytes; nothing
// past the limit is read.
int ReadAtMost(int fd, std::size_t limit, std::string& out);

// Writes all of `data`; a file size limit makes it fail with EFBIG rather than end the
// program.
int WriteAll(int fd, std::string_view data);

// 0 and the file's status, or errno.
int Status(int fd, struct stat* info);

}  // namespace torvane::settings
