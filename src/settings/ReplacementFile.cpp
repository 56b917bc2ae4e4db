#include "settings/ReplacementFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace torvane::settings {

namespace {

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;

std::string RandomPart() {
  unsigned char bytes[ReplacementFile::kRandomPart];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t count = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    got += static_cast<std::size_t>(count);
  }
  std::string part;
  for (const unsigned char byte : bytes) part += kNameCharacters[byte % kNameCharacters.size()];
  return part;
}

}  // namespace

std::string ReplacementFile::TemporaryPrefix(std::string_view name) {
  return "." + std::string(name) + ".";
}

ReplacementFile::ReplacementFile(int folder, std::string_view name) : folder_(folder), name_(name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = TemporaryPrefix(name) + RandomPart();
    file_ = Descriptor(::openat(folder_, temporary.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file_) {
      temporary_ = std::move(temporary);
      return;
    }
    if (errno != EEXIST) break;
  }
  error_ = errno;
}

ReplacementFile::~ReplacementFile() {
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
}

int ReplacementFile::Write(std::string_view data) {
  return WriteAll(file_.get(), data);
}

int ReplacementFile::Commit(bool replace) {
  if (error_ != 0) return error_;
  int error = ::fsync(file_.get()) == 0 ? 0 : errno;
  if (const int closed = file_.Close(); error == 0) error = closed;
  if (error != 0) return error;
  if (replace) {
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) return errno;
  } else {
    // A second name that fails when the name is taken, then the temporary one goes.
    if (::linkat(folder_, temporary_.c_str(), folder_, name_.c_str(), 0) != 0) return errno;
    ::unlinkat(folder_, temporary_.c_str(), 0);
  }
  temporary_.clear();
  ::fsync(folder_);
  return 0;
}

}  // namespace torvane::settings
