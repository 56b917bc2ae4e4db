#pragma once

namespace torvane::dbaccess {

// The values of ADO's enumerations that the system passes or tests, under ADO's own names
// without the "ad" prefix.

// ConnectModeEnum: adModeRead.
inline constexpr int kModeRead = 1;
// ExecuteOptionEnum: adOptionUnspecified.
inline constexpr int kOptionUnspecified = -1;
// ObjectStateEnum: adStateClosed, adStateOpen.
inline constexpr int kStateClosed = 0;
inline constexpr int kStateOpen = 1;

}  // namespace torvane::dbaccess
