/*
 * Keeps a registry in two in-memory documents, one for the machine root and one for the user root.
 * Calls in the style of the Windows API turn a handle into a root and a path through the handle
 * table, then work on the matching document and answer with error codes. The helpers for tests go
 * to the documents directly by root and path, so they need no handle and ignore the refusal
 * switches.
 */
#include "support/MemoryRegistry.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "settings/RegistryErrors.h"
#include "settings/RegistryNames.h"

namespace torvane::support {

using settings::HiveDocument;
using settings::RegistryHandle;
namespace winerror = settings::winerror;

MemoryRegistry::MemoryRegistry() : machine_("HKEY_LOCAL_MACHINE"), user_("HKEY_CURRENT_USER") {}

// Every root other than the machine one ends up in the user document.
HiveDocument& MemoryRegistry::DocumentOf(RegistryHandle root) {
  return root == settings::kHkeyLocalMachine ? machine_ : user_;
}

const HiveDocument& MemoryRegistry::DocumentOf(RegistryHandle root) const {
  return root == settings::kHkeyLocalMachine ? machine_ : user_;
}

// A test that plants a path the registry could not hold has a mistake in it.
std::vector<std::string> MemoryRegistry::PathOf(const std::string& path) const {
  auto parts = settings::SplitKeyPath(path);
  if (!parts) throw std::invalid_argument("not a registry key path: " + path);
  return *parts;
}

void MemoryRegistry::PutValue(RegistryHandle root, const std::string& path, const std::string& name,
                              std::uint32_t type, std::vector<std::uint8_t> data) {
  DocumentOf(root).SetValue(PathOf(path), name, type, std::move(data));
}

void MemoryRegistry::PutString(RegistryHandle root, const std::string& path,
                               const std::string& name, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  // REG_SZ data includes its terminator, so "SRV1" is stored as 5 bytes.
  data.push_back(0);
  PutValue(root, path, name, settings::kRegSz, std::move(data));
}

bool MemoryRegistry::HasKey(RegistryHandle root, const std::string& path) const {
  return DocumentOf(root).HasKey(PathOf(path));
}

std::optional<MemoryRegistry::Stored> MemoryRegistry::Value(RegistryHandle root,
                                                            const std::string& path,
                                                            const std::string& name) const {
  const auto* value = DocumentOf(root).FindValue(PathOf(path), name);
  if (value == nullptr) return std::nullopt;
  // A copy, so a later write does not change what the test already holds.
  return Stored{value->type, value->data};
}

long MemoryRegistry::RegOpenKey(RegistryHandle root, const std::string& subKey,
                                RegistryHandle* result) {
  if (result == nullptr) return winerror::kInvalidParameter;
  long error = settings::kErrorSuccess;
  // A root or subkey that does not resolve reports its own error, even while opens are refused.
  auto key = handles_.Resolve(root, subKey, &error);
  if (!key) return error;
  // Tested before the key is looked up, so a refused open of a missing key says access denied, not
  // file not found.
  if (refuseOpens_) return winerror::kAccessDenied;
  if (!DocumentOf(key->root).HasKey(key->path)) return winerror::kFileNotFound;
  *result = handles_.Add(std::move(*key));
  return settings::kErrorSuccess;
}

// Supports the usual two-step read: a call without a buffer yields the size, and a second one
// fetches the data. The type and the size are filled in even when the buffer turns out too small.
long MemoryRegistry::RegQueryValueEx(RegistryHandle key, const std::string& valueName,
                                     std::uint32_t* type, std::uint8_t* data,
                                     std::uint32_t* dataSize) {
  const auto open = handles_.Find(key);
  if (!open) return winerror::kInvalidHandle;
  // A buffer without a stated size cannot be filled within bounds.
  if (data != nullptr && dataSize == nullptr) return winerror::kInvalidParameter;
  const auto* value = DocumentOf(open->root).FindValue(open->path, valueName);
  if (value == nullptr) return winerror::kFileNotFound;
  const auto size = static_cast<std::uint32_t>(value->data.size());
  if (type != nullptr) *type = value->type;
  if (dataSize == nullptr) return settings::kErrorSuccess;
  // The caller's capacity has to be saved before the same variable receives the actual size. For 5
  // stored bytes and room for 4, the caller gets kMoreData and the size 5, and nothing is copied.
  const std::uint32_t room = *dataSize;
  *dataSize = size;
  if (data == nullptr) return settings::kErrorSuccess;
  if (room < size) return winerror::kMoreData;
  std::copy(value->data.begin(), value->data.end(), data);
  return settings::kErrorSuccess;
}

long MemoryRegistry::RegCreateKey(RegistryHandle root, const std::string& subKey,
                                  RegistryHandle* result) {
  if (result == nullptr) return winerror::kInvalidParameter;
  long error = settings::kErrorSuccess;
  auto key = handles_.Resolve(root, subKey, &error);
  if (!key) return error;
  // Returns before the document or the handle table is touched, so a refused create leaves no key
  // and no open handle.
  if (refuseCreates_) return winerror::kAccessDenied;
  DocumentOf(key->root).CreateKey(key->path);
  *result = handles_.Add(std::move(*key));
  return settings::kErrorSuccess;
}

long MemoryRegistry::RegSetValueEx(RegistryHandle key, const std::string& valueName,
                                   std::uint32_t type, const std::uint8_t* data,
                                   std::uint32_t dataSize) {
  const auto open = handles_.Find(key);
  if (!open) return winerror::kInvalidHandle;
  // Null data with size 0 is accepted and stores an empty value.
  if (data == nullptr && dataSize != 0) return winerror::kInvalidParameter;
  if (!settings::IsStorableValueName(valueName)) return winerror::kInvalidParameter;
  if (refuseWrites_) return winerror::kAccessDenied;
  DocumentOf(open->root)
      .SetValue(open->path, valueName, type, std::vector<std::uint8_t>(data, data + dataSize));
  // Reached only by accepted writes; values planted with PutValue are not counted.
  ++writes_;
  return settings::kErrorSuccess;
}

long MemoryRegistry::RegCloseKey(RegistryHandle key) {
  return handles_.Close(key);
}

}  // namespace torvane::support
