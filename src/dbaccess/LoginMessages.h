#pragma once

#include <cstdint>

namespace torvane::dbaccess {

// How the logins' configuration is refused. The texts name the file or the line, never
// what a line holds, which may be a password.
inline constexpr const char* kCredentialsSource = "Credenciales";
inline constexpr std::int32_t kCredentialsNotFound = -2147024894;   // ERROR_FILE_NOT_FOUND
inline constexpr std::int32_t kCredentialsRefused = -2147024891;    // E_ACCESSDENIED
inline constexpr std::int32_t kCredentialsMalformed = -2147024809;  // E_INVALIDARG
inline constexpr std::int32_t kCredentialsTooLarge = -2147024673;   // ERROR_FILE_TOO_LARGE

inline constexpr const char* kCredentialsUnreadableText =
    "No se puede leer el archivo de credenciales ";
inline constexpr const char* kCredentialsExposedText =
    "Se rechaza el archivo de credenciales porque otros usuarios, además de su propietario, "
    "pueden leerlo o modificarlo (quite los permisos de grupo y de otros, por ejemplo con "
    "chmod 600): ";
inline constexpr const char* kCredentialsMachineExposedText =
    "Se rechaza el archivo de credenciales de la máquina porque no pertenece a root o porque "
    "otros usuarios, además de root y su grupo, pueden leerlo o modificarlo (por ejemplo "
    "chown root:torvane y chmod 640): ";
inline constexpr const char* kCredentialsNotRegularText =
    "El archivo de credenciales es un enlace o no es un archivo normal: ";
inline constexpr const char* kCredentialsForeignText =
    "Se rechaza el archivo de credenciales porque su propietario no es este usuario: ";
inline constexpr const char* kCredentialsTooLargeText =
    "Se rechaza el archivo de credenciales porque pasa de 64 KiB (uno válido ocupa unas pocas "
    "líneas): ";
inline constexpr const char* kCredentialsLineText =
    "El archivo de credenciales tiene una línea no válida, la número ";

}  // namespace torvane::dbaccess
