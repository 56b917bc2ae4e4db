#include "dbaccess/CredentialsFile.h"

#include <cerrno>
#include <fstream>
#include <string_view>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/Failure.h"
#include "common/Text.h"
#include "common/Wipe.h"
#include "dbaccess/LoginMessages.h"

namespace torvane::dbaccess {

namespace {

// A few lines of logins and settings; a larger file is a mistake, and would only cost time
// and memory to read.
constexpr std::size_t kMaxFileSize = 64 * 1024;

[[noreturn]] void TooLarge(const std::string& path) {
  throw Failure(kCredentialsTooLarge, std::string(kCredentialsTooLargeText) + path + ".",
                kCredentialsSource);
}

[[noreturn]] void BadLine(int number) {
  throw Failure(kCredentialsMalformed,
                std::string(kCredentialsLineText) + std::to_string(number) + ".",
                kCredentialsSource);
}

[[noreturn]] void Unreadable(const std::string& path, int error) {
  // ReadIfPresent in Logins.cpp takes kCredentialsNotFound as "no such file" and moves on to the
  // next place. ENOENT alone gets that number here; EACCES, for instance, becomes
  // kCredentialsRefused and stops the load.
  throw Failure(error == ENOENT ? kCredentialsNotFound : kCredentialsRefused,
                std::string(kCredentialsUnreadableText) + path + ".", kCredentialsSource);
}

}  // namespace

Logins ParseCredentials(const std::string& text, Logins defaults, const LoginOrigin& fileOrigin) {
  Logins logins = std::move(defaults);
  Login* section = nullptr;
  bool connection = false;
  bool backup = false;
  // The lines are read in place: the text holds passwords, and no copy of it is made.
  std::string_view rest = text;
  int number = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = TrimBlanks(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++number;
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line = TrimBlanks(line.substr(3));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') BadLine(number);
      const std::string name = AsciiLower(TrimBlanks(line.substr(1, line.size() - 2)));
      connection = name == "connection";
      backup = name == "backup";
      section = nullptr;
      if (name == "primary") {
        section = &logins.primary;
      } else if (name == "fallback") {
        section = &logins.fallback;
      } else if (!connection && !backup) {
        BadLine(number);
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if ((section == nullptr && !connection && !backup) || equals == std::string_view::npos) {
      BadLine(number);
    }
    const std::string key = AsciiLower(TrimBlanks(line.substr(0, equals)));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    if (backup) {
      if (key != "verify") BadLine(number);
      logins.verifyBackup = std::string(value);
    } else if (connection) {
      if (key == "encrypt") {
        logins.encryption.encrypt = std::string(value);
      } else if (key == "trust_server_certificate") {
        logins.encryption.trustServerCertificate = std::string(value);
      } else if (key == "ca_file") {
        logins.encryption.caFile = std::string(value);
      } else {
        BadLine(number);
      }
    } else if (key == "user") {
      section->user = value;
      section->origin = fileOrigin;
    } else if (key == "password") {
      Wipe(section->password);
      section->password = value;
      section->origin = fileOrigin;
    } else {
      BadLine(number);
    }
  }
  return logins;
}

#ifdef _WIN32
std::string ReadCredentialsFile(const std::string& path, CredentialsAccess) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Unreadable(path, ENOENT);
  std::string content(kMaxFileSize + 1, '\0');
  file.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(file.gcount()));
  if (content.size() > kMaxFileSize) {
    Wipe(content);
    TooLarge(path);
  }
  return content;
}
#else
std::string ReadCredentialsFile(const std::string& path, CredentialsAccess access) {
  // The file is checked on the descriptor that is read, so it cannot be swapped in between;
  // a link is not followed and a FIFO or a device cannot hold the open up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ELOOP) {
    throw Failure(kCredentialsRefused, std::string(kCredentialsNotRegularText) + path + ".",
                  kCredentialsSource);
  }
  if (fd < 0) Unreadable(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) Unreadable(path, errno);
  if (!S_ISREG(info.st_mode)) {
    throw Failure(kCredentialsRefused, std::string(kCredentialsNotRegularText) + path + ".",
                  kCredentialsSource);
  }
  // Logins that another account wrote are not this account's to send.
  if (access == CredentialsAccess::OwnerOnly && info.st_uid != ::geteuid() && info.st_uid != 0) {
    throw Failure(kCredentialsRefused, std::string(kCredentialsForeignText) + path + ".",
                  kCredentialsSource);
  }
  if (access == CredentialsAccess::OwnerOnly && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    throw Failure(kCredentialsRefused, std::string(kCredentialsExposedText) + path + ".",
                  kCredentialsSource);
  }
  if (access == CredentialsAccess::RootAndGroup &&
      (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IRWXO)) != 0)) {
    throw Failure(kCredentialsRefused, std::string(kCredentialsMachineExposedText) + path + ".",
                  kCredentialsSource);
  }
  if (info.st_size > static_cast<off_t>(kMaxFileSize)) TooLarge(path);
  // Read straight into a buffer that never grows, so that no block the text leaves behind
  // holds a password; one byte more than the limit shows a file that grew meanwhile.
  std::string content(kMaxFileSize + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    const ssize_t got = ::read(fd, content.data() + length, content.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      Wipe(content);
      Unreadable(path, error);
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
    if (length == content.size()) {
      Wipe(content);
      TooLarge(path);
    }
  }
  content.resize(length);
  return content;
}
#endif

}  // namespace torvane::dbaccess
