#pragma once

namespace torvane {

// The program's exit statuses, so that a scheduler can tell the outcome of a run.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitBackupFailed = 1;
// The program could not run as asked: a configuration fault, not a failed backup.
inline constexpr int kExitCannotRun = 2;

}  // namespace torvane
