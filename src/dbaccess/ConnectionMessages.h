#pragma once

#include <cstdint>

#include "dbaccess/LoginMessages.h"

namespace torvane::dbaccess {

// How a server name or an encryption setting that the driver cannot be given is refused; the
// texts name what is wrong and how to write it instead.
// E_INVALIDARG, as for a malformed credentials file.
inline constexpr std::int32_t kErrorInvalidSetting = kCredentialsMalformed;

inline constexpr const char* kServerPortText =
    "El nombre del servidor lleva un puerto no válido: tras la coma va un número del 1 al "
    "65535 (por ejemplo SERVIDOR,1433): ";
inline constexpr const char* kServerProtocolText =
    "El controlador FreeTDS solo conecta por TCP/IP: quite del nombre del servidor el prefijo "
    "de canalizaciones con nombre o de memoria compartida (o escriba tcp:): ";
inline constexpr const char* kServerBracketText =
    "El nombre del servidor no es válido: una dirección IPv6 se escribe ::1, [::1], [::1],1433 "
    "o [::1]\\INSTANCIA: ";

}  // namespace torvane::dbaccess
