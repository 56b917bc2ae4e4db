#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "settings/HiveAccess.h"
#include "settings/PosixFile.h"

namespace torvane::settings {

// How long a write waits for another writer's lock before it gives up and fails, its hive
// untouched: long enough for any real write, short enough that a run under a scheduler ends.
inline constexpr std::chrono::seconds kHiveLockWait{10};

// Whether a write of this run has already waited that long in vain, shared by the run's hives:
// a lock that another process keeps makes the run wait once, not once for every value it
// stores; after that, its writes take a lock only when it is free.
struct LockWaits {
  bool gaveUp = false;
};

// The exclusive lock on `<hive>.lock` in the hive's folder that every writer of a hive holds
// while it writes. A lock file is never followed through a link and never has its mode changed
// unless this program made it. One that cannot serve (a link, a file of another kind, one
// that cannot be opened or belongs to an untrusted account) is only left-over debris, since
// the lock is in the file's lock, not its contents: root and the folder's owner replace it.
// Waits at most kHiveLockWait, and not at all once a wait of the run gave up. 0 with the lock
// held by `*lock`, or errno (ETIMEDOUT when the wait ran out).
int LockHive(int folder, const std::string& hiveName, const HiveAccess& access, mode_t mode,
             LockWaits& waits, Descriptor* lock);

}  // namespace torvane::settings
