/*
 * Checks which advice FailureHint gives for a failure and its context, and how ErrorReportText
 * attaches that advice to the report. A table of cases pairs each failure with text pieces the
 * hint must contain, or with none where no hint may be given. The helpers build contexts that
 * differ from a common base in one respect, so a case shows which part of the context decides the
 * wording. Two separate tests cover values that look like placeholders and the layout of the
 * report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backup/BackupMessages.h"
#include "backup/FailureHint.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/Encryption.h"

namespace torvane::backup {
namespace {

using dbaccess::LoginOriginKind;
using testing::HasSubstr;

// The operating system's code appears only inside the text, while the number is 3201 for each of
// these failures. DeviceFailure(5, "Access is denied.") ends in "Operating system error 5(Access
// is denied.).", the form from which the hint must pick out the 5.
Failure DeviceFailure(int osError, const std::string& osText) {
  return Failure(3201,
                 "Cannot open backup device 'D:\\Copias\\KOTA_Torvane_2026_03_07_0905.bak'. "
                 "Operating system error " +
                     std::to_string(osError) + "(" + osText + ").",
                 "FreeTDS, SQL Server");
}

// The base context: it leaves serviceAccount and encryptionDeclined at their defaults, and the
// helpers below set them where a case needs them. The origin needs no path because variables are
// not a file.
HintContext Context(FailedStep step, const std::string& server = "SRV1") {
  HintContext context;
  context.step = step;
  context.server = server;
  context.database = "Torvane2k";
  context.destination = "D:\\Copias\\";
  context.user = "sistema";
  context.origin = {LoginOriginKind::Variables, {}};
  return context;
}

struct HintCase {
  // Becomes the last part of the test's name, so it must be unique in the table and consist of
  // letters and digits.
  std::string name;
  Failure failure;
  HintContext context;
  // Pieces the hint must hold; none: no hint at all.
  std::vector<std::string> pieces;
};

// GoogleTest prints a parameter with this operator when it lists or reports a case. It has to stay
// in the namespace of HintCase to be found.
std::ostream& operator<<(std::ostream& out, const HintCase& hint) {
  return out << hint.name;
}

class FailureHintTest : public testing::TestWithParam<HintCase> {};

TEST_P(FailureHintTest, NamesWhatTheOperatorCanChange) {
  const std::optional<std::string> hint = FailureHint(GetParam().failure, GetParam().context);
  if (GetParam().pieces.empty()) {
    // The streamed *hint is evaluated only when the comparison fails, and then the hint does hold
    // a value, so the dereference is valid.
    EXPECT_EQ(hint, std::nullopt) << *hint;
    return;
  }
  // Must stop the test here, since the checks below dereference the hint.
  ASSERT_TRUE(hint.has_value());
  for (const std::string& piece : GetParam().pieces) EXPECT_THAT(*hint, HasSubstr(piece));
  // This applies to the table only; a server name containing a brace would fail here, so that case
  // has a test of its own.
  EXPECT_EQ(hint->find('{'), std::string::npos) << "a placeholder left unfilled: " << *hint;
  EXPECT_EQ(hint->find('\n'), std::string::npos) << "one line";
}

const Failure kLoginFailed(18456, "Login failed for user 'sistema'.", "FreeTDS, SQL Server");
// Used with both steps: while connecting it calls for advice about the address and port, but
// during a statement it gives no hint, because the server had already been reached.
const Failure kUnreachable(dbaccess::kErrorUnspecified,
                           "Unable to connect: Adaptive Server is unavailable or does not exist",
                           "FreeTDS");
// The same failure serves for a login and for a statement. Only context.step tells them apart, so
// the texts expected for the two cases differ.
const Failure kTimeout(dbaccess::kErrorTimeout, dbaccess::kLoginTimeoutText, "FreeTDS");

// The path is empty for origins that are not files, Variables and BuiltIn; for the file origins
// the hint must repeat it.
HintContext WithOrigin(LoginOriginKind kind, const std::string& path) {
  HintContext context = Context(FailedStep::Connecting);
  context.origin = {kind, path};
  return context;
}

// Encryption switched off by configuration can itself be the reason for a failed connection, so
// the hint must mention the setting in addition to the port.
HintContext WithEncryptionDeclined() {
  HintContext context = Context(FailedStep::Connecting);
  context.encryptionDeclined = true;
  return context;
}

// Stands for a run that could find out the service account; the plain statement context stands for
// one that could not.
HintContext WithAccount() {
  HintContext context = Context(FailedStep::Statement);
  context.serviceAccount = "NT Service\\MSSQLSERVER";
  return context;
}

// The device cases share number 3201 and vary the system code: 2, 3, 5, 32 and 112 have advice, 31
// has none. The server's form decides the network advice: SRV1 gives TCP port 1433, a name
// followed by ", 14330" gives that port, and one with a backslash and instance gives SQL Server
// Browser and UDP 1434. The login cases keep one failure and change only the origin. A new case
// with empty pieces asserts that there is no hint, so leave them empty only for that.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureHintTest,
    testing::Values(
        HintCase{"FileNotFound",
                 DeviceFailure(2, "The system cannot find the file specified."),
                 Context(FailedStep::Statement),
                 {"ruta del servidor SRV1", "«D:\\Copias\\»"}},
        HintCase{"PathNotFound",
                 DeviceFailure(3, "The system cannot find the path specified."),
                 Context(FailedStep::Statement),
                 {"ruta del servidor SRV1", "no de este equipo"}},
        HintCase{"AccessDeniedWithTheServiceAccount",
                 DeviceFailure(5, "Access is denied."),
                 WithAccount(),
                 {"NT Service\\MSSQLSERVER", "no la de usted", "«D:\\Copias\\»"}},
        HintCase{"AccessDeniedWithoutTheServiceAccount",
                 DeviceFailure(5, "Access is denied."),
                 Context(FailedStep::Statement),
                 {"cuenta con la que se ejecuta el servicio de SQL Server", "SRV1"}},
        HintCase{"FileInUse",
                 DeviceFailure(32,
                               "The process cannot access the file because it is being used "
                               "by another process."),
                 Context(FailedStep::Statement),
                 {"tiene abierto el archivo", "SRV1"}},
        HintCase{"DiskFull",
                 DeviceFailure(112, "There is not enough space on the disk."),
                 Context(FailedStep::Statement),
                 {"espacio en el disco del servidor SRV1"}},
        HintCase{"AnotherDeviceError",
                 DeviceFailure(31, "A device attached to the system is not functioning."),
                 Context(FailedStep::Statement),
                 {}},
        HintCase{"TerminatedWithoutCause",
                 Failure(3013, "BACKUP DATABASE is terminating abnormally.", "FreeTDS, SQL Server"),
                 Context(FailedStep::Statement),
                 {"registro de errores de SQL Server", "SRV1"}},
        HintCase{"VerificationFoundDamage",
                 Failure(3189, "Damage to the backup set was detected.", "FreeTDS, SQL Server"),
                 Context(FailedStep::Statement),
                 {"dañada", "«D:\\Copias\\»", "SRV1"}},
        HintCase{"DatabaseNotOpened",
                 Failure(4060, "Cannot open database \"Torvane2k\" requested by the login.",
                         "FreeTDS, SQL Server"),
                 Context(FailedStep::Connecting),
                 {"«Torvane2k»", "lista de servidores"}},
        HintCase{"DatabaseMissing",
                 Failure(911, "Database 'Torvane2k' does not exist.", "FreeTDS, SQL Server"),
                 Context(FailedStep::Statement),
                 {"ninguna base de datos «Torvane2k»", "lista de servidores"}},
        HintCase{"LoginFromTheVariables",
                 kLoginFailed,
                 WithOrigin(LoginOriginKind::Variables, {}),
                 {"«sistema»", "TORVANE_FALLBACK_USER y TORVANE_FALLBACK_PASSWORD"}},
        HintCase{"LoginFromTheUsersFile",
                 kLoginFailed,
                 WithOrigin(LoginOriginKind::UserFile, "/home/ana/.config/torvane-copia/c.ini"),
                 {"del usuario", "/home/ana/.config/torvane-copia/c.ini", "[fallback]"}},
        HintCase{"LoginFromTheMachinesFile",
                 kLoginFailed,
                 WithOrigin(LoginOriginKind::MachineFile, "/etc/torvane-copia/credenciales.ini"),
                 {"de la máquina", "/etc/torvane-copia/credenciales.ini"}},
        HintCase{"LoginFromTheNamedFile",
                 kLoginFailed,
                 WithOrigin(LoginOriginKind::NamedFile, "/srv/claves.ini"),
                 {"TORVANE_CREDENTIALS", "/srv/claves.ini"}},
        HintCase{"LoginConfiguredNowhere",
                 kLoginFailed,
                 WithOrigin(LoginOriginKind::BuiltIn, {}),
                 {"«sistema» sin contraseña"}},
        HintCase{"UnreachableDefaultInstance",
                 kUnreachable,
                 Context(FailedStep::Connecting, "SRV1"),
                 {"SRV1", "puerto TCP 1433", "cortafuegos"}},
        HintCase{"UnreachableWithItsPort",
                 kUnreachable,
                 Context(FailedStep::Connecting, "10.0.0.5, 14330"),
                 {"puerto TCP 14330"}},
        HintCase{"UnreachableWithEncryptionDeclined",
                 kUnreachable,
                 WithEncryptionDeclined(),
                 {"TORVANE_ENCRYPT=no", "TORVANE_ENCRYPT=optional", "puerto TCP 1433"}},
        HintCase{"UnreachableNamedInstance",
                 kUnreachable,
                 Context(FailedStep::Connecting, "SRV1\\TORVANE"),
                 {"SRV1\\TORVANE", "SQL Server Browser", "UDP 1434"}},
        HintCase{
            "ConnectionBrokenDuringTheBackup", kUnreachable, Context(FailedStep::Statement), {}},
        HintCase{"NotTheSqlServerProvider",
                 Failure(dbaccess::kErrorUnspecified, dbaccess::kNoDefaultDriverText,
                         dbaccess::kOdbcProviderSource),
                 Context(FailedStep::Connecting),
                 {"Microsoft OLE DB Provider for SQL Server"}},
        HintCase{"EncryptionRefused",
                 dbaccess::EncryptionRefusal(
                     dbaccess::ParseEncryptionSettings("mandatory", std::nullopt, std::nullopt),
                     kUnreachable),
                 Context(FailedStep::Connecting),
                 {"TORVANE_ENCRYPT=optional", "TORVANE_CA_FILE"}},
        HintCase{"LoginTimeout", kTimeout, Context(FailedStep::Connecting), {"SRV1", "a tiempo"}},
        HintCase{"NamedInstanceTimeout",
                 kTimeout,
                 Context(FailedStep::Connecting, "SRV1\\X"),
                 {"SQL Server Browser", "UDP 1434"}},
        HintCase{"StatementTimeout",
                 kTimeout,
                 Context(FailedStep::Statement),
                 {"tiempo máximo", "SRV1"}},
        HintCase{"NoDriver",
                 Failure(dbaccess::kErrorProviderNotFound, dbaccess::kProviderNotFoundText,
                         dbaccess::kAdoConnectionSource),
                 Context(FailedStep::Connecting),
                 {"controlador ODBC de SQL Server"}},
        HintCase{"AnUnknownServerError",
                 Failure(2812, "Could not find stored procedure 'x'.", "FreeTDS, SQL Server"),
                 Context(FailedStep::Statement),
                 {}}),
    [](const auto& test) { return test.param.name; });

TEST(FailureHintValuesTest, AValueIsNeverReadAsAPlaceholder) {
  // The server's name looks like a placeholder. If values were filled in one after another over
  // the whole text, it could turn into SRV1433; it must come out exactly as it was given.
  HintContext context = Context(FailedStep::Connecting, "SRV{puerto}");
  const auto hint = FailureHint(kUnreachable, context);
  ASSERT_TRUE(hint.has_value());
  EXPECT_THAT(*hint, HasSubstr("SRV{puerto}"));
}

TEST(ErrorReportTextTest, TheHintFollowsTheThreeLinesOnALineOfItsOwn) {
  const Failure failure(911, "Database 'x' does not exist.", "FreeTDS, SQL Server");
  // Spelled out in full to fix the layout: the number follows the description in parentheses,
  // lines are separated by \r\n, and the source ends the text without a break.
  EXPECT_EQ(ErrorReportText(failure),
            "Se obtuvo el siguiente error: \r\nDatabase 'x' does not "
            "exist. (911)\r\nFreeTDS, SQL Server");
  // The hint brings its own leading break, so a report without one has no empty fourth line.
  // BackupRunTest depends on this when it separates the hint from the report.
  EXPECT_EQ(ErrorReportText(failure, "Pista."), ErrorReportText(failure) + "\r\nPista.");
}

}  // namespace
}  // namespace torvane::backup
