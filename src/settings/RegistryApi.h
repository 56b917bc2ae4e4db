#pragma once

#include <cstdint>
#include <string>

namespace torvane::settings {

// A registry key handle: a 32-bit number that is 0 until an open or create succeeds.
using RegistryHandle = std::uint32_t;

// The predefined roots, with their Win32 values.
inline constexpr RegistryHandle kHkeyCurrentUser = 0x80000001u;
inline constexpr RegistryHandle kHkeyLocalMachine = 0x80000002u;

// Value types, with their Win32 numbers.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

// Result codes the routines look at: 0 is success, anything else a refusal.
inline constexpr long kErrorSuccess = 0;

// The five registry operations that the settings routines rely on, with the contract of
// the Win32 ANSI functions of the same names. Texts are UTF-8.
class RegistryApi {
 public:
  virtual ~RegistryApi() = default;

  // Opens an existing key; *result stays as it was (the callers preset 0) when it can't.
  virtual long RegOpenKey(RegistryHandle root, const std::string& subKey,
                          RegistryHandle* result) = 0;

  // With data == nullptr reports the type and the size in bytes; with a buffer of *dataSize
  // bytes fills it. *type and *dataSize are left alone when the value is missing.
  virtual long RegQueryValueEx(RegistryHandle key, const std::string& valueName,
                               std::uint32_t* type, std::uint8_t* data,
                               std::uint32_t* dataSize) = 0;

  // Creates the key with every missing key above it, or opens it when it exists.
  virtual long RegCreateKey(RegistryHandle root, const std::string& subKey,
                            RegistryHandle* result) = 0;

  // Replaces the value and its type.
  virtual long RegSetValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t dataSize) = 0;

  virtual long RegCloseKey(RegistryHandle key) = 0;
};

}  // namespace torvane::settings
