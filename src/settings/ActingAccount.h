#pragma once

#include <sys/types.h>

#include <vector>

namespace torvane::settings {

// The account whose rights this thread's file calls use while the object lives. Root that
// writes into another account's tree (a run with an operator's HOME, or a machine folder given
// to the installation's account) does it with that account's rights: what it makes is that
// account's, the lock file included, and it can reach through that tree nothing the account
// could not. Any other program acts as itself. Only the file rights change (the file-system
// user and group, and the groups), and only for the calling thread.
class ActingAccount {
 public:
  // As the owner and group of the tree's top folder.
  ActingAccount(uid_t treeOwner, gid_t treeGroup);
  ActingAccount(const ActingAccount&) = delete;
  ActingAccount& operator=(const ActingAccount&) = delete;
  ~ActingAccount();

  // The switch to the tree's owner could not be made; nothing may then be done in the tree.
  bool failed() const { return failed_; }
  // The account whose files are made and may be replaced.
  uid_t uid() const { return uid_; }

 private:
  void Restore();

  uid_t uid_;
  bool switched_ = false;
  bool failed_ = false;
  std::vector<gid_t> groups_;
};

}  // namespace torvane::settings
