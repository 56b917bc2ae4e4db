/*
 * Turns handles into a root and a path of key names, and gives out new handle numbers. Resolve
 * only joins paths and looks in no hive, so FileHive checks for or creates the key before it
 * passes the result to Add. The table has no lock of its own; FileHive calls it under its mutex.
 */
#include "settings/HandleTable.h"

#include <utility>

#include "settings/RegistryErrors.h"
#include "settings/RegistryNames.h"

namespace torvane::settings {

namespace {

constexpr RegistryHandle kFirstPredefined = 0x80000000u;

bool IsPredefinedRoot(RegistryHandle handle) {
  return handle == kHkeyCurrentUser || handle == kHkeyLocalMachine;
}

}  // namespace

std::optional<OpenKey> HandleTable::Find(RegistryHandle handle) const {
  if (IsPredefinedRoot(handle)) return OpenKey{handle, {}};
  const auto found = open_.find(handle);
  if (found == open_.end()) return std::nullopt;
  return found->second;
}

std::optional<OpenKey> HandleTable::Resolve(RegistryHandle parent, const std::string& subKey,
                                            long* error) const {
  auto key = Find(parent);
  if (!key) {
    *error = winerror::kInvalidHandle;
    return std::nullopt;
  }
  auto parts = SplitKeyPath(subKey);
  if (!parts) {
    *error = winerror::kBadPathname;
    return std::nullopt;
  }
  // Find returned a copy, so the longer path leaves the parent handle's own entry as it was.
  key->path.insert(key->path.end(), parts->begin(), parts->end());
  *error = kErrorSuccess;
  return key;
}

RegistryHandle HandleTable::Add(OpenKey key) {
  // Skips 0, the predefined range and numbers still open: after 0x7FFFFFFF the count starts again
  // at 1, and with 1 and 2 open the next handle is 3.
  while (next_ == 0 || next_ >= kFirstPredefined || open_.count(next_) != 0) {
    next_ = next_ >= kFirstPredefined ? 1 : next_ + 1;
  }
  const RegistryHandle handle = next_++;
  open_.emplace(handle, std::move(key));
  return handle;
}

long HandleTable::Close(RegistryHandle handle) {
  if (IsPredefinedRoot(handle)) return kErrorSuccess;
  return open_.erase(handle) == 1 ? kErrorSuccess : winerror::kInvalidHandle;
}

}  // namespace torvane::settings
