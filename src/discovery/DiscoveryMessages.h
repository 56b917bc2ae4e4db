#pragma once

namespace torvane::discovery {

// Every text of server discovery, database discovery and the folder chooser.

// Heads the system's folder dialog.
inline constexpr const char* kFolderChooserTitle = "Seleccione la carpeta de destino";

// Database discovery's warning; the failure's description follows on the next line.
inline constexpr const char* kDatabaseListFailure =
    "Error al recuperar la lista de bases de datos del servidor";

// Server discovery's own failures; it ends silently on them, but a malformed setting is also
// written once as a warning on standard error.
inline constexpr const char* kBadSsrpTarget = "Destino SSRP no v\u00e1lido: ";
inline constexpr const char* kBadSsrpSetting = " no v\u00e1lido: ";
// Follows such a failure in the warning that the program writes once on standard error.
inline constexpr const char* kSsrpSettingIgnored =
    "; la lista de servidores no tendr\u00e1 los de la red";
inline constexpr const char* kNameOutOfRange = "El sub\u00edndice est\u00e1 fuera del intervalo";

}  // namespace torvane::discovery
