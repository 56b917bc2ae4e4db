/*
 * Asks the system for the program's path and cuts the name out of it, afresh on each call.
 */
#include "common/ApplicationName.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace torvane {

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // Cuts the unused zeros; a length of 0 leaves an empty path.
  buffer.resize(length);
  return std::filesystem::path(buffer);
#else
  std::error_code error;
  // With an error_code a failed read returns an empty path instead of throwing.
  return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

std::string ApplicationName() {
  const auto stem = ExecutablePath().stem();
#ifdef _WIN32
  const auto text = stem.u8string();
  return std::string(text.begin(), text.end());
#else
  return stem.string();
#endif
}

}  // namespace torvane
