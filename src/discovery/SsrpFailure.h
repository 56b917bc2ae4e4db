#pragma once

#include <cstdint>

namespace torvane::discovery {

// The source of every failure that server discovery raises itself (a bad setting, a socket
// error, a position outside the list). Discovery ends silently on any of them; the source
// tells them apart from a database's in a test or a debugger.
inline constexpr const char* kSsrpSource = "torvane-copia SSRP";
// The number of a discovery setting that cannot be read; no system call gave an error code.
inline constexpr std::int32_t kBadSsrpSettingNumber = -1;

}  // namespace torvane::discovery
