#pragma once

namespace torvane {

// No core dump of this process, which holds passwords: the core size limit is set to zero
// (also the hard one, so the process cannot raise it again) and the process is marked not
// dumpable, which keeps a core-dump handler (systemd-coredump) and other users' debuggers out
// as well. POSIX systems only.
void ForbidCoreDumps() noexcept;

}  // namespace torvane
