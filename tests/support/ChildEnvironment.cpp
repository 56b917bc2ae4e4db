#include "support/ChildEnvironment.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "dbaccess/Logins.h"

extern char** environ;

namespace torvane::support {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCredentialsVariable = "TORVANE_CREDENTIALS";

// A credentials file of this test process that holds only a comment, so that the variables a
// test sets keep their meaning; removed when the process that made it ends.
class CommentOnlyCredentials {
 public:
  CommentOnlyCredentials() : owner_(::getpid()) {
    std::string pattern = (fs::temp_directory_path() / "torvane-credentials-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    path_ = (folder_ / "credenciales.ini").string();
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("open " + path_);
    constexpr char kComment[] = "; the test's own: no logins\n";
    const bool written = ::write(fd, kComment, sizeof kComment - 1) == sizeof kComment - 1;
    ::close(fd);
    if (!written) throw std::runtime_error("write " + path_);
  }
  ~CommentOnlyCredentials() {
    std::error_code ignored;
    if (::getpid() == owner_) fs::remove_all(folder_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  pid_t owner_;
  fs::path folder_;
  std::string path_;
};

// A test that gives the program its own HOME or XDG_CONFIG_HOME with a credentials file in it
// tests the default files on purpose; the program then never reaches the machine's file.
bool GivesItsOwnUserFile(const std::map<std::string, std::string>& extra) {
  if (extra.count("HOME") == 0 && extra.count("XDG_CONFIG_HOME") == 0) return false;
  const dbaccess::Environment environment = [&](const std::string& name) {
    const auto found = extra.find(name);
    return found == extra.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  const std::string perUser = dbaccess::DefaultCredentialsLocations(environment).perUser;
  std::error_code ignored;
  return !perUser.empty() && fs::exists(fs::symlink_status(perUser, ignored));
}

}  // namespace

const std::string& CommentOnlyCredentialsFile() {
  static const CommentOnlyCredentials file;
  return file.path();
}

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra,
                                          const std::function<bool(const std::string&)>& kept) {
  std::map<std::string, std::string> own = extra;
  if (own.count(kCredentialsVariable) == 0 && !GivesItsOwnUserFile(extra)) {
    own[kCredentialsVariable] = CommentOnlyCredentialsFile();
  }
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (kept(name) && own.count(name) == 0) entries.push_back(text);
  }
  for (const auto& [name, value] : own) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> ExecPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace torvane::support
