/*
 * Compares user ids with root and with the owner of the hive's folder; the caller's effective id
 * is read once, at construction, and used for every later answer.
 */
#include "settings/HiveAccess.h"

#include <unistd.h>

namespace torvane::settings {

HiveAccess::HiveAccess(const struct stat& folder, bool machineWide)
    : self_(::geteuid()), folderOwner_(folder.st_uid), machineWide_(machineWide) {}

bool HiveAccess::Trusts(uid_t owner) const {
  return owner == 0 || owner == folderOwner_ || (!machineWide_ && owner == self_);
}

bool HiveAccess::MayChange() const {
  return !machineWide_ || MayClearDebris();
}

bool HiveAccess::MayClearDebris() const {
  return self_ == 0 || self_ == folderOwner_;
}

}  // namespace torvane::settings
