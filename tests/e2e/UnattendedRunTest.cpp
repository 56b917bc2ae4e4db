#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "XvfbDisplay.h"
#include "settings/FileHive.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/BackupFiles.h"
#include "support/LoopbackSsrpGuard.h"
#include "support/StandinProcess.h"
#include "support/TestAuthority.h"
#include "support/TurkishLocale.h"

namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;
using support::BackupFiles;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

constexpr const char* kApplication = "torvane-copia";
constexpr const char* kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
constexpr const char* kSqlServer = "Microsoft OLE DB Provider for SQL Server";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A display that no X server of this machine serves: neither its socket nor its lock file
// exists. Nothing is ever started on it.
std::string UnusedDisplay() {
  for (int number = 700;; ++number) {
    const std::string digits = std::to_string(number);
    if (!fs::exists("/tmp/.X11-unix/X" + digits) && !fs::exists("/tmp/.X" + digits + "-lock")) {
      return ":" + digits;
    }
  }
}

class UnattendedRun : public testing::Test {
 protected:
  void SetUp() override {
    // The stored provider is the SQL Server one, so start-up runs server discovery.
    const auto unsafe = support::UnsafeSsrpTargets();
    ASSERT_FALSE(unsafe.has_value()) << "refusing to run server discovery: " << *unsafe;
    hives = standin.directory() / "hives";
    fs::create_directories(hives);
  }

  void Store(const std::string& server, const std::string& database,
             const std::string& destination) {
    registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOProvider", kSqlServer);
    registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOServer", server);
    registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", database);
    userSettings.SaveSetting(kApplication, "Configuracion", "Destino", destination);
    // A rewrite drops this comment, so a run that must store nothing cannot store the same
    // values again unseen.
    std::ofstream(hives / "machine.reg", std::ios::binary | std::ios::app) << "; untouched\n";
  }

  std::string Stored(const std::string& name) const {
    return settings::ToText(registro.LeerValor(settings::kHkeyLocalMachine, kDataKey, name));
  }

  std::string StoredDestination() const {
    return userSettings.GetSetting(kApplication, "Configuracion", "Destino");
  }

  // The hives and the stand-in's logins, with the given variables taking precedence.
  std::map<std::string, std::string> Environment(std::map<std::string, std::string> extra = {}) {
    extra.merge(std::map<std::string, std::string>{
        {"TORVANE_MACHINE_HIVE", (hives / "machine.reg").string()},
        {"TORVANE_USER_HIVE", (hives / "user.reg").string()},
        {"TORVANE_PRIMARY_USER", "sa"},
        {"TORVANE_PRIMARY_PASSWORD", "Clave-sa-1"},
        {"TORVANE_FALLBACK_USER", "sistema"},
        {"TORVANE_FALLBACK_PASSWORD", "Clave-sistema-1"}});
    return extra;
  }

  ProgramResult Run(const std::vector<std::string>& arguments,
                    std::map<std::string, std::string> environment = {}) {
    return RunProgram(TORVANE_PROGRAM_PATH, arguments, Environment(std::move(environment)));
  }

  std::string Destination() const { return standin.backupFolder().string() + "/"; }

  // A database whose name reads as a number beyond 32 bits: the server backs it up, and
  // storing its name afterwards overflows.
  static support::StandinOptions WithNumericDatabase() {
    support::StandinOptions options;
    options.databases.push_back({kNumericDatabase});
    return options;
  }
  static constexpr const char* kNumericDatabase = "99999999999";

  support::StandinProcess standin{WithNumericDatabase()};
  fs::path hives;
  settings::FileHive hive{standin.directory() / "hives" / "machine.reg",
                          standin.directory() / "hives" / "user.reg"};
  settings::NumberLocale locale;
  settings::modRegistro registro{hive, locale};
  settings::UserSettings userSettings{hive};
};

// A program that a signal ended is reported with that signal, not as an exit status.
TEST(ProgramRunTest, AProgramEndedByASignalIsReportedWithIt) {
  const ProgramResult result = RunProgram("/bin/sh", {"-c", "kill -SEGV $$"}, {});

  EXPECT_EQ(result.exitStatus.signal, SIGSEGV);
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_NE(result.exitStatus, -1);
  std::ostringstream shown;
  shown << result.exitStatus;
  EXPECT_EQ(shown.str(), "killed by signal 11 (Segmentation fault)");
}

// A program that exited while a process it left behind kept its output open shows its own
// status, and still counts as having reached the time limit.
TEST(ProgramRunTest, AnExitWhoseOutputStaysOpenIsReportedWithItsStatus) {
  const ProgramResult result =
      RunProgram("/bin/sh", {"-c", "sleep 3 & exit 3"}, {}, std::chrono::milliseconds(500));

  EXPECT_TRUE(result.timedOut);
  EXPECT_NE(result.exitStatus, 3);
  std::ostringstream shown;
  shown << result.exitStatus;
  EXPECT_EQ(shown.str(), "exit status 3, its output still open at the time limit");
}

class UnattendedWord : public UnattendedRun, public testing::WithParamInterface<const char*> {};

TEST_P(UnattendedWord, ACompleteStoredSetMakesTheBackupSilently) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result = Run({GetParam()});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  const auto files = BackupFiles(standin.backupFolder());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_THAT(files[0].filename().string(),
              MatchesRegex("KOTA_Torvane_[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{4}\\.bak"));
  EXPECT_EQ(Stored("ADOServer"), standin.serverAddress());
  EXPECT_EQ(Stored("ADODataSource"), "Torvane2k");
  // The stand-in offers TLS as every SQL Server does: the password crossed encrypted.
  const auto logins = standin.events("login");
  ASSERT_FALSE(logins.empty());
  for (const auto& login : logins) EXPECT_TRUE(login.value("encrypted", false)) << login.dump();
}

INSTANTIATE_TEST_SUITE_P(AnyLetterCase, UnattendedWord,
                         testing::Values("EJECUCIONAUTOMATICA", "ejecucionautomatica",
                                         "EjecucionAutomatica"));

// The driver manager's own record of the run (its trace, switched on in a private copy of
// the system's driver list): the statement that makes the backup may take 2,000 seconds before
// the driver cancels it, far past the 30 seconds a statement gets by default.
TEST_F(UnattendedRun, TheDriverGivesTheBackupStatementTwoThousandSeconds) {
  const fs::path systemDrivers = "/etc/odbcinst.ini";
  if (!fs::exists(systemDrivers)) GTEST_SKIP() << "no ODBC driver is registered here";
  const fs::path odbc = standin.directory() / "odbc";
  const fs::path trace = odbc / "trace.log";
  fs::create_directories(odbc);
  std::ofstream(odbc / "odbcinst.ini")
      << "[ODBC]\nTrace=Yes\nTraceFile=" << trace.string() << "\n\n"
      << ReadFile(systemDrivers);
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"}, {{"ODBCSYSINI", odbc.string()}});

  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Each call is a block that starts with "[ODBC]"; the time-out is an attribute of the
  // statement handle that then runs the backup.
  std::map<std::string, std::string> timeouts;  // statement handle -> value set
  std::optional<std::string> backupTimeout;
  std::istringstream blocks(ReadFile(trace));
  std::string line, call, handle, attribute;
  while (std::getline(blocks, line)) {
    const auto value = [&](const char* name) -> std::optional<std::string> {
      const std::string key = std::string(name) + " = ";
      const auto at = line.find(key);
      if (at == std::string::npos) return std::nullopt;
      return line.substr(at + key.size());
    };
    if (line.rfind("[ODBC]", 0) == 0) {
      call = line;
      attribute.clear();
    } else if (const auto statement = value("Statement")) {
      handle = *statement;
    } else if (const auto name = value("Attribute")) {
      attribute = *name;
    } else if (const auto set = value("Value"); set && attribute == "SQL_ATTR_QUERY_TIMEOUT" &&
                                                call.find("[SQLSetStmtAttr") != std::string::npos) {
      timeouts[handle] = *set;
    } else if (line.find("BACKUP DATABASE") != std::string::npos &&
               call.find("[SQLExecDirect") != std::string::npos && !backupTimeout) {
      backupTimeout = timeouts.count(handle) != 0 ? timeouts[handle] : "none";
    }
  }
  ASSERT_TRUE(backupTimeout.has_value()) << "no backup statement in the trace";
  EXPECT_EQ(*backupTimeout, "0x7d0") << "2000 seconds";
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
}

TEST_F(UnattendedRun, AFailingBackupReportsOnStandardErrorAndExitsOne) {
  const std::string missing = (standin.backupFolder() / "no-existe").string() + "/";
  Store(standin.serverAddress(), "Torvane2k", missing);
  const std::string machineBefore = ReadFile(hives / "machine.reg");

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"});

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  // The whole report but the minute of the run, which the test cannot know beforehand.
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: Se obtuvo el siguiente error: \n"
                                       "Cannot open backup device '" +
                                       missing +
                                       "KOTA_Torvane_[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{4}\\.bak'\\. "
                                       "Operating system error 3\\(The system cannot find the path "
                                       "specified\\.\\)\\. \\(3201\\)\n"
                                       "FreeTDS, SQL Server\n"
                                       "La carpeta de destino es una ruta del servidor [^\n]*\n"));
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
  EXPECT_EQ(ReadFile(hives / "machine.reg"), machineBefore)
      << "a failed run leaves the connection values of the last good run";
  EXPECT_EQ(StoredDestination(), missing);
}

TEST_F(UnattendedRun, MandatoryEncryptionAgainstAServerThatCannotEncryptFailsAndKeepsTheValues) {
  support::StandinOptions options;
  options.encryption = "not_supported";
  const support::StandinProcess plain(options);
  Store(plain.serverAddress(), "Torvane2k", plain.backupFolder().string() + "/");
  const std::string machineBefore = ReadFile(hives / "machine.reg");

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"}, {{"TORVANE_ENCRYPT", "mandatory"}});

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: Se obtuvo el siguiente error: \n"
                                       "No se pudo establecer la conexión cifrada que exige "
                                       "TORVANE_ENCRYPT=mandatory [^\n]*\n[^\n]*\n"
                                       "Si el servidor [^\n]* no admite el cifrado[^\n]*\n"));
  EXPECT_TRUE(plain.events("login").empty()) << "no login, so no password, crossed in clear";
  EXPECT_TRUE(BackupFiles(plain.backupFolder()).empty());
  EXPECT_EQ(ReadFile(hives / "machine.reg"), machineBefore);
}

// The certificate check through the built program: the server whose certificate the named
// authority signed gets the backup; one signed by another authority never sees a login.
TEST_F(UnattendedRun, ACaFileLetsOnlyTheServerItSignedHaveTheLogin) {
  const fs::path certificates = standin.directory() / "certificates";
  fs::create_directories(certificates);
  const support::TestAuthority right("Torvane test authority");
  const support::TestAuthority other("Another authority");
  right.WriteCertificate(certificates / "ca.pem");
  right.IssueServerCertificate("IP:127.0.0.1", certificates / "right.pem",
                               certificates / "right.key");
  other.IssueServerCertificate("IP:127.0.0.1", certificates / "other.pem",
                               certificates / "other.key");
  const std::map<std::string, std::string> check{
      {"TORVANE_CA_FILE", (certificates / "ca.pem").string()}};

  support::StandinOptions options;
  options.tlsCertificate = certificates / "other.pem";
  options.tlsKey = certificates / "other.key";
  const support::StandinProcess impostor(options);
  Store(impostor.serverAddress(), "Torvane2k", impostor.backupFolder().string() + "/");
  const ProgramResult refused = Run({"EJECUCIONAUTOMATICA"}, check);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_THAT(refused.err, MatchesRegex("torvane-copia: Se obtuvo el siguiente error: \n"
                                        "No se pudo establecer la conexión cifrada que exige "
                                        "TORVANE_CA_FILE=[^\n]*\n[^\n]*\n"
                                        "Si el servidor [^\n]*indique en TORVANE_CA_FILE la "
                                        "autoridad que lo firmó[^\n]*\n"));
  EXPECT_TRUE(impostor.events("login").empty()) << "no password reached the impostor";
  EXPECT_TRUE(BackupFiles(impostor.backupFolder()).empty());

  options.tlsCertificate = certificates / "right.pem";
  options.tlsKey = certificates / "right.key";
  const support::StandinProcess genuine(options);
  Store(genuine.serverAddress(), "Torvane2k", genuine.backupFolder().string() + "/");
  const ProgramResult accepted = Run({"EJECUCIONAUTOMATICA"}, check);
  EXPECT_EQ(accepted.exitStatus, 0) << accepted.err;
  EXPECT_EQ(BackupFiles(genuine.backupFolder()).size(), 1u);
  const auto logins = genuine.events("login");
  ASSERT_FALSE(logins.empty());
  EXPECT_EQ(logins[0].value("protection", ""), "everything");
}

// A hostile server refuses the login with a text of growing length. From 492 characters the
// driver manager's connect call never returns (it reads the driver's messages with SQLError
// into a buffer of 512 characters, and FreeTDS keeps a message it could only truncate, so
// the same one comes back for ever); the run still ends, with a report, after the login's
// limit and its margin. The four runs go at once, so that the test waits that time only once.
TEST_F(UnattendedRun, ALoginRefusedWithAnyLengthOfTextEndsTheRunWithAReport) {
  std::vector<std::unique_ptr<support::StandinProcess>> servers;
  std::vector<std::future<ProgramResult>> runs;
  const std::vector<int> lengths{300, 500, 4000, 70000};
  for (const int length : lengths) {
    support::StandinOptions options;
    options.loginRefusalLength = length;
    servers.push_back(std::make_unique<support::StandinProcess>(options));
    const fs::path ownHives = servers.back()->directory() / "hives";
    fs::create_directories(ownHives);
    settings::FileHive ownHive{ownHives / "machine.reg", ownHives / "user.reg"};
    settings::modRegistro ownRegistro{ownHive, locale};
    ownRegistro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOProvider", kSqlServer);
    ownRegistro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOServer",
                              servers.back()->serverAddress());
    ownRegistro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", "Torvane2k");
    settings::UserSettings(ownHive).SaveSetting(kApplication, "Configuracion", "Destino",
                                                servers.back()->backupFolder().string() + "/");
  }
  // Every server is up before any run starts, so that no server is started while a run's
  // pipes are open.
  for (const auto& server : servers) {
    const fs::path ownHives = server->directory() / "hives";
    runs.push_back(std::async(std::launch::async, [this, ownHives] {
      return RunProgram(TORVANE_PROGRAM_PATH, {"EJECUCIONAUTOMATICA"},
                        Environment({{"TORVANE_MACHINE_HIVE", (ownHives / "machine.reg").string()},
                                     {"TORVANE_USER_HIVE", (ownHives / "user.reg").string()}}));
    }));
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const ProgramResult result = runs[i].get();
    SCOPED_TRACE("a refusal of " + std::to_string(lengths[i]) + " characters");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1);
    if (lengths[i] < 492) {
      EXPECT_THAT(result.err,
                  MatchesRegex("torvane-copia: Se obtuvo el siguiente error: \n"
                               "Login failed for user 'sistema'\\.x+ \\(18456\\)\n"
                               "FreeTDS, SQL Server\n"
                               "El servidor [^\n]* rechazó el usuario «sistema»[^\n]*\n"));
    } else {
      EXPECT_EQ(result.err,
                "torvane-copia: Se obtuvo el siguiente error: \n"
                "El controlador ODBC no terminó el intento de conexión con el servidor en 25 "
                "segundos, pese a su tiempo de espera: el programa termina para no quedarse "
                "colgado. (-2147217871)\nFreeTDS\n");
    }
  }
}

// Every library the dynamic loader brought into a run made with LD_DEBUG=files, as it names
// them in its notes.
std::string LoadedLibraries(const fs::path& notesFolder) {
  std::string notes;
  for (const auto& entry : fs::directory_iterator(notesFolder)) notes += ReadFile(entry.path());
  return notes;
}

// A scheduler's run ends without a window, so it never loads the window toolkit: neither after
// the backup nor after a failure that it reports on standard error.
TEST_F(UnattendedRun, NeitherTheBackupNorAFailureOnStandardErrorLoadsTheWindowToolkit) {
  for (const std::string& destination :
       {Destination(), (standin.backupFolder() / "no-existe").string() + "/"}) {
    Store(standin.serverAddress(), "Torvane2k", destination);
    const fs::path notes = standin.directory() / ("loader-" + std::to_string(destination.size()));
    fs::create_directories(notes);

    const ProgramResult result =
        Run({"EJECUCIONAUTOMATICA"},
            {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", (notes / "ld").string()}});

    EXPECT_NE(result.exitStatus, 2) << result.err;
    const std::string loaded = LoadedLibraries(notes);
    EXPECT_THAT(loaded, testing::HasSubstr("libodbc")) << "the loader's notes are missing";
    EXPECT_THAT(loaded, testing::Not(testing::HasSubstr("libQt6")));
    EXPECT_THAT(loaded, testing::Not(testing::HasSubstr("torvane-copia-dialog")));
  }
}

TEST_F(UnattendedRun, AFailureReportedAfterTheBackupWasMadeExitsOne) {
  // Stored as text, as another program could have stored it; the run itself writes it back
  // as a number, which overflows.
  Store(standin.serverAddress(), "Torvane2k", Destination());
  std::string machine = ReadFile(hives / "machine.reg");
  const std::string stored = "\"ADODataSource\"=\"Torvane2k\"";
  ASSERT_NE(machine.find(stored), std::string::npos) << machine;
  machine.replace(machine.find(stored), stored.size(),
                  std::string("\"ADODataSource\"=\"") + kNumericDatabase + "\"");
  std::ofstream(hives / "machine.reg", std::ios::binary | std::ios::trunc) << machine;

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"});

  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u) << "the server made the backup";
  EXPECT_EQ(result.exitStatus, 1) << "but the run reported a failure";
  EXPECT_EQ(result.err,
            "torvane-copia: Se obtuvo el siguiente error: \nDesbordamiento (6)\ntorvane-copia\n");
}

// Under a systemd service standard error is the journal, which files a line by its "<N>"
// prefix: a failure must reach `journalctl -p err`, a success must leave one info line.
TEST_F(UnattendedRun, UnderTheJournalASuccessLeavesOneInfoLineNamingTheFile) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result =
      RunProgramUnderJournal(TORVANE_PROGRAM_PATH, {"EJECUCIONAUTOMATICA"}, Environment());

  EXPECT_EQ(result.exitStatus, 0);
  const auto files = BackupFiles(standin.backupFolder());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(result.err, "<6>torvane-copia: Copia de base de datos exitosa: " + Destination() +
                            files[0].filename().string() + "\n");
  EXPECT_EQ(result.out, "");
}

TEST_F(UnattendedRun, UnderTheJournalEveryLineOfAFailureReportIsAnError) {
  const std::string missing = (standin.backupFolder() / "no-existe").string() + "/";
  Store(standin.serverAddress(), "Torvane2k", missing);

  const ProgramResult result =
      RunProgramUnderJournal(TORVANE_PROGRAM_PATH, {"EJECUCIONAUTOMATICA"}, Environment());

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, MatchesRegex("<3>torvane-copia: Se obtuvo el siguiente error: \n"
                                       "<3>Cannot open backup device [^\n]*\\(3201\\)\n"
                                       "<3>FreeTDS, SQL Server\n"
                                       "<3>La carpeta de destino es una ruta [^\n]*\n"));
}

struct MalformedDiscovery {
  const char* name;
  const char* variable;
  const char* value;
};

class MalformedDiscoverySetting : public UnattendedRun,
                                  public testing::WithParamInterface<MalformedDiscovery> {};

// A setting that keeps discovery from running is said once, as a warning naming the variable
// and its value; the stored server needs no discovery, so the backup is made all the same.
TEST_P(MalformedDiscoverySetting, IsWarnedOnceAndTheBackupStillRuns) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result =
      RunProgramUnderJournal(TORVANE_PROGRAM_PATH, {"EJECUCIONAUTOMATICA"},
                             Environment({{GetParam().variable, GetParam().value}}));

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  const std::string warning = result.err.substr(0, result.err.find('\n') + 1);
  EXPECT_THAT(warning, StartsWith(std::string("<4>torvane-copia: ") + GetParam().variable));
  EXPECT_THAT(warning, HasSubstr(std::string("\"") + GetParam().value + "\""));
  EXPECT_THAT(result.err.substr(warning.size()),
              StartsWith("<6>torvane-copia: Copia de base de datos exitosa: "))
      << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MalformedDiscoverySetting,
    testing::Values(MalformedDiscovery{"HostName", "TORVANE_SSRP_TARGETS", "example.com"},
                    MalformedDiscovery{"OneBadTarget", "TORVANE_SSRP_TARGETS",
                                       "127.0.0.1:1,example.com"},
                    MalformedDiscovery{"QuietNotANumber", "TORVANE_SSRP_QUIET_MS", "abc"},
                    MalformedDiscovery{"WaitTooLong", "TORVANE_SSRP_WAIT_MS", "600000"}),
    [](const auto& test) { return test.param.name; });

// A long backup says how far it has come in the journal, a line at each tenth of it that a
// question to the server found reached; on a terminal a success stays silent.
TEST_F(UnattendedRun, UnderTheJournalASlowBackupLeavesALineAtEachTenthItReached) {
  support::StandinOptions options;
  options.backupDelayMs = 5000;
  const support::StandinProcess slow(options);
  Store(slow.serverAddress(), "Torvane2k", slow.backupFolder().string() + "/");

  const ProgramResult journal =
      RunProgramUnderJournal(TORVANE_PROGRAM_PATH, {"EJECUCIONAUTOMATICA"}, Environment());

  EXPECT_EQ(journal.exitStatus, 0);
  std::vector<std::string> lines;
  std::istringstream text(journal.err);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << journal.err;
  EXPECT_THAT(lines.back(),
              testing::StartsWith("<6>torvane-copia: Copia de base de datos exitosa: "));
  int previous = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_THAT(lines[i], MatchesRegex("<6>torvane-copia: Copia en curso: ([1-9]0|100) %")) << i;
    const int percent =
        std::atoi(lines[i].c_str() + std::string("<6>torvane-copia: Copia en curso: ").size());
    EXPECT_GT(percent, previous) << "each tenth once, rising";
    previous = percent;
  }

  const ProgramResult terminal = Run({"EJECUCIONAUTOMATICA"});
  EXPECT_EQ(terminal.exitStatus, 0);
  EXPECT_EQ(terminal.err, "");
}

// With the check asked for, a copy that the server finds damaged is a failed run: the report
// carries the server's number, and nothing is stored.
TEST_F(UnattendedRun, AVerifiedCopyThatIsDamagedFailsTheRunAndStoresNothing) {
  support::StandinOptions options;
  options.damageBackup = true;
  const support::StandinProcess damaging(options);
  Store(damaging.serverAddress(), "Torvane2k", damaging.backupFolder().string() + "/");

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"}, {{"TORVANE_VERIFY_BACKUP", "yes"}});

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: Se obtuvo el siguiente error: \n"
                                       "Damage to the backup set was detected. \\(3189\\)\n"
                                       "FreeTDS, SQL Server\n"
                                       "El servidor [^\n]* encontró dañada la copia[^\n]*\n"));
  EXPECT_THAT(ReadFile(hives / "machine.reg"), testing::HasSubstr("; untouched"));
  EXPECT_EQ(damaging.events("restore").size(), 2u) << "the sets listed, then the one checked";
}

// A variable inherited by a program whose standard error went elsewhere names another stream.
TEST_F(UnattendedRun, AJournalStreamThatIsNotStandardErrorChangesNothing) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"}, {{"JOURNAL_STREAM", "1:1"}});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
}

TEST_F(UnattendedRun, UnderTheJournalNoDisplayIsAnError) {
  const ProgramResult result = RunProgramUnderJournal(TORVANE_PROGRAM_PATH, {}, Environment());

  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, MatchesRegex("<3>torvane-copia: no hay pantalla[^\n]*\n"));
}

struct InformationCase {
  const char* argument;
  const char* output;  // a regular expression for the whole of standard output
};

void PrintTo(const InformationCase& values, std::ostream* out) {
  *out << values.argument;
}

class InformationOption : public UnattendedRun,
                          public testing::WithParamInterface<InformationCase> {};

// With complete stored values and no display: the option prints and ends, and nothing else
// happens (no backup, no message, no stored value touched).
TEST_P(InformationOption, PrintsAndEndsWithSuccess) {
  Store(standin.serverAddress(), "Torvane2k", Destination());
  const std::string machineBefore = ReadFile(hives / "machine.reg");
  const std::string userBefore = ReadFile(hives / "user.reg");

  const ProgramResult result = Run({GetParam().argument});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_THAT(result.out, MatchesRegex(GetParam().output));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
  EXPECT_EQ(ReadFile(hives / "machine.reg"), machineBefore);
  EXPECT_EQ(ReadFile(hives / "user.reg"), userBefore);
}

INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, InformationOption,
    testing::Values(InformationCase{"--version", "torvane-copia [0-9]+\\.[0-9]+\\.[0-9]+\n"},
                    InformationCase{"--help",
                                    "Uso: torvane-copia \\[EJECUCIONAUTOMATICA\\]\n"
                                    "(.*\n)*.*--version.*\n(.*\n)*"}),
    [](const auto& test) { return std::string(test.param.argument + 2); });

// Only alone are they options: anything else keeps its meaning, here an interactive start
// that finds no display.
TEST_F(UnattendedRun, AnOptionWithAnotherArgumentIsAnInteractiveStart) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--help", "EJECUCIONAUTOMATICA"}, {"EJECUCIONAUTOMATICA", "--version"}, {"--HELP"}}) {
    const ProgramResult result = Run(arguments);

    EXPECT_EQ(result.exitStatus, 2) << arguments[0];
    EXPECT_EQ(result.out, "") << arguments[0];
    EXPECT_THAT(result.err, MatchesRegex("torvane-copia: no hay pantalla[^\n]*\n"));
  }
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
}

TEST_F(UnattendedRun, RefusedLoginsShowTheFallbackFailureOnly) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result =
      RunProgram(TORVANE_PROGRAM_PATH, {"EJECUCIONAUTOMATICA"},
                 {{"TORVANE_MACHINE_HIVE", (hives / "machine.reg").string()},
                  {"TORVANE_USER_HIVE", (hives / "user.reg").string()},
                  {"TORVANE_PRIMARY_PASSWORD", "mala"},
                  {"TORVANE_FALLBACK_PASSWORD", "mala"}});

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "torvane-copia: Se obtuvo el siguiente error: \n"
            "Login failed for user 'sistema'. (18456)\n"
            "FreeTDS, SQL Server\n"
            "El servidor " +
                standin.serverAddress() +
                " rechazó el usuario «sistema» o su contraseña, que dan las variables de entorno "
                "TORVANE_FALLBACK_USER y TORVANE_FALLBACK_PASSWORD: corríjalas donde se "
                "definen.\n");
}

// In Turkish the C library lowers "I" to a dotless "ı": the connection string's UID and the
// credentials file's sections must keep their meaning all the same.
TEST_F(UnattendedRun, ATurkishOperatorsRunLogsInWithTheConfiguredUser) {
  if (!support::TurkishLocale().loaded()) {
    GTEST_SKIP() << support::kTurkishLocale << " is not installed (scripts/install-deps makes it)";
  }
  Store(standin.serverAddress(), "Torvane2k", Destination());
  const fs::path credentials = standin.directory() / "credenciales.ini";
  std::ofstream(credentials) << "[PRIMARY]\nUSER=sa\nPASSWORD=Clave-sa-1\n";
  fs::permissions(credentials, fs::perms::owner_read | fs::perms::owner_write);

  const ProgramResult result =
      Run({"ejecucionautomatica"},
          {{"LC_ALL", support::kTurkishLocale}, {"TORVANE_CREDENTIALS", credentials.string()}});

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  const auto logins = standin.events("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0]["user"], "sa");
}

// The server's message repeats the stored database name: its escape sequence, bell and line
// breaks reach standard error written out, and the report keeps its own three lines.
TEST_F(UnattendedRun, ControlCharactersFromTheServerAreShownEscaped) {
  Store(standin.serverAddress(), "Torv\x1B[2J\a\r\ntorvane-copia: Copia de base de datos exitosa",
        Destination());

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"});

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "torvane-copia: Se obtuvo el siguiente error: \n"
            "Cannot open database \"Torv\\x1B[2J\\x07\\x0Atorvane-copia: Copia de base de datos "
            "exitosa\" requested by the login. The login failed. (4060)\n"
            "FreeTDS, SQL Server\n"
            "El servidor " +
                standin.serverAddress() +
                " no tiene una base de datos «Torv\\x1B[2J\\x07\\x0Atorvane-copia: Copia de base "
                "de datos exitosa» que este inicio de sesión pueda abrir: compruebe el nombre, o "
                "elija el servidor en la lista de servidores y el programa pondrá el nombre de la "
                "base de datos de Torvane que encuentre en él.\n");
}

// The same for the characters that change how the text around them shows: the report cannot
// be made to read backwards, or to break its line where the terminal or the journal sees none.
TEST_F(UnattendedRun, FormatCharactersFromTheServerAreShownEscaped) {
  Store(standin.serverAddress(), "Torv\u202Etxt.exe\u2066x\u2069\u2028\uFEFF\u200B", Destination());

  const ProgramResult result =
      RunProgramUnderJournal(TORVANE_PROGRAM_PATH, {"EJECUCIONAUTOMATICA"}, Environment());

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "<3>torvane-copia: Se obtuvo el siguiente error: \n"
            "<3>Cannot open database \"Torv\\u202Etxt.exe\\u2066x\\u2069\\u2028\\uFEFF"
            "\\u200B\" requested by the login. The login failed. (4060)\n"
            "<3>FreeTDS, SQL Server\n"
            "<3>El servidor " +
                standin.serverAddress() +
                " no tiene una base de datos «Torv\\u202Etxt.exe\\u2066x\\u2069\\u2028\\uFEFF"
                "\\u200B» que este inicio de sesión pueda abrir: compruebe el nombre, o elija el "
                "servidor en la lista de servidores y el programa pondrá el nombre de la base de "
                "datos de Torvane que encuentre en él.\n");
}

TEST_F(UnattendedRun, TheWordWithASecondArgumentIsAnInteractiveStart) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA", "otro"});

  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: no hay pantalla[^\n]*\n"));
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
}

TEST_F(UnattendedRun, NoArgumentAndNoDisplayCannotOpenTheDialog) {
  const ProgramResult result = Run({});

  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: no hay pantalla[^\n]*\n"));
}

TEST_F(UnattendedRun, ACopyUnderAnotherNameKeepsItsOwnDestination) {
  Store(standin.serverAddress(), "Torvane2k", Destination());
  const fs::path copy = standin.directory() / "otra-copia";
  fs::copy_file(TORVANE_PROGRAM_PATH, copy);

  const ProgramResult result =
      RunProgram(copy.string(), {"EJECUCIONAUTOMATICA"},
                 {{"TORVANE_MACHINE_HIVE", (hives / "machine.reg").string()},
                  {"TORVANE_USER_HIVE", (hives / "user.reg").string()}});

  EXPECT_EQ(result.exitStatus, 2) << "the copy has no destination of its own yet";
  EXPECT_THAT(result.err, MatchesRegex("otra-copia: faltan datos guardados[^\n]*\n"));
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
}

// A scheduler's environment may name a display that is gone (a closed session, a stale
// variable): the unattended run must still be made, with its messages on standard error.
TEST_F(UnattendedRun, AnUnreachableDisplayRunsTheBackupWithoutAWindow) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"}, {{"DISPLAY", UnusedDisplay()}});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
}

TEST_F(UnattendedRun, AnUnreachableDisplayReportsAFailedBackupOnStandardError) {
  const std::string missing = (standin.backupFolder() / "no-existe").string() + "/";
  Store(standin.serverAddress(), "Torvane2k", missing);

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"}, {{"DISPLAY", UnusedDisplay()}});

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: Se obtuvo el siguiente error: \n"
                                       "Cannot open backup device [^\n]*\\(3201\\)\n"
                                       "FreeTDS, SQL Server\n"
                                       "La carpeta de destino [^\n]*\n"));
}

TEST_F(UnattendedRun, AnUnreachableDisplayCannotOpenTheDialog) {
  Store(standin.serverAddress(), "Torvane2k", Destination());

  const ProgramResult result = Run({}, {{"DISPLAY", UnusedDisplay()}});

  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: no hay pantalla[^\n]*DISPLAY[^\n]*\n"));
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
}

// The other side of the check above: a display that opens keeps the dialog on it, so the
// program is still waiting for its operator when the test ends it.
TEST_F(UnattendedRun, AWorkingDisplayOpensTheDialog) {
#ifndef TORVANE_XVFB_PATH
  GTEST_SKIP() << "Xvfb is not installed";
#else
  const XvfbDisplay display(TORVANE_XVFB_PATH);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";

  const ProgramResult result =
      RunProgram(TORVANE_PROGRAM_PATH, {},
                 {{"DISPLAY", display.name()},
                  {"QT_QPA_PLATFORM", "xcb"},
                  {"TORVANE_MACHINE_HIVE", (hives / "machine.reg").string()},
                  {"TORVANE_USER_HIVE", (hives / "user.reg").string()}},
                 std::chrono::seconds(5));

  EXPECT_TRUE(result.timedOut) << result.exitStatus << ": " << result.err;
  EXPECT_THAT(result.err, testing::Not(testing::HasSubstr("no hay pantalla")));
#endif
}

struct Incomplete {
  const char* name;
  bool server;
  bool database;
  bool destination;
};

void PrintTo(const Incomplete& values, std::ostream* out) {
  *out << values.name;
}

class IncompleteValues : public UnattendedRun, public testing::WithParamInterface<Incomplete> {};

TEST_P(IncompleteValues, ExitTwoWithAClearMessageAndNoBackup) {
  Store(GetParam().server ? standin.serverAddress() : "", GetParam().database ? "Torvane2k" : "",
        GetParam().destination ? Destination() : "");

  const ProgramResult result = Run({"EJECUCIONAUTOMATICA"});

  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, MatchesRegex("torvane-copia: faltan datos guardados[^\n]*\n"));
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(EachMissingValue, IncompleteValues,
                         testing::Values(Incomplete{"NoServer", false, true, true},
                                         Incomplete{"NoDatabase", true, false, true},
                                         Incomplete{"NoDestination", true, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace torvane::e2e
