#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "form/DialogTexts.h"

namespace torvane::form {

// The entries of the provider list, in their order on the screen.
inline constexpr std::array<const char*, 2> kProviderEntries{kJetProvider, kSqlServerProvider};

// "Invalid property value", the error a drop-down list raises for a text that is no item.
inline constexpr std::int32_t kInvalidPropertyValue = 380;

// The position of the provider entry equal to the text; raises the Failure a drop-down list
// raises for a text that is no entry.
inline int ProviderEntryIndex(const std::string& description) {
  for (std::size_t i = 0; i < kProviderEntries.size(); ++i) {
    if (description == kProviderEntries[i]) return static_cast<int>(i);
  }
  throw Failure(kInvalidPropertyValue, kInvalidPropertyValueText, "frmConexionBaseDeDatos");
}

// What the dialog holds, with the values it starts with; free of any window. A start-up made
// without a window leaves its result here, and a window shown afterwards takes it over.
struct DialogState {
  std::uint8_t numeroDeInstalacion = 0;
  std::string claveRegistro;
  bool ejecucionAutomatica = false;
  std::string instalacionCaption = kInstallationHeading;
  int providerIndex = -1;  // nothing selected
  bool servidorLabelEnabled = true;
  bool servidorEnabled = true;
  std::vector<std::string> serverItems;
  std::string serverText;
  std::string databaseText = kDefaultDatabase;
  std::string destinationText;

  friend bool operator==(const DialogState&, const DialogState&) = default;
};

}  // namespace torvane::form
