#pragma once

namespace torvane::settings::winerror {

// The Win32 result codes that the registry stand-ins return, so that a caller sees the same
// numbers on every platform.
inline constexpr long kFileNotFound = 2;
inline constexpr long kAccessDenied = 5;
inline constexpr long kInvalidHandle = 6;
inline constexpr long kLockViolation = 33;
inline constexpr long kInvalidParameter = 87;
inline constexpr long kDiskFull = 112;
inline constexpr long kBadPathname = 161;
inline constexpr long kFileTooLarge = 223;
inline constexpr long kMoreData = 234;
inline constexpr long kCantWrite = 1013;
inline constexpr long kKeyDeleted = 1018;

}  // namespace torvane::settings::winerror
