#pragma once

namespace torvane::discovery {

// Every text of server discovery, database discovery and the folder chooser.

// Heads the system's folder dialog.
inline constexpr const char* kFolderChooserTitle = "Seleccione la carpeta de destino";

// Database discovery's warning; the failure's description follows on the next line.
inline constexpr const char* kDatabaseListFailure =
    "Error al recuperar la lista de bases de datos del servidor";

// Server discovery's own failures; it ends silently on them, so they reach no operator, but a
// developer or a test reads them.
inline constexpr const char* kBadSsrpTarget = "Destino SSRP no v\u00e1lido: ";
inline constexpr const char* kBadSsrpSetting = " no v\u00e1lido: ";
inline constexpr const char* kNameOutOfRange = "El sub\u00edndice est\u00e1 fuera del intervalo";

}  // namespace torvane::discovery
