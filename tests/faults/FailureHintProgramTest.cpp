#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UnattendedProgram.h"
#include "support/ClosedPort.h"
#include "support/StandinProcess.h"

namespace torvane::faults {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Where a case runs: the stand-in (none for a server that is not there) and the test's own
// folder, for files the case writes.
struct Scene {
  // Null when the case has no server; Server and BackupFolder then fall back to the closed port
  // and the test's own folder.
  const support::StandinProcess* standin;
  const support::ClosedPort& closed;
  const fs::path& temp;

  std::string Server() const {
    return standin ? standin->serverAddress() : "127.0.0.1," + std::to_string(closed.port());
  }
  fs::path BackupFolder() const { return standin ? standin->backupFolder() : temp / "copias"; }
};

using Environment = std::map<std::string, std::string>;

// A credentials file of the test's own with both passwords wrong, so that both attempts are
// refused and the report shows the fallback's.
void WriteWrongCredentials(const fs::path& file) {
  fs::create_directories(file.parent_path());
  WriteFile(file, "[primary]\npassword=mal-1\n[fallback]\npassword=mal-2\n");
  ::chmod(file.c_str(), 0600);
}

struct HintRun {
  std::string name;
  // Whether a stand-in serves the case, and how it misbehaves.
  bool standin = true;
  std::function<void(support::StandinOptions&)> configure = [](support::StandinOptions&) {};
  std::function<std::string(const Scene&)> server = [](const Scene& scene) {
    return scene.Server();
  };
  std::string database = "Torvane2k";
  std::function<std::string(const Scene&)> destination = [](const Scene& scene) {
    return scene.BackupFolder().string() + "/";
  };
  // Called just before the launch, so a case can also use it to write the files its variables
  // point to.
  std::function<Environment(const Scene&)> environment = [](const Scene&) { return Environment{}; };
  std::string number;
  // Pieces of the line that follows the report's three.
  std::vector<std::string> hint;
};

// Lets GoogleTest show a case by its name in messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const HintRun& run) {
  return out << run.name;
}

// A final newline adds no empty line, but an empty line in between is kept: "a\n\nb\n" gives "a",
// "" and "b". Without a final newline, end is npos and substr stops at the end of the text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

class FailureHintProgramTest : public UnattendedProgram,
                               public testing::WithParamInterface<HintRun> {};

// The unattended report on standard error: its three lines as they always were, then the hint
// for what the operator can do.
TEST_P(FailureHintProgramTest, TheReportEndsWithTheHint) {
  const HintRun& run = GetParam();
  support::StandinOptions options;
  run.configure(options);
  std::unique_ptr<support::StandinProcess> standin;
  if (run.standin) standin = std::make_unique<support::StandinProcess>(options);
  const support::ClosedPort closed;
  const Scene scene{standin.get(), closed, temp.path()};
  Store(run.server(scene), run.database, run.destination(scene));

  const ProgramOutcome outcome = RunProgram(Launch(run.environment(scene)));

  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  const std::vector<std::string> lines = Lines(outcome.err);
  // Must stop the test on a mismatch, because the lines are indexed up to 3 below.
  ASSERT_EQ(lines.size(), 4u) << outcome.err;
  EXPECT_EQ(lines[0], "torvane-copia: Se obtuvo el siguiente error: ");
  // The brackets keep a number such as 3201 from matching inside a longer one.
  EXPECT_THAT(lines[1], HasSubstr("(" + run.number + ")"));
  for (const std::string& piece : run.hint) EXPECT_THAT(lines[3], HasSubstr(piece));
}

// Builds a case whose backup fails with the given operating system error. The error is captured by
// value because configure runs long after this function has returned.
HintRun DeviceError(std::string name, int osError, std::vector<std::string> hint) {
  HintRun run;
  run.name = std::move(name);
  run.configure = [osError](support::StandinOptions& options) { options.backupOsError = osError; };
  run.number = "3201";
  run.hint = std::move(hint);
  return run;
}

// Called while the tests are being registered, before any of them has a server or a folder, so
// whatever depends on those stays inside the functions.
std::vector<HintRun> Runs() {
  std::vector<HintRun> runs;
  runs.push_back(DeviceError("FileNotFound", 2, {"ruta del servidor 127.0.0.1,"}));
  {
    HintRun run;
    run.name = "FolderMissingOnTheServer";
    // No error is configured here: the folder is simply never created, and the failure has to come
    // from the path itself, with the same number as a configured one.
    run.destination = [](const Scene& scene) {
      return (scene.BackupFolder() / "solo-en-mi-equipo").string() + "\\";
    };
    run.number = "3201";
    run.hint = {"ruta del servidor 127.0.0.1,", "solo-en-mi-equipo", "no de este equipo"};
    runs.push_back(run);
  }
  runs.push_back(DeviceError(
      "AccessDenied", 5, {"servicio de SQL Server", "NT Service\\MSSQLSERVER, no la de usted"}));
  {
    // The services view is the server's to show only to a login with VIEW SERVER STATE.
    HintRun run = DeviceError("AccessDeniedToALoginThatMayNotReadTheServices", 5,
                              {"cuenta con la que se ejecuta el servicio de SQL Server"});
    // Replaces the function DeviceError had set, so the error must be set again here along with
    // the missing permission.
    run.configure = [](support::StandinOptions& options) {
      options.backupOsError = 5;
      for (auto& account : options.accounts) account.viewServerState = false;
    };
    runs.push_back(run);
  }
  runs.push_back(DeviceError("FileInUse", 32, {"tiene abierto el archivo de la copia"}));
  runs.push_back(DeviceError("DiskFull", 112, {"No queda espacio en el disco del servidor"}));
  {
    // The error is the same 5 as in AccessDenied, but with the cause withheld the report carries
    // 3013 instead of 3201, and the hint can only point to the server's log.
    HintRun run;
    run.name = "BackupEndedWithoutItsCause";
    run.configure = [](support::StandinOptions& options) {
      options.backupOsError = 5;
      options.backupCauseWithheld = true;
    };
    run.number = "3013";
    run.hint = {"sin decir por qué", "registro de errores de SQL Server"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "DatabaseTheLoginCannotOpen";
    run.database = "Torvane2000";
    run.number = "4060";
    run.hint = {"«Torvane2000»", "lista de servidores"};
    runs.push_back(run);
  }
  {
    // This case and the next two use the same wrong passwords and expect the same number. Only the
    // place the credentials come from differs, and the hint has to name that place.
    HintRun run;
    run.name = "LoginFromTheVariables";
    run.environment = [](const Scene&) {
      return Environment{{"TORVANE_PRIMARY_PASSWORD", "mal-1"},
                         {"TORVANE_FALLBACK_PASSWORD", "mal-2"}};
    };
    run.number = "18456";
    run.hint = {"«sistema»", "TORVANE_FALLBACK_USER y TORVANE_FALLBACK_PASSWORD"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "LoginFromTheUsersFile";
    run.environment = [](const Scene& scene) {
      // The variable moves the user's configuration folder into the test's own, so the file is
      // found by its usual relative path without touching the real one.
      WriteWrongCredentials(scene.temp / "config/torvane-copia/credenciales.ini");
      return Environment{{"XDG_CONFIG_HOME", (scene.temp / "config").string()}};
    };
    run.number = "18456";
    run.hint = {"archivo de credenciales del usuario", "config/torvane-copia/credenciales.ini"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "LoginFromTheNamedFile";
    run.environment = [](const Scene& scene) {
      WriteWrongCredentials(scene.temp / "claves.ini");
      return Environment{{"TORVANE_CREDENTIALS", (scene.temp / "claves.ini").string()}};
    };
    run.number = "18456";
    run.hint = {"TORVANE_CREDENTIALS", "claves.ini"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "ServerNotListening";
    run.standin = false;
    run.number = "-2147467259";
    run.hint = {"puerto TCP", "cortafuegos"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "InstanceNotFound";
    run.standin = false;
    run.server = [](const Scene&) { return std::string("127.0.0.1\\NOEXISTE"); };
    // Nothing answers on UDP 1434, and the driver waits for the answer until its time-out.
    run.number = "-2147217871";
    run.hint = {"127.0.0.1\\NOEXISTE", "SQL Server Browser", "UDP 1434"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "NoSqlServerDriver";
    run.standin = false;
    // unixODBC looks up its drivers in the file these variables name. An empty one hides the
    // drivers installed on the machine, so the case works the same everywhere.
    run.environment = [](const Scene& scene) {
      fs::create_directories(scene.temp / "odbc");
      WriteFile(scene.temp / "odbc/odbcinst.ini", "");
      return Environment{{"ODBCSYSINI", (scene.temp / "odbc").string()},
                         {"ODBCINSTINI", "odbcinst.ini"}};
    };
    run.number = "-2146824582";
    run.hint = {"controlador ODBC de SQL Server", "tdsodbc"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "EncryptionTheServerCannotDo";
    // The client insists on encryption that the server lacks; the next case turns this round. Both
    // share their number with ServerNotListening, so the hint is what tells the three apart.
    run.configure = [](support::StandinOptions& options) { options.encryption = "not_supported"; };
    run.environment = [](const Scene&) { return Environment{{"TORVANE_ENCRYPT", "mandatory"}}; };
    run.number = "-2147467259";
    run.hint = {"TORVANE_ENCRYPT=optional", "TORVANE_CA_FILE"};
    runs.push_back(run);
  }
  {
    HintRun run;
    run.name = "EncryptionTheServerDemandsDeclinedByTheSetting";
    run.configure = [](support::StandinOptions& options) { options.encryption = "required"; };
    run.environment = [](const Scene&) { return Environment{{"TORVANE_ENCRYPT", "no"}}; };
    run.number = "-2147467259";
    run.hint = {"exige cifrado, TORVANE_ENCRYPT=no se lo niega"};
    runs.push_back(run);
  }
  return runs;
}

// The case's name becomes the end of the test's name, as in "TheReportEndsWithTheHint/DiskFull",
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Failures, FailureHintProgramTest, testing::ValuesIn(Runs()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace torvane::faults
