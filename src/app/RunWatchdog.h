#pragma once

#include <chrono>

#include "common/Watchdog.h"

namespace torvane::app {

// The whole of an unattended run may take its two login attempts and the backup statement,
// each to its limit and the margin past it, and a minute for the rest (the settings' lock
// waits, the server list's wait), and no more: a scheduled run that still runs then is hung,
// and tonight's run must not pile on it.
std::chrono::seconds UnattendedRunLimit();

// The failure written to standard error (and so to the journal under systemd) in the report
// format of any failed run, for a hang that ends the program.
HangReport StandardErrorHangReport();

// A failure for a whole unattended run that outlived UnattendedRunLimit().
Failure UnattendedRunHang();

}  // namespace torvane::app
