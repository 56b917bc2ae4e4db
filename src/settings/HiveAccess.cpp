/*
 * Judges file owners against a snapshot of the folder's owner and group and the effective user,
 * which OfFolder must fill before the other methods are asked.
 */
#include "settings/HiveAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace torvane::settings {

int HiveAccess::OfFolder(const std::string& folder, bool machineWide, HiveAccess* out) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  out->self_ = ::geteuid();
  out->folderOwner_ = info.st_uid;
  out->folderGroup_ = info.st_gid;
  out->machineWide_ = machineWide;
  return 0;
}

bool HiveAccess::Trusts(uid_t owner) const {
  return owner == 0 || owner == folderOwner_ || (!machineWide_ && owner == self_);
}

bool HiveAccess::MayChange() const {
  return !machineWide_ || MayClearDebris();
}

bool HiveAccess::MayClearDebris() const {
  return self_ == 0 || self_ == folderOwner_;
}

int HiveAccess::Adopt(int fd) const {
  // Only root makes files that would belong to the wrong account here; for others this succeeds
  // and changes nothing.
  if (self_ != 0) return 0;
  return ::fchown(fd, folderOwner_, folderGroup_) == 0 ? 0 : errno;
}

}  // namespace torvane::settings
