#pragma once

namespace torvane::settings {

// The text of a per-user value that could not be saved, followed by its section, "\" and key.
inline constexpr const char* kSaveFailed = "No se pudo guardar la configuraci\u00f3n ";

// Told when a hive file is not read, followed by its path and ".": its values read as missing
// and it is not written.
inline constexpr const char* kHiveTooLarge =
    "Se ignoran los valores guardados porque su archivo pasa del l\u00edmite de 4 MiB "
    "(gu\u00e1rdelo aparte y b\u00f3rrelo; el programa lo crea de nuevo): ";
inline constexpr const char* kHiveWritableByOthers =
    "Se ignoran los valores guardados de la m\u00e1quina porque otros usuarios, adem\u00e1s de "
    "su propietario, pueden modificar su archivo (quite el permiso de escritura de grupo y de "
    "otros, por ejemplo con chmod 644): ";

}  // namespace torvane::settings
