#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane::startup {

// The entries of the provider list, in their order on the screen.
inline constexpr std::array<const char*, 2> kProviderEntries{
    "Microsoft Jet 4.0 OLE DB Provider", "Microsoft OLE DB Provider for SQL Server"};

// The position of the provider entry equal to the text; raises the Failure a drop-down list
// raises for a text that is no entry.
int ProviderEntryIndex(const std::string& description);

// What the dialog holds, with the values it starts with. A start-up made without a window
// leaves its result here, and the window that is shown afterwards takes it over as it stands.
struct DialogState {
  std::uint8_t numeroDeInstalacion = 0;
  std::string claveRegistro;
  bool ejecucionAutomatica = false;
  std::string instalacionCaption = "Torvane 2000";
  int providerIndex = -1;  // nothing selected
  bool servidorLabelEnabled = true;
  bool servidorEnabled = true;
  std::vector<std::string> serverItems;
  std::string serverText;
  std::string databaseText = "Torvane2k";
  std::string destinationText;
};

}  // namespace torvane::startup
