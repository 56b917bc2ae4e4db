/*
 * Gives each instance its own path below HKEY_CURRENT_USER and deletes that tree on destruction.
 */
#include "support/OwnRegistryKey.h"

#include <windows.h>

#include <atomic>

#include "support/Win32Text.h"

namespace torvane::support {

OwnRegistryKey::OwnRegistryKey(const std::string& parent) {
  // Separates instances within one process; the process id separates processes.
  static std::atomic<unsigned> counter{0};
  path_ = "Software\\" + parent + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(counter++);
}

OwnRegistryKey::~OwnRegistryKey() {
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide(path_).c_str());
}

}  // namespace torvane::support
