/*
 * Converts in two passes, the first only measuring. The length is passed explicitly, so no
 * terminator is counted; empty input gives an empty result.
 */
#include "support/Win32Text.h"

#include <windows.h>

namespace torvane::support {

std::wstring Wide(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

}  // namespace torvane::support
