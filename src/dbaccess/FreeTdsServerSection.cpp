#include "dbaccess/FreeTdsServerSection.h"

#include "common/Failure.h"
#include "dbaccess/ConnectionMessages.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#endif

namespace torvane::dbaccess {

namespace {

constexpr const char* kSectionName = "torvane-copia";

}  // namespace

const char* FreeTdsServerSection::Name() {
  return kSectionName;
}

#ifdef _WIN32

struct FreeTdsServerSection::Files {};

FreeTdsServerSection::FreeTdsServerSection(const std::string&, const std::string&,
                                           const std::string& driver) {
  throw Failure(kErrorInvalidSetting, kFreeTdsCheckUnavailableText, driver);
}

FreeTdsServerSection::~FreeTdsServerSection() = default;

#else

namespace {

constexpr const char* kConfigName = "freetds.conf";
constexpr const char* kCaCopyName = "ca.pem";
constexpr const char* kConfigVariable = "FREETDSCONF";
// FreeTDS reads its configuration in lines of at most 255 bytes.
constexpr std::size_t kMaxValueLength = 200;
// Far more than any chain of authorities; a larger file is a mistake.
constexpr off_t kMaxCaFileSize = 1 << 20;

std::mutex& ConfigVariableLock() {
  static std::mutex lock;
  return lock;
}

// FreeTDS's configuration lines end a value at ";" or "#" and fold runs of blanks.
bool Writable(std::string_view value) {
  if (value.empty() || value.size() > kMaxValueLength) return false;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == ';' || c == '#' || c == '[' || c == ']') return false;
  }
  return true;
}

[[noreturn]] void CannotPrepare(const std::string& what, const std::string& driver) {
  throw Failure(kErrorInvalidSetting, std::string(kCheckSetupText) + what + ".", driver);
}

// The account's own runtime folder is on a memory file system that nobody else can enter; /tmp
// keeps others from renaming what they do not own.
std::string ParentFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime != nullptr && runtime[0] == '/' && ::lstat(runtime, &info) == 0 &&
      S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
    return runtime;
  }
  return "/tmp";
}

std::string ReadCaFile(const std::string& path, const std::string& driver) {
  const auto refuse = [&] {
    throw Failure(kErrorInvalidSetting, std::string(kCaFileUnreadableText) + path + ".", driver);
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) refuse();
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxCaFileSize) {
    refuse();
  }
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) refuse();
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > static_cast<std::size_t>(kMaxCaFileSize)) refuse();
  }
  return content;
}

void WriteNewFile(int folder, const char* name, const std::string& content,
                  const std::string& driver) {
  const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) CannotPrepare(std::strerror(errno), driver);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      CannotPrepare(std::strerror(error), driver);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) CannotPrepare(std::strerror(errno), driver);
}

}  // namespace

struct FreeTdsServerSection::Files {
  std::unique_lock<std::mutex> lock{ConfigVariableLock()};
  bool variableSet = false;
  std::optional<std::string> previousConfig;
  std::string folder;
  int folderFd = -1;

  ~Files() {
    if (folderFd >= 0) {
      ::unlinkat(folderFd, kConfigName, 0);
      ::unlinkat(folderFd, kCaCopyName, 0);
      ::close(folderFd);
      ::rmdir(folder.c_str());
    }
    if (!variableSet) return;
    // Left empty rather than removed when it was unset (FreeTDS then reads its other files as
    // before): only adding a variable can move the environment that another thread may be
    // reading, and so it happens once per process at most.
    ::setenv(kConfigVariable, previousConfig ? previousConfig->c_str() : "", 1);
  }
};

FreeTdsServerSection::FreeTdsServerSection(const std::string& server, const std::string& caFile,
                                           const std::string& driver) {
  const std::size_t separator = server.find_first_of(",\\");
  const std::string host = server.substr(0, separator);
  const std::string rest = separator == std::string::npos ? "" : server.substr(separator + 1);
  if (!Writable(host) || !Writable(rest)) {
    throw Failure(kErrorInvalidSetting, std::string(kServerNotCheckableText) + server, driver);
  }
  const std::string ca = caFile.empty() ? std::string() : ReadCaFile(caFile, driver);

  auto files = std::make_unique<Files>();
  std::string folder = ParentFolder() + "/torvane-copia-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) CannotPrepare(std::strerror(errno), driver);
  files->folder = folder;
  files->folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (files->folderFd < 0) {
    const int error = errno;
    ::rmdir(folder.c_str());
    CannotPrepare(std::strerror(error), driver);
  }

  if (!ca.empty()) WriteNewFile(files->folderFd, kCaCopyName, ca, driver);
  std::string config = std::string("[") + kSectionName + "]\n";
  config += "host = " + host + "\n";
  config += (server[separator] == '\\' ? "instance = " : "port = ") + rest + "\n";
  config += "encryption = require\n";
  config += "ca file = " + (ca.empty() ? std::string("system") : folder + "/" + kCaCopyName) + "\n";
  config += "check certificate hostname = yes\n";
  WriteNewFile(files->folderFd, kConfigName, config, driver);

  if (const char* previous = std::getenv(kConfigVariable)) files->previousConfig = previous;
  const std::string configPath = folder + "/" + kConfigName;
  files->variableSet = true;
  ::setenv(kConfigVariable, configPath.c_str(), 1);
  files_ = std::move(files);
}

FreeTdsServerSection::~FreeTdsServerSection() = default;

#endif

}  // namespace torvane::dbaccess
