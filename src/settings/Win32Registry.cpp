#include "settings/Win32Registry.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "settings/WindowsHeader.h"

namespace torvane::settings {

namespace {

constexpr long kErrorInvalidHandle = ERROR_INVALID_HANDLE;
constexpr long kErrorInvalidParameter = ERROR_INVALID_PARAMETER;
constexpr long kErrorMoreData = ERROR_MORE_DATA;
constexpr long kErrorNotEnoughMemory = ERROR_NOT_ENOUGH_MEMORY;

// The predefined roots are fixed values, not handles the table hands out.
HKEY PredefinedRoot(RegistryHandle key) {
  switch (key) {
    case kHkeyCurrentUser:
      return HKEY_CURRENT_USER;
    case kHkeyLocalMachine:
      return HKEY_LOCAL_MACHINE;
    default:
      return nullptr;
  }
}

// The machine-wide values are read and written in the 32-bit view of the registry: on 64-bit
// Windows that is where 32-bit programs, the application's own among them, keep theirs under
// HKEY_LOCAL_MACHINE\Software. HKEY_CURRENT_USER\Software is one view for both kinds of
// program, so the flag changes nothing there. The rights are those that RegOpenKeyA and
// RegCreateKeyA ask for.
constexpr REGSAM kAccess = MAXIMUM_ALLOWED | KEY_WOW64_32KEY;

bool IsText(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// Converts between two code pages through UTF-16, byte for byte including any NULs, so that
// string data keeps its terminator and whatever follows it. Characters that the target page
// lacks become its default character.
std::string Recode(const char* text, std::size_t size, UINT from, UINT to) {
  if (size == 0) return {};
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  const int length = static_cast<int>(size);
  const int wideLength = MultiByteToWideChar(from, 0, text, length, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(from, 0, text, length, wide.data(), wideLength);
  const int outLength =
      WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (outLength <= 0) return {};
  std::string out(static_cast<std::size_t>(outLength), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wideLength, out.data(), outLength, nullptr, nullptr);
  return out;
}

std::string ToAnsi(const std::string& utf8) {
  return Recode(utf8.data(), utf8.size(), CP_UTF8, CP_ACP);
}

std::string FromAnsi(const std::vector<BYTE>& ansi) {
  return Recode(reinterpret_cast<const char*>(ansi.data()), ansi.size(), CP_ACP, CP_UTF8);
}

// Reads the whole stored value. A value that grows between the size query and the read is
// read again at its new size.
LONG ReadRaw(HKEY key, const std::string& ansiName, DWORD& type, std::vector<BYTE>& data) {
  for (;;) {
    DWORD size = 0;
    LONG status = ::RegQueryValueExA(key, ansiName.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    data.assign(size, 0);
    status = ::RegQueryValueExA(key, ansiName.c_str(), nullptr, &type,
                                size == 0 ? nullptr : data.data(), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status == ERROR_SUCCESS) data.resize(size);
    return status;
  }
}

}  // namespace

Win32Registry::~Win32Registry() {
  for (const auto& [number, key] : open_) ::RegCloseKey(key);
}

HKEY Win32Registry::Find(RegistryHandle key) const {
  if (const HKEY root = PredefinedRoot(key)) return root;
  const auto found = open_.find(key);
  return found == open_.end() ? nullptr : found->second;
}

// The system returns the parent itself for an empty subkey; the caller then gets the
// parent's number, as it would get the same HKEY from the system.
RegistryHandle Win32Registry::Adopt(HKEY parent, RegistryHandle parentNumber, HKEY opened) {
  if (opened == parent) return parentNumber;
  while (next_ == 0 || PredefinedRoot(next_) != nullptr || open_.count(next_) != 0) {
    next_ = next_ >= 0x7FFFFFFFu ? 1 : next_ + 1;
  }
  const RegistryHandle number = next_++;
  open_.emplace(number, opened);
  return number;
}

long Win32Registry::RegOpenKey(RegistryHandle root, const std::string& subKey,
                               RegistryHandle* result) {
  const HKEY parent = Find(root);
  if (parent == nullptr) return kErrorInvalidHandle;
  if (result == nullptr) return kErrorInvalidParameter;
  // As RegOpenKeyA does, an empty subkey names the key itself.
  if (subKey.empty()) {
    *result = root;
    return kErrorSuccess;
  }
  HKEY opened = nullptr;
  const LONG status = ::RegOpenKeyExA(parent, ToAnsi(subKey).c_str(), 0, kAccess, &opened);
  if (status != ERROR_SUCCESS) return status;
  *result = Adopt(parent, root, opened);
  return kErrorSuccess;
}

long Win32Registry::RegCreateKey(RegistryHandle root, const std::string& subKey,
                                 RegistryHandle* result) {
  const HKEY parent = Find(root);
  if (parent == nullptr) return kErrorInvalidHandle;
  if (result == nullptr) return kErrorInvalidParameter;
  HKEY created = nullptr;
  const LONG status =
      ::RegCreateKeyExA(parent, ToAnsi(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kAccess, nullptr, &created, nullptr);
  if (status != ERROR_SUCCESS) return status;
  *result = Adopt(parent, root, created);
  return kErrorSuccess;
}

// Sizes are those of the value as this side sees it: string data in UTF-8, so that a caller
// can size its buffer from the first query and read the text whole with the second.
long Win32Registry::RegQueryValueEx(RegistryHandle key, const std::string& valueName,
                                    std::uint32_t* type, std::uint8_t* data,
                                    std::uint32_t* dataSize) {
  const HKEY handle = Find(key);
  if (handle == nullptr) return kErrorInvalidHandle;
  if (data != nullptr && dataSize == nullptr) return kErrorInvalidParameter;

  DWORD storedType = REG_NONE;
  std::vector<BYTE> stored;
  const LONG status = ReadRaw(handle, ToAnsi(valueName), storedType, stored);
  if (status != ERROR_SUCCESS) return status;

  std::string converted;
  const std::uint8_t* bytes = stored.data();
  std::size_t size = stored.size();
  if (IsText(storedType)) {
    converted = FromAnsi(stored);
    bytes = reinterpret_cast<const std::uint8_t*>(converted.data());
    size = converted.size();
  }
  if (size > std::numeric_limits<std::uint32_t>::max()) return kErrorNotEnoughMemory;

  if (type != nullptr) *type = storedType;
  if (dataSize == nullptr) return kErrorSuccess;
  const std::uint32_t available = *dataSize;
  *dataSize = static_cast<std::uint32_t>(size);
  if (data == nullptr) return kErrorSuccess;
  if (available < size) return kErrorMoreData;
  std::copy(bytes, bytes + size, data);
  return kErrorSuccess;
}

long Win32Registry::RegSetValueEx(RegistryHandle key, const std::string& valueName,
                                  std::uint32_t type, const std::uint8_t* data,
                                  std::uint32_t dataSize) {
  const HKEY handle = Find(key);
  if (handle == nullptr) return kErrorInvalidHandle;
  if (data == nullptr && dataSize != 0) return kErrorInvalidParameter;

  std::string converted;
  const BYTE* bytes = data;
  std::size_t size = dataSize;
  if (IsText(type) && dataSize != 0) {
    converted = ToAnsi(std::string(reinterpret_cast<const char*>(data), dataSize));
    bytes = reinterpret_cast<const BYTE*>(converted.data());
    size = converted.size();
  }
  return ::RegSetValueExA(handle, ToAnsi(valueName).c_str(), 0, type, bytes,
                          static_cast<DWORD>(size));
}

long Win32Registry::RegCloseKey(RegistryHandle key) {
  if (const HKEY root = PredefinedRoot(key)) return ::RegCloseKey(root);
  const auto found = open_.find(key);
  if (found == open_.end()) return kErrorInvalidHandle;
  const LONG status = ::RegCloseKey(found->second);
  open_.erase(found);
  return status;
}

}  // namespace torvane::settings
