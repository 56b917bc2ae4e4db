#include "settings/TrustedFile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "settings/HiveText.h"

namespace torvane::settings {

namespace {

namespace fs = std::filesystem;

// As many links as a path may take, as the kernel allows.
constexpr int kMaxLinks = 40;
// How often a file that other writers keep replacing is looked at again before giving up.
constexpr int kLooksAtAReplacedFile = 16;

struct OpenFolder {
  int error = 0;
  Descriptor fd;
  struct stat info {};
};

OpenFolder FolderError(int error) {
  OpenFolder failed;
  failed.error = error;
  return failed;
}

TrustedFile Refusal(int error) {
  TrustedFile refused;
  refused.error = error;
  return refused;
}

OpenFolder OpenFolderAt(int at, const std::string& path, bool followLinks) {
  OpenFolder folder;
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  folder.fd = Descriptor(::openat(at, path.c_str(), flags));
  if (!folder.fd) return FolderError(errno);
  if (const int error = Status(folder.fd.get(), &folder.info)) return FolderError(error);
  return folder;
}

// The link's own owner chose where it leads: to a file of that owner's, or anywhere when the
// link is the program's own.
bool MayFollow(uid_t linkOwner, uid_t targetOwner) {
  return linkOwner == ::geteuid() || linkOwner == targetOwner;
}

// The text of the link that `link` (opened on the link itself) is.
int ReadLink(int link, std::string& target) {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(link, "", buffer.data(), buffer.size());
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) == buffer.size()) return ENAMETOOLONG;
  buffer.resize(static_cast<std::size_t>(length));
  target = std::move(buffer);
  return 0;
}

// The folder `name` in `parent`, made when it is missing and the hive is to be written.
OpenFolder EnterFolder(const OpenFolder& parent, const std::string& name, bool machineWide,
                       HiveUse use, mode_t mode) {
  const HiveAccess access(parent.info, machineWide);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Opened on the name itself, so that what is checked is what is entered.
    const Descriptor entry(
        ::openat(parent.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      if (errno != ENOENT || use == HiveUse::Read) return FolderError(errno);
      if (::mkdirat(parent.fd.get(), name.c_str(), mode) != 0 && errno != EEXIST) {
        return FolderError(errno);
      }
      continue;
    }
    struct stat info {};
    if (const int error = Status(entry.get(), &info)) return FolderError(error);
    if (S_ISDIR(info.st_mode)) return OpenFolderAt(entry.get(), ".", false);
    if (!S_ISLNK(info.st_mode)) return FolderError(ENOTDIR);
    if (!access.Trusts(info.st_uid)) return FolderError(EACCES);
    std::string target;
    if (const int error = ReadLink(entry.get(), target)) return FolderError(error);
    OpenFolder folder = OpenFolderAt(parent.fd.get(), target, true);
    if (folder.error != 0) return FolderError(folder.error == ENOENT ? ELOOP : folder.error);
    if (!MayFollow(info.st_uid, folder.info.st_uid)) return FolderError(EACCES);
    return folder;
  }
  return FolderError(EAGAIN);
}

// Checks the file found at `found.name` (not a link) and opens it.
void OpenFound(TrustedFile& found, const std::vector<uid_t>& linkOwners, bool machineWide,
               HiveUse use, uid_t actingUser) {
  struct stat& info = found.info;
  for (int attempt = 0; attempt < kLooksAtAReplacedFile; ++attempt) {
    found.state = TrustedFile::State::Refused;
    found.error = EACCES;
    if (!S_ISREG(info.st_mode) || !found.access.Trusts(info.st_uid)) return;
    for (const uid_t owner : linkOwners) {
      if (!MayFollow(owner, info.st_uid)) return;
    }
    if (machineWide && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      found.state = TrustedFile::State::WritableByOthers;
      return;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kHiveSizeLimit) {
      found.state = TrustedFile::State::TooLarge;
      return;
    }
    if (use == HiveUse::Write && ((info.st_mode & S_IWUSR) == 0 || info.st_uid != actingUser)) {
      return;
    }
    const int access = use == HiveUse::Write ? O_RDWR : O_RDONLY;
    Descriptor file(::openat(found.folder.get(), found.name.c_str(),
                             access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file || Status(file.get(), &opened) != 0) {
      found.error = errno;
      return;
    }
    if (opened.st_dev == info.st_dev && opened.st_ino == info.st_ino) {
      found.file = std::move(file);
      info = opened;
      found.state = TrustedFile::State::Open;
      found.error = 0;
      return;
    }
    // Another writer gave the name a new file in between, as every write does: that one is
    // checked before it is opened.
    if (::fstatat(found.folder.get(), found.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      found.error = errno;
      return;
    }
  }
  found.error = EAGAIN;
}

}  // namespace

HivePath SplitHivePath(const fs::path& hive, const fs::path& home) {
  const fs::path normal = hive.lexically_normal();
  if (!home.empty() && home.is_absolute() && normal.is_absolute()) {
    const fs::path top = home.lexically_normal();
    const fs::path below = normal.lexically_relative(top);
    if (top != top.root_path() && !below.empty() && *below.begin() != ".." &&
        *below.begin() != ".") {
      return {top, below};
    }
  }
  const fs::path folder = normal.has_parent_path() ? normal.parent_path() : fs::path(".");
  return {folder, normal.filename()};
}

TrustedFile FindTrustedFile(int base, const fs::path& below, bool machineWide, HiveUse use,
                            mode_t folderMode, uid_t actingUser) {
  OpenFolder folder = OpenFolderAt(base, ".", false);
  if (folder.error != 0) return Refusal(folder.error);
  std::vector<std::string> parts;
  for (const fs::path& part : below) parts.push_back(part.string());
  if (parts.empty()) return Refusal(EINVAL);
  std::string name = parts.back();
  parts.pop_back();
  for (const std::string& part : parts) {
    OpenFolder next = EnterFolder(folder, part, machineWide, use, folderMode);
    if (next.error == ENOENT) {
      TrustedFile missing;
      missing.state = TrustedFile::State::Missing;
      return missing;
    }
    if (next.error != 0) return Refusal(next.error);
    folder = std::move(next);
  }

  std::vector<uid_t> linkOwners;
  for (int links = 0; links <= kMaxLinks; ++links) {
    const HiveAccess access(folder.info, machineWide);
    const Descriptor entry(
        ::openat(folder.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!entry || Status(entry.get(), &info) != 0) {
      if (errno != ENOENT) return Refusal(errno);
      if (links > 0) return Refusal(ELOOP);
      TrustedFile missing;
      missing.state = TrustedFile::State::Missing;
      missing.folder = std::move(folder.fd);
      missing.name = std::move(name);
      missing.access = access;
      return missing;
    }
    if (!S_ISLNK(info.st_mode)) {
      TrustedFile found;
      found.folder = std::move(folder.fd);
      found.name = std::move(name);
      found.access = access;
      found.info = info;
      OpenFound(found, linkOwners, machineWide, use, actingUser);
      return found;
    }
    if (!access.Trusts(info.st_uid)) return Refusal(EACCES);
    linkOwners.push_back(info.st_uid);
    std::string target;
    if (const int error = ReadLink(entry.get(), target)) return Refusal(error);
    const fs::path targetPath(target);
    name = targetPath.filename().string();
    if (name.empty() || name == "." || name == "..") return Refusal(EACCES);
    const fs::path parent = targetPath.parent_path();
    OpenFolder next = OpenFolderAt(folder.fd.get(), parent.empty() ? "." : parent.string(), true);
    if (next.error != 0) return Refusal(next.error == ENOENT ? ELOOP : next.error);
    folder = std::move(next);
  }
  return Refusal(ELOOP);
}

}  // namespace torvane::settings
