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

// The encryption settings, where the environment or the credentials file gives them.
inline constexpr const char* kSettingsSource = "Configuración";
inline constexpr const char* kEncryptVariable = "TORVANE_ENCRYPT";
inline constexpr const char* kTrustVariable = "TORVANE_TRUST_SERVER_CERTIFICATE";
inline constexpr const char* kCaFileVariable = "TORVANE_CA_FILE";
inline constexpr const char* kEncryptValueText =
    "TORVANE_ENCRYPT admite optional (cifrar cuando el servidor lo ofrece), mandatory (cifrar "
    "todo o no conectar), strict (TDS 8.0) o no, y no ";
inline constexpr const char* kTrustValueText =
    "TORVANE_TRUST_SERVER_CERTIFICATE admite yes (aceptar el certificado del servidor tal "
    "cual) o no (comprobarlo), y no ";
inline constexpr const char* kTrustAndCaFileText =
    "TORVANE_TRUST_SERVER_CERTIFICATE=yes y TORVANE_CA_FILE se contradicen: con un archivo de "
    "autoridades el certificado del servidor se comprueba.";
inline constexpr const char* kStrictNotSupportedText =
    "El cifrado estricto (TORVANE_ENCRYPT=strict, TDS 8.0) solo lo admite ODBC Driver 18 for "
    "SQL Server; con este controlador use TORVANE_ENCRYPT=mandatory.";
inline constexpr const char* kCaFileNotSupportedText =
    "Los controladores de Microsoft comprueban el certificado con las autoridades del sistema: "
    "instale allí la de su servidor y quite TORVANE_CA_FILE (TORVANE_TRUST_SERVER_CERTIFICATE=no "
    "pide la comprobación).";
inline constexpr const char* kCheckWithoutEncryptionText =
    "TORVANE_ENCRYPT=no y la comprobación del certificado del servidor "
    "(TORVANE_TRUST_SERVER_CERTIFICATE=no o TORVANE_CA_FILE) se contradicen: el certificado "
    "solo se comprueba en una conexión cifrada.";
inline constexpr const char* kCaFileUnreadableText =
    "No se puede leer el archivo de autoridades que nombra TORVANE_CA_FILE (debe ser un "
    "archivo PEM de menos de 1 MiB): ";
inline constexpr const char* kCheckSetupText =
    "No se pudo preparar la configuración privada con la que el controlador FreeTDS comprueba "
    "el certificado del servidor: ";
inline constexpr const char* kServerNotCheckableText =
    "El controlador FreeTDS no puede comprobar el certificado de un servidor con este nombre "
    "(lleva espacios, \";\" o \"#\", o es demasiado largo): ";
inline constexpr const char* kFreeTdsCheckUnavailableText =
    "En Windows este programa no puede hacer que el controlador FreeTDS compruebe el "
    "certificado del servidor: use ODBC Driver 17 o 18 for SQL Server, o quite "
    "TORVANE_TRUST_SERVER_CERTIFICATE=no y TORVANE_CA_FILE.";
// A driver call that outlived its limit and a margin; the seconds go between the texts. The
// number is ADO's for a time-out.
inline constexpr const char* kLoginHangText =
    "El controlador ODBC no terminó el intento de conexión con el servidor en ";
inline constexpr const char* kStatementHangText =
    "El controlador ODBC no terminó la instrucción en el servidor en ";
inline constexpr const char* kHangEndText =
    " segundos, pese a su tiempo de espera: el programa termina para no quedarse colgado.";
// Begins the failure of a connection whose encryption or certificate check the settings
// demand and the server did not pass (EncryptionRefusal), since FreeTDS then only says that
// the connection failed; the settings and the driver's own words follow.
inline constexpr const char* kEncryptionFailedText =
    "No se pudo establecer la conexión cifrada que exige ";
inline constexpr const char* kEncryptionFailedHint =
    " (puede que el servidor no admita el cifrado o que su certificado no lo firme la "
    "autoridad indicada o no sea para ese nombre de servidor): ";

}  // namespace torvane::dbaccess
