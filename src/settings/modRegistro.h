#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/RuntimeFailures.h"
#include "settings/NumberLocale.h"
#include "settings/RegistryApi.h"

namespace torvane::settings {

// What LeerValor returns: text, or a signed 32-bit integer for a REG_DWORD.
using RegistryValue = std::variant<std::string, std::int32_t>;

// The value as a field shows it: the text, or the number's plain decimal digits.
std::string ToText(const RegistryValue& value);

// The registry routines. They report failure only through their results, except the
// overflow failure (OverflowFailure).
class modRegistro {
 public:
  // The locale is copied: a caller may pass a temporary.
  modRegistro(RegistryApi& registry, const NumberLocale& locale);

  bool ExisteClave(RegistryHandle root, const std::string& path) const;
  RegistryValue LeerValor(RegistryHandle root, const std::string& path,
                          const std::string& name) const;
  void EscribirValor(RegistryHandle root, const std::string& path, const std::string& name,
                     const std::string& value) const;
  void CrearClave(RegistryHandle root, const std::string& path) const;

 private:
  RegistryApi& registry_;
  NumberLocale locale_;
};

}  // namespace torvane::settings
