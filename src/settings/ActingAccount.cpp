#include "settings/ActingAccount.h"

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace torvane::settings {

namespace {

// The C library's setgroups changes every thread of the process; the system call itself
// changes only the calling one, as setfsuid and setfsgid do.
bool SetThreadGroups(const std::vector<gid_t>& groups) {
  return ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
}

// setfsuid and setfsgid report no error; asking with an invalid number gives the current one.
uid_t CurrentFileUser() {
  return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

gid_t CurrentFileGroup() {
  return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)));
}

}  // namespace

ActingAccount::ActingAccount(uid_t treeOwner, gid_t treeGroup) : uid_(::geteuid()) {
  if (uid_ != 0 || treeOwner == 0) return;
  const int count = ::getgroups(0, nullptr);
  groups_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count < 0 || ::getgroups(count, groups_.data()) != count) {
    failed_ = true;
    return;
  }
  switched_ = true;
  const bool grouped = SetThreadGroups({treeGroup});
  ::setfsgid(treeGroup);
  ::setfsuid(treeOwner);
  if (!grouped || CurrentFileGroup() != treeGroup || CurrentFileUser() != treeOwner) {
    Restore();
    failed_ = true;
    return;
  }
  uid_ = treeOwner;
}

ActingAccount::~ActingAccount() {
  Restore();
}

void ActingAccount::Restore() {
  if (!switched_) return;
  switched_ = false;
  ::setfsuid(::geteuid());
  ::setfsgid(::getegid());
  SetThreadGroups(groups_);
}

}  // namespace torvane::settings
