#pragma once

namespace torvane::support {

// True inside a network namespace whose only interface is loopback, as scripts/test runs the
// suite: there a test may take the well-known ports (1433, 1434) without meeting, or
// disturbing, a real SQL Server of this machine.
bool InLoopbackOnlyNetwork();

}  // namespace torvane::support
