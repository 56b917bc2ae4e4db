/*
 * Answers registry calls out of two hive files. A call turns its handle, or its root and subkey,
 * into a root and a path through handles_, picks the hive by that root, then reads it with
 * HiveFile::Load or changes it with HiveFile::Update. Each public call holds mutex_ from start to
 * end, so the handle table, both hives and their shared lock waits serve one thread at a time.
 * Value calls take a predefined root or a handle from an earlier open or create, and look the key
 * up again each time, because a handle holds only its path.
 */
#include "settings/FileHive.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "common/Utf8.h"
#include "settings/RegistryErrors.h"
#include "settings/RegistryNames.h"

namespace torvane::settings {

namespace {

// The machine-wide hive is readable by every user and writable only by its administrators,
// like HKEY_LOCAL_MACHINE; a user's own hive is readable and writable only by that user.
constexpr mode_t kMachineFileMode = 0644;
constexpr mode_t kMachineFolderMode = 0755;
constexpr mode_t kUserFileMode = 0600;
constexpr mode_t kUserFolderMode = 0700;

}  // namespace

// Both hives keep a reference to waits_, which is declared before them and so outlives them.
FileHive::FileHive(const std::filesystem::path& machineHive, const std::filesystem::path& userHive,
                   const std::filesystem::path& home, const HiveNotice& notice)
    : machine_(SplitHivePath(machineHive, home), "HKEY_LOCAL_MACHINE", kMachineFileMode,
               kMachineFolderMode, true, waits_, notice),
      user_(SplitHivePath(userHive, home), "HKEY_CURRENT_USER", kUserFileMode, kUserFolderMode,
            false, waits_, notice) {}

// Any root but kHkeyLocalMachine lands in the user's hive, so callers pass only the root of a key
// that handles_ gave them.
HiveFile& FileHive::FileOf(RegistryHandle root) {
  return root == kHkeyLocalMachine ? machine_ : user_;
}

long FileHive::RegOpenKey(RegistryHandle root, const std::string& subKey, RegistryHandle* result) {
  const std::lock_guard guard(mutex_);
  if (result == nullptr) return winerror::kInvalidParameter;
  long error = kErrorSuccess;
  auto key = handles_.Resolve(root, TextFromAnsi(subKey), &error);
  if (!key) return error;
  // Opening never creates: a key that is absent, or whose hive could not be read and so loads
  // empty, is reported as not found.
  if (!FileOf(key->root).Load().HasKey(key->path)) return winerror::kFileNotFound;
  *result = handles_.Add(std::move(*key));
  return kErrorSuccess;
}

long FileHive::RegQueryValueEx(RegistryHandle key, const std::string& valueName,
                               std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) {
  const std::lock_guard guard(mutex_);
  const auto open = handles_.Find(key);
  if (!open) return winerror::kInvalidHandle;
  if (data != nullptr && dataSize == nullptr) return winerror::kInvalidParameter;
  const HiveDocument& document = FileOf(open->root).Load();
  // Another process may have replaced the hive since the handle was opened; a vanished key is told
  // apart from a missing value.
  if (!document.HasKey(open->path)) return winerror::kKeyDeleted;
  const HiveValue* value = document.FindValue(open->path, TextFromAnsi(valueName));
  if (value == nullptr) return winerror::kFileNotFound;
  // Checked before the cast, which would otherwise cut a larger size down to 32 bits.
  if (value->data.size() > std::numeric_limits<std::uint32_t>::max()) {
    return winerror::kInvalidParameter;
  }
  const auto size = static_cast<std::uint32_t>(value->data.size());
  if (type != nullptr) *type = value->type;
  if (dataSize == nullptr) return kErrorSuccess;
  // The same variable brings the buffer's room in and takes the value's size out, so the room is
  // saved first. For a 6-byte value, a null buffer gives size 6 and success; room for 4 gives size
  // 6 and kMoreData, with nothing copied.
  const std::uint32_t room = *dataSize;
  *dataSize = size;
  if (data == nullptr) return kErrorSuccess;
  if (room < size) return winerror::kMoreData;
  std::copy(value->data.begin(), value->data.end(), data);
  return kErrorSuccess;
}

long FileHive::RegCreateKey(RegistryHandle root, const std::string& subKey,
                            RegistryHandle* result) {
  const std::lock_guard guard(mutex_);
  if (result == nullptr) return winerror::kInvalidParameter;
  long error = kErrorSuccess;
  auto key = handles_.Resolve(root, TextFromAnsi(subKey), &error);
  if (!key) return error;
  // Keys are never deleted, so one that exists needs no write: opening it then succeeds for a
  // user who may only read the hive, as on Windows.
  const auto& path = key->path;
  HiveFile& file = FileOf(key->root);
  if (!file.Load().HasKey(path)) {
    // If another process created the key in the meantime, CreateKey returns false under the lock,
    // nothing is written and the call still succeeds.
    error = file.Update([&](HiveDocument& document) { return document.CreateKey(path); });
    if (error != kErrorSuccess) return error;
  }
  *result = handles_.Add(std::move(*key));
  return kErrorSuccess;
}

long FileHive::RegSetValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t dataSize) {
  const std::lock_guard guard(mutex_);
  const auto open = handles_.Find(key);
  if (!open) return winerror::kInvalidHandle;
  if (data == nullptr && dataSize != 0) return winerror::kInvalidParameter;
  const std::string name = TextFromAnsi(valueName);
  if (!IsStorableValueName(name)) return winerror::kInvalidParameter;
  // A null pointer gets here only with size 0, which makes an empty value.
  std::vector<std::uint8_t> bytes(data, data + dataSize);
  // A run stores the values it read at its start again; the file is locked and rewritten
  // (with its flushes to disk) only when the value's name, type or data would change.
  const auto unchanged = [&](const HiveDocument& document) {
    // FindValue ignores letter case, so the name is compared exactly as well: with "Path" stored,
    // setting "PATH" does not count as unchanged.
    const HiveValue* stored = document.FindValue(open->path, name);
    return stored != nullptr && stored->name == name && stored->type == type &&
           stored->data == bytes;
  };
  HiveFile& file = FileOf(open->root);
  if (unchanged(file.Load())) {
    // Replaceable() speaks of the file that the Load() just above looked at, so it must come after
    // it.
    return file.Replaceable() ? kErrorSuccess : winerror::kAccessDenied;
  }
  // The callback can only answer that nothing changed; this flag carries out the reason. Key and
  // value are checked again because the document under the lock may be newer than the one loaded
  // above. The bytes are moved last, after the comparison that needs them.
  bool keyMissing = false;
  const long error = file.Update([&](HiveDocument& document) {
    keyMissing = !document.HasKey(open->path);
    if (keyMissing || unchanged(document)) return false;
    document.SetValue(open->path, name, type, std::move(bytes));
    return true;
  });
  // Update's error comes first: the callback may not have run, and keyMissing would then be false
  // without meaning anything.
  if (error != kErrorSuccess) return error;
  return keyMissing ? winerror::kKeyDeleted : kErrorSuccess;
}

long FileHive::RegCloseKey(RegistryHandle key) {
  const std::lock_guard guard(mutex_);
  return handles_.Close(key);
}

}  // namespace torvane::settings
