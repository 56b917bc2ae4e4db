#pragma once

#include <string>

namespace torvane::settings::layout {

// Where the program keeps what it remembers, read at start-up and written by the backup run:
// the connection values of the last successful run per installation, machine-wide, under
// the base key (with "_" and the installation number appended for an installation other
// than 0), and the destination folder per user.
inline constexpr const char* kBaseKey = "Software\\Torvane2000";
inline constexpr const char* kConnectionKey = "ConexionDatos";
inline constexpr const char* kProviderValue = "ADOProvider";
inline constexpr const char* kServerValue = "ADOServer";
inline constexpr const char* kDatabaseValue = "ADODataSource";

inline constexpr const char* kDestinationSection = "Configuracion";
inline constexpr const char* kDestinationKey = "Destino";

inline std::string ConnectionKeyPath(const std::string& baseKey) {
  return baseKey + "\\" + kConnectionKey;
}

}  // namespace torvane::settings::layout
