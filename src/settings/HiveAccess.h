#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace torvane::settings {

// Who a hive's files may belong to and who may change the hive, decided by the folder that
// holds it. Only accounts that could replace a file in that folder anyway are trusted: root
// and the folder's owner, and for a user's own hive that user. The machine-wide hive may be
// changed only by its administrators, root and the owner of its folder (the installation's
// account), as on Windows only administrators may change HKEY_LOCAL_MACHINE.
class HiveAccess {
 public:
  HiveAccess() = default;
  // From the status of the folder.
  HiveAccess(const struct stat& folder, bool machineWide);

  bool Trusts(uid_t owner) const;
  bool MayChange() const;
  // Root and the folder's owner may remove a file in the folder that is in the way.
  bool MayClearDebris() const;

 private:
  uid_t self_ = 0;
  uid_t folderOwner_ = 0;
  bool machineWide_ = false;
};

}  // namespace torvane::settings
