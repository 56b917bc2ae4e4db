#pragma once

#include <optional>
#include <string>

#include "common/Failure.h"

namespace torvane::backup {

// Every text of the backup run.

inline constexpr const char* kBackupSucceeded = "Copia de base de datos exitosa";
inline constexpr const char* kErrorReportHeading = "Se obtuvo el siguiente error: ";

// How far the server has come with the backup, in the dialog's message label and the journal:
// "Copia en curso: 40 %".
std::string ProgressText(int percent);

// The report's description for a backup (or its check) that the operator cancelled.
inline constexpr const char* kBackupCancelledText =
    "Copia de base de datos cancelada por el operador";

// A verification setting other than yes or no; the value follows.
inline constexpr const char* kVerifyValueText =
    "TORVANE_VERIFY_BACKUP admite yes (comprobar la copia con CHECKSUM y RESTORE VERIFYONLY) "
    "o no, y no ";

// The line an unattended success leaves in a log: the success message and the file's path.
std::string UnattendedSuccessText(const std::string& target);

// "Se obtuvo el siguiente error: ", CR LF, description, " (", number, ")", CR LF, source;
// then, for a failure whose usual cause is known, CR LF and the hint saying what to do.
std::string ErrorReportText(const Failure& failure,
                            const std::optional<std::string>& hint = std::nullopt);

// The hints that follow the report, one per common failure. In braces the values that
// FailureHint fills in: the server, the destination folder and the database as the dialog
// holds them, the refused user and where it was configured.

// 3201 with operating-system error 2 or 3.
inline constexpr const char* kHintFolderNotOnServer =
    "La carpeta de destino es una ruta del servidor {servidor}, que es quien escribe la copia, "
    "y allí no existe «{carpeta}»: escriba una carpeta del servidor, no de este equipo.";
// 3201 with operating-system error 5; the first when the server says which account it runs as.
inline constexpr const char* kHintServiceAccountNamed =
    "Quien escribe la copia es la cuenta del servicio de SQL Server del servidor {servidor}, "
    "{cuenta}, no la de usted: dé a esa cuenta permiso de escritura en la carpeta «{carpeta}».";
inline constexpr const char* kHintServiceAccount =
    "Quien escribe la copia es la cuenta con la que se ejecuta el servicio de SQL Server en el "
    "servidor {servidor}, no la de usted: dé a esa cuenta permiso de escritura en la carpeta "
    "«{carpeta}».";
// 3201 with operating-system error 32.
inline constexpr const char* kHintFileInUse =
    "Otro proceso del servidor {servidor} tiene abierto el archivo de la copia (otra copia en "
    "marcha, o un antivirus): espere a que termine y vuelva a intentarlo.";
// 3201 with operating-system error 112.
inline constexpr const char* kHintDiskFull =
    "No queda espacio en el disco del servidor {servidor} donde está la carpeta «{carpeta}»: "
    "libere espacio allí o elija una carpeta de otro disco del servidor.";
// 3013 without the message of its cause.
inline constexpr const char* kHintBackupTerminated =
    "El servidor {servidor} interrumpió la copia sin decir por qué: la causa está en el "
    "registro de errores de SQL Server de ese servidor.";
// 3189: the verification found the copy just written damaged.
inline constexpr const char* kHintBackupDamaged =
    "El servidor {servidor} encontró dañada la copia que acababa de escribir en «{carpeta}»: el "
    "disco de esa carpeta puede estar fallando; revíselo, o haga la copia en otro disco del "
    "servidor.";
// 4060 and 911.
inline constexpr const char* kHintDatabaseNotOpened =
    "El servidor {servidor} no tiene una base de datos «{base}» que este inicio de sesión pueda "
    "abrir: compruebe el nombre, o elija el servidor en la lista de servidores y el programa "
    "pondrá el nombre de la base de datos de Torvane que encuentre en él.";
inline constexpr const char* kHintDatabaseMissing =
    "El servidor {servidor} no tiene ninguna base de datos «{base}»: compruebe el nombre, o "
    "elija el servidor en la lista de servidores y el programa pondrá el nombre de la base de "
    "datos de Torvane que encuentre en él.";
// 18456, by where the refused login (the fallback login, whose failure the report shows) was
// configured.
inline constexpr const char* kHintLoginFromVariables =
    "El servidor {servidor} rechazó el usuario «{usuario}» o su contraseña, que dan las variables "
    "de "
    "entorno TORVANE_FALLBACK_USER y TORVANE_FALLBACK_PASSWORD: corríjalas donde se definen.";
inline constexpr const char* kHintLoginFromNamedFile =
    "El servidor {servidor} rechazó el usuario «{usuario}» o su contraseña, que da la sección "
    "[fallback] "
    "del archivo de credenciales que indica TORVANE_CREDENTIALS, {archivo}: corríjalos allí.";
inline constexpr const char* kHintLoginFromUserFile =
    "El servidor {servidor} rechazó el usuario «{usuario}» o su contraseña, que da la sección "
    "[fallback] "
    "del archivo de credenciales del usuario, {archivo}: corríjalos allí.";
inline constexpr const char* kHintLoginFromMachineFile =
    "El servidor {servidor} rechazó el usuario «{usuario}» o su contraseña, que da la sección "
    "[fallback] "
    "del archivo de credenciales de la máquina, {archivo}: corríjalos allí.";
inline constexpr const char* kHintLoginBuiltIn =
    "El servidor {servidor} rechazó el usuario «{usuario}» sin contraseña: ni las variables "
    "TORVANE_FALLBACK_USER y TORVANE_FALLBACK_PASSWORD ni un archivo de credenciales configuran "
    "este inicio de sesión.";
// -2147467259 while connecting: a default instance (host or host,port), a named one (also
// after a time-out, since the driver waits that long for the SQL Server Browser).
inline constexpr const char* kHintUnreachable =
    "No se pudo llegar al servidor {servidor} por el puerto TCP {puerto}: compruebe el nombre "
    "del servidor y el puerto, que SQL Server está en marcha y acepta conexiones TCP/IP, y que "
    "ningún cortafuegos las bloquea.";
inline constexpr const char* kHintUnreachableOrEncryptionDeclined =
    "No se pudo conectar con el servidor {servidor} por el puerto TCP {puerto}: si el servidor "
    "exige cifrado, TORVANE_ENCRYPT=no se lo niega (use TORVANE_ENCRYPT=optional); si no, "
    "compruebe el nombre del servidor y el puerto, que SQL Server está en marcha y acepta "
    "conexiones TCP/IP, y que ningún cortafuegos las bloquea.";
inline constexpr const char* kHintUnreachableInstance =
    "No se pudo llegar a la instancia {servidor}: compruebe el nombre, que el servicio SQL "
    "Server Browser está en marcha en el servidor y que ningún cortafuegos bloquea el puerto UDP "
    "1434 ni el puerto TCP de la instancia.";
// The provider of the Jet entry, which cannot reach SQL Server.
inline constexpr const char* kHintNotSqlServerProvider =
    "Solo el proveedor «Microsoft OLE DB Provider for SQL Server» conecta con SQL Server: "
    "elíjalo en la lista de proveedores.";
// -2147217871 while connecting, and while the backup ran.
inline constexpr const char* kHintLoginTimeout =
    "El servidor {servidor} no completó el inicio de sesión a tiempo: puede estar muy cargado, "
    "o la red hasta él pierde paquetes; vuelva a intentarlo más tarde.";
inline constexpr const char* kHintStatementTimeout =
    "La copia no terminó en el tiempo máximo de la orden: compruebe en el servidor {servidor} "
    "que el disco de la carpeta «{carpeta}» responde y que ninguna otra tarea bloquea la base "
    "de datos.";
// -2146824582.
#ifdef _WIN32
inline constexpr const char* kHintNoDriver =
    "No hay instalado ningún controlador ODBC de SQL Server: instale «ODBC Driver 18 for SQL "
    "Server» de Microsoft (msodbcsql.msi).";
#else
inline constexpr const char* kHintNoDriver =
    "No hay instalado ningún controlador ODBC de SQL Server: instale el paquete tdsodbc "
    "(FreeTDS; en Debian y Ubuntu, apt install tdsodbc) o msodbcsql18 (ODBC Driver 18 for SQL "
    "Server, de Microsoft).";
#endif
// The encrypted connection or the certificate check that the settings demand was refused.
inline constexpr const char* kHintEncryption =
    "Si el servidor {servidor} no admite el cifrado, use TORVANE_ENCRYPT=optional; si su "
    "certificado no se pudo comprobar, indique en TORVANE_CA_FILE la autoridad que lo firmó, o "
    "(solo en una red de confianza) TORVANE_TRUST_SERVER_CERTIFICATE=yes. En el archivo de "
    "credenciales son encrypt, ca_file y trust_server_certificate de la sección [connection].";

}  // namespace torvane::backup
