#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/BackupRun.h"
#include "dbaccess/OdbcConnectionFactory.h"
#ifdef _WIN32
#include "support/MemoryRegistry.h"
#else
#include "settings/FileHive.h"
#endif
#include "settings/NumberLocale.h"
#include "support/FixedClock.h"
#include "support/RecordingBackupHost.h"
#include "support/StandinProcess.h"

namespace torvane::backup {
namespace {

using support::ShownMessage;
using support::StandinOptions;
using support::StandinProcess;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace fs = std::filesystem;

constexpr settings::RegistryHandle kMachine = settings::kHkeyLocalMachine;
const std::string kApplication = "torvane-copia";
const std::string kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
const std::string kSqlServer = "Microsoft OLE DB Provider for SQL Server";
const std::string kDatabase = "Torvane2k";
// The digits are the fixture clock's time, 2026-3-7 9:05, padded with zeros: 2026_03_07_0905.
// Changing the clock changes this name too.
const std::string kFileName = "KOTA_Torvane_2026_03_07_0905.bak";
// The first pair is the primary login and the second the fallback, which is tried when the first
// is refused.
const dbaccess::Logins kLogins{{"sa", "Clave-sa-1"}, {"sistema", "Clave-sistema-1"}};
// The closing CR LF belongs to the constant, so ParseReport adds it back to the first line before
// comparing.
const std::string kReportStart = "Se obtuvo el siguiente error: \r\n";

// A loopback port on which nothing listens: bound once to learn a free number, then let go.
#ifdef _WIN32
int ClosedLoopbackPort() {
  // Winsock has to be started before the first socket call; WSACleanup below balances it.
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays zero from the braces, which lets the system choose a free one at bind;
  // getsockname then writes the chosen number into the address.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (fd == INVALID_SOCKET || ::bind(fd, raw, length) != 0 ||
      ::getsockname(fd, raw, &length) != 0) {
    // A failure here marks the test as failed but does not stop it; the function carries on and
    // returns port 0.
    ADD_FAILURE() << "no loopback port to close";
  }
  ::closesocket(fd);
  WSACleanup();
  return ntohs(address.sin_port);
}
#else
int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  // The checks stop at the first failure, so bind and getsockname never see a bad descriptor. As
  // the port starts at zero, bind picks a free one and getsockname reports which.
  if (fd < 0 || ::bind(fd, raw, length) != 0 || ::getsockname(fd, raw, &length) != 0) {
    ADD_FAILURE() << "no loopback port to close";
  }
  ::close(fd);
  // The address holds the port in network byte order, while the server text needs the ordinary
  // number.
  return ntohs(address.sin_port);
}
#endif

// One error report in pieces. The hint is the optional fourth line, and its absence is something
// the tests check as well.
struct Report {
  std::int32_t number;
  std::string description;
  std::string source;
  std::optional<std::string> hint;
};

// Splits an error report back into its pieces; std::nullopt when the text has another shape.
// Only the report's own line breaks are CR LF.
std::optional<Report> ParseReport(const std::string& text) {
  // For example, the start line, "Copia cancelada (-2146824576)" and "torvane-copia" make three
  // lines: the number is -2146824576, the description "Copia cancelada", the source
  // "torvane-copia", and there is no hint.
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find("\r\n", at);
    // The last piece has no CR LF after it and runs to the end of the text, so even an empty text
    // gives one line.
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  if (lines.size() < 3 || lines.size() > 4 || lines[0] + "\r\n" != kReportStart) {
    return std::nullopt;
  }
  const std::string& numbered = lines[1];
  // Searching from the end lets the description contain parentheses of its own. A match also
  // proves that the line is not empty, which the call to back() relies on.
  const std::size_t open = numbered.rfind(" (");
  if (open == std::string::npos || numbered.back() != ')') return std::nullopt;
  // Leaves out the " (" and the closing parenthesis. In "x (911)" the match is at 1 and the size
  // is 7, so 3 characters from position 3 are taken: "911".
  const std::string number = numbered.substr(open + 2, numbered.size() - 1 - (open + 2));
  char* end = nullptr;
  const long value = std::strtol(number.c_str(), &end, 10);
  // For an empty text strtol stops at the terminator as it does after a full number, so emptiness
  // needs its own test. Something like "12x" stops at the x and is rejected.
  if (number.empty() || *end != '\0') return std::nullopt;
  Report report{static_cast<std::int32_t>(value), numbered.substr(0, open), lines[2], {}};
  if (lines.size() == 4) report.hint = lines[3];
  return report;
}

// Owns a fresh directory for the length of a test and removes it with its contents at the end. It
// cannot be copied, since two owners would remove the same directory.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "torvane-backup-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable string, and the
    // path is taken only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    // The overload with an error code reports failure without throwing, which matters inside a
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The run through the real ODBC stack (unixODBC, the FreeTDS driver) against a stand-in
// server of the test's own, with the machine and user hives as files in a fresh directory.
class BackupRunIntegrationTest : public ::testing::Test {
 protected:
  // Has to come before Run and before any look at events. Tests that need another server, database
  // or folder change the host's fields afterwards, as this call overwrites them.
  void StartStandin(const StandinOptions& options = {}) {
    standin = std::make_unique<StandinProcess>(options);
    host.provider = kSqlServer;
    host.server = standin->serverAddress();
    host.database = kDatabase;
    // The folder ends in a slash because the run puts the file name directly behind it.
    host.destination = standin->backupFolder().string() + "/";
  }

  // Each call has a connection factory and a run of its own, while host, stored values and clock
  // carry over. Two calls in one test therefore aim at the same file name.
  bool Run(int commandTimeoutSeconds = kBackupCommandTimeoutSeconds) {
    dbaccess::OdbcConnectionFactory connections;
    BackupRun run(
        host, registro, userSettings, connections, clock, [] { return kLogins; }, kApplication,
        commandTimeoutSeconds);
    return run.Run();
  }

  // Values that no run in these tests would write. Call this before a failing run: ExpectOneReport
  // looks for exactly these three texts.
  void StorePrevious() {
    registro.EscribirValor(kMachine, kDataKey, "ADOProvider", "anterior proveedor");
    registro.EscribirValor(kMachine, kDataKey, "ADODataSource", "ANTERIOR");
    registro.EscribirValor(kMachine, kDataKey, "ADOServer", "VIEJO");
  }

  // Read through a hive of its own, so that what counts is what reached the files.
  std::string StoredOnDisk(const std::string& name) const {
#ifdef _WIN32
    const settings::modRegistro reader(hive, settings::NumberLocale{});
    return settings::ToText(reader.LeerValor(kMachine, kDataKey, name));
#else
    settings::FileHive reread(hives.path() / "machine.reg", hives.path() / "user.reg");
    const settings::modRegistro reader(reread, settings::NumberLocale{});
    return settings::ToText(reader.LeerValor(kMachine, kDataKey, name));
#endif
  }

  std::vector<std::string> BackupBatches() const {
    std::vector<std::string> texts;
    for (const auto& event : standin->events("batch")) {
      const std::string text = event.at("text");
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (text.rfind("BACKUP", 0) == 0) texts.push_back(text);
    }
    return texts;
  }

  std::vector<std::string> Logins() const {
    std::vector<std::string> logins;
    for (const auto& event : standin->events("login")) {
      logins.push_back(event.at("user").get<std::string>() +
                       (event.at("accepted").get<bool>() ? " accepted" : " refused"));
    }
    return logins;
  }

  // One error message whose number is the expected one; the previous values stay stored and
  // no password shows.
  Report ExpectOneReport(std::int32_t number) {
    EXPECT_THAT(host.messages(), SizeIs(1));
    // The function returns a value and so cannot use the ASSERT macros. It leaves with an empty
    // report instead, before front() is called on a list that may be empty.
    if (host.messages().size() != 1) return {};
    const ShownMessage& message = host.messages().front();
    EXPECT_EQ(message.icon, MessageIcon::Error);
    EXPECT_EQ(message.title, kApplication);
    EXPECT_THAT(message.text, Not(HasSubstr(kLogins.primary.password)));
    EXPECT_THAT(message.text, Not(HasSubstr(kLogins.fallback.password)));
    const std::optional<Report> report = ParseReport(message.text);
    EXPECT_TRUE(report.has_value()) << message.text;
    if (!report) return {};
    EXPECT_EQ(report->number, number) << message.text;
    EXPECT_THAT(report->description, Not(IsEmpty()));
    EXPECT_THAT(report->source, Not(IsEmpty()));
    // The failed run must not have replaced the values from StorePrevious, so a test without that
    // call fails here.
    EXPECT_EQ(StoredOnDisk("ADOProvider"), "anterior proveedor");
    EXPECT_EQ(StoredOnDisk("ADODataSource"), "ANTERIOR");
    EXPECT_EQ(StoredOnDisk("ADOServer"), "VIEJO");
    return *report;
  }

#ifdef _WIN32
  // The file hive exists only outside Windows; this store keeps the values in memory.
  mutable support::MemoryRegistry hive;
#else
  // Declared before the hive, whose paths come from it, and so removed only after the hive is
  // gone.
  TemporaryDirectory hives;
  settings::FileHive hive{hives.path() / "machine.reg", hives.path() / "user.reg"};
#endif
  settings::modRegistro registro{hive, settings::NumberLocale{}};
  settings::UserSettings userSettings{hive};
  support::RecordingBackupHost host;
  support::FixedClock clock{{2026, 3, 7, 9, 5}};
  std::unique_ptr<StandinProcess> standin;
};

TEST_F(BackupRunIntegrationTest, GoodBackupLandsAsTheNamedFileAndStoresTheValues) {
  StartStandin();

  EXPECT_TRUE(Run());

  const fs::path file = standin->backupFolder() / kFileName;
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_THAT(BackupBatches(),
              ElementsAre("BACKUP DATABASE [Torvane2k] TO DISK = N'" +
                          standin->backupFolder().string() + "/" + kFileName + "'"));
  EXPECT_THAT(Logins(), ElementsAre("sa accepted"));
  EXPECT_THAT(host.messages(), ElementsAre(ShownMessage{"Copia de base de datos exitosa",
                                                        MessageIcon::Information, kApplication}));
  EXPECT_EQ(StoredOnDisk("ADOProvider"), kSqlServer);
  EXPECT_EQ(StoredOnDisk("ADODataSource"), kDatabase);
  EXPECT_EQ(StoredOnDisk("ADOServer"), standin->serverAddress());
  EXPECT_EQ(userSettings.GetSetting(kApplication, "Configuracion", "Destino"),
            standin->backupFolder().string() + "/");
}

TEST_F(BackupRunIntegrationTest, QuotedNamesReachTheServerIntact) {
  StandinOptions options;
  // The bracket and the apostrophe are the characters that would end the quoted name or text
  // early. Each is doubled: Tor]vane becomes [Tor]]vane] and O'Hara becomes O''Hara.
  options.databases = {{"Tor]vane"}};
  StartStandin(options);
#ifdef _WIN32
  // Windows reads narrow paths in the ANSI code page and joins them with backslashes; the
  // stand-in on the Linux host wants the UTF-8 text with "/".
  const std::string text = standin->backupFolder().string() + "/O'Hara ñ";
  const fs::path folder(std::u8string(text.begin(), text.end()));
  fs::create_directories(folder);
  host.database = "Tor]vane";
  host.destination = text + "/";
#else
  const fs::path folder = standin->backupFolder() / "O'Hara ñ";
  // The folder has to exist beforehand; a missing one is answered with error 3201, as a later test
  // shows.
  fs::create_directories(folder);
  host.database = "Tor]vane";
  host.destination = folder.string() + "/";
#endif

  EXPECT_TRUE(Run());

  EXPECT_TRUE(fs::is_regular_file(folder / kFileName));
  EXPECT_THAT(BackupBatches(),
              ElementsAre("BACKUP DATABASE [Tor]]vane] TO DISK = N'" +
                          standin->backupFolder().string() + "/O''Hara ñ/" + kFileName + "'"));
}

// The statement carries no options, so a second run within the same minute appends a second
// backup set to the same file instead of replacing it.
TEST_F(BackupRunIntegrationTest, SecondRunInTheSameMinuteAppendsASecondSet) {
  StartStandin();

  EXPECT_TRUE(Run());
  EXPECT_TRUE(Run());

  std::vector<int> sets;
  for (const auto& event : standin->events("backup")) {
#ifdef _WIN32
    EXPECT_EQ(event.at("path"), (standin->backupFolder() / kFileName).generic_string());
#else
    EXPECT_EQ(event.at("path"), (standin->backupFolder() / kFileName).string());
#endif
    sets.push_back(event.at("set"));
  }
  EXPECT_THAT(sets, ElementsAre(1, 2));
}

// An empty folder leaves a bare file name, which the server puts in its own default folder.
TEST_F(BackupRunIntegrationTest, EmptyDestinationLeavesThePlaceToTheServer) {
  StartStandin();
  host.destination = "";

  EXPECT_TRUE(Run());

  EXPECT_THAT(BackupBatches(),
              ElementsAre("BACKUP DATABASE [Torvane2k] TO DISK = N'" + kFileName + "'"));
  EXPECT_TRUE(fs::is_regular_file(standin->backupFolder() / kFileName));
  EXPECT_EQ(userSettings.GetSetting(kApplication, "Configuracion", "Destino"), "");
}

TEST_F(BackupRunIntegrationTest, RefusedPrimaryLoginFallsBackWithoutShowingIt) {
  StandinOptions options;
  // Replaces the account list, so sa is unknown to the server and the first login is refused.
  options.accounts = {{"sistema", "Clave-sistema-1"}};
  StartStandin(options);

  EXPECT_TRUE(Run());

  EXPECT_THAT(Logins(), ElementsAre("sa refused", "sistema accepted"));
  EXPECT_TRUE(fs::is_regular_file(standin->backupFolder() / kFileName));
  EXPECT_THAT(host.messages(), ElementsAre(ShownMessage{"Copia de base de datos exitosa",
                                                        MessageIcon::Information, kApplication}));
  EXPECT_EQ(StoredOnDisk("ADODataSource"), kDatabase);
}

TEST_F(BackupRunIntegrationTest, BothLoginsRefusedReportTheFallbacksFailure) {
  StandinOptions options;
  options.accounts = {{"otro", "x"}};
  StartStandin(options);
  StorePrevious();

  EXPECT_FALSE(Run());

  EXPECT_THAT(Logins(), ElementsAre("sa refused", "sistema refused"));
  EXPECT_EQ(ExpectOneReport(18456).description, "Login failed for user 'sistema'.");
  EXPECT_THAT(BackupBatches(), IsEmpty());
}

TEST_F(BackupRunIntegrationTest, DatabaseUnknownToTheLoginIsRefusedAtLogin) {
  StartStandin();
  StorePrevious();
  // Set before the run, the name already goes out with the login, which fails with 4060. The next
  // test changes it later and gets 911.
  host.database = "NoExiste";

  EXPECT_FALSE(Run());

  const Report report = ExpectOneReport(4060);
  EXPECT_THAT(report.description, HasSubstr("\"NoExiste\""));
  EXPECT_THAT(report.hint.value_or(""), HasSubstr("base de datos «NoExiste»"));
}

// The database field is read again for the statement: a name changed after the connection
// was opened reaches the server, which does not know it.
TEST_F(BackupRunIntegrationTest, UnknownDatabaseInTheStatementReports911) {
  StartStandin();
  StorePrevious();
  // Successive reads give successive values: the connection opens with Torvane2k and the statement
  // then names NoExiste.
  host.database.Script({kDatabase, "NoExiste"});

  EXPECT_FALSE(Run());

  const Report report = ExpectOneReport(911);
  EXPECT_EQ(report.description,
            "Database 'NoExiste' does not exist. Make sure that the name is entered correctly.");
  EXPECT_THAT(report.hint.value_or(""), HasSubstr("ninguna base de datos «NoExiste»"));
}

TEST_F(BackupRunIntegrationTest, UnwritableFolderReports3201) {
  StartStandin();
  StorePrevious();
  host.destination = (standin->backupFolder() / "falta").string() + "/";

  EXPECT_FALSE(Run());

  const Report report = ExpectOneReport(3201);
  EXPECT_THAT(report.description, StartsWith("Cannot open backup device '"));
  EXPECT_THAT(report.hint.value_or(""), HasSubstr("ruta del servidor"));
  EXPECT_FALSE(fs::exists(standin->backupFolder() / "falta"));
  // The destination is kept even though the backup failed, unlike the three connection values,
  // which ExpectOneReport has just found unchanged.
  EXPECT_EQ(userSettings.GetSetting(kApplication, "Configuracion", "Destino"),
            (standin->backupFolder() / "falta").string() + "/");
}

TEST_F(BackupRunIntegrationTest, StatementTimeOutCancelsTheBackupOnTheServer) {
  StandinOptions options;
  // A delay of 60 seconds against a limit of 1 second leaves no doubt that the time-out comes
  // first.
  options.backupDelayMs = 60000;
  StartStandin(options);
  StorePrevious();

  EXPECT_FALSE(Run(1));

  EXPECT_THAT(ExpectOneReport(-2147217871).hint.value_or(""),
              HasSubstr("no terminó en el tiempo máximo"));
  EXPECT_TRUE(standin->WaitForEvent("attention"));
  // Waits for a backup event with this outcome; value() supplies an empty text for events that
  // carry none.
  EXPECT_TRUE(standin->WaitForEvent("backup", [](const nlohmann::json& event) {
    return event.value("outcome", "") == "cancelled";
  }));
  EXPECT_FALSE(fs::exists(standin->backupFolder() / kFileName));
}

TEST_F(BackupRunIntegrationTest, UnreachableServerReportsTheFallbacksFailure) {
  StartStandin();
  StorePrevious();
  const int port = ClosedLoopbackPort();
  host.server = "127.0.0.1," + std::to_string(port);

  EXPECT_FALSE(Run());

  EXPECT_THAT(ExpectOneReport(-2147467259).hint.value_or(""),
              HasSubstr("puerto TCP " + std::to_string(port)));
  EXPECT_THAT(standin->events("connect"), IsEmpty());
}

TEST_F(BackupRunIntegrationTest, ConnectionCutDuringTheBackupIsReported) {
  StandinOptions options;
  options.closeMidBackup = true;
  StartStandin(options);
  StorePrevious();

  EXPECT_FALSE(Run());

  // The number is the same as for an unreachable server, so the missing hint is what tells the two
  // cases apart.
  EXPECT_EQ(ExpectOneReport(-2147467259).hint, std::nullopt)
      << "a connection broken off is no unreachable server";
  EXPECT_TRUE(standin->WaitForEvent("backup", [](const nlohmann::json& event) {
    return event.value("outcome", "") == "aborted";
  }));
}

}  // namespace
}  // namespace torvane::backup
