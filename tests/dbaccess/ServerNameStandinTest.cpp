#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/OdbcConnection.h"
#include "support/LoopbackNetwork.h"
#include "support/StandinProcess.h"
#include "support/TestAuthority.h"

namespace torvane::dbaccess {
namespace {

using support::StandinListen;
using support::StandinOptions;
using support::StandinProcess;

constexpr int kDefaultPort = 1433;
constexpr int kBrowserPort = 1434;
const std::string kPassword = "Clave-sa-1";

// The server name in double quotes, so that the OLE DB reading keeps its blanks.
std::string ConnectionString(const std::string& server) {
  std::string quoted = "\"";
  for (const char c : server) {
    quoted += c;
    // A quote inside the name is doubled, so a"b goes out as "a""b" and does not end the quoted
    // value early.
    if (c == '"') quoted += '"';
  }
  return "Provider=SQLOLEDB;Server=" + quoted + "\";Database=Torvane2k;UID=sa;PWD=" + kPassword +
         ";";
}

// Backs up through the FreeTDS driver to the server the name leads to; the failure's
// description when that fails.
std::string BackUpThrough(const std::string& server, const EncryptionTexts& encryption = {}) {
  OdbcSettings settings;
  settings.driver = "FreeTDS";
  // The callback holds its own copy of the texts, so it does not depend on how long the caller's
  // argument lives.
  settings.encryption = [encryption] { return encryption; };
  OdbcConnection connection(settings);
  connection.SetMode(1);
  connection.SetConnectionString(ConnectionString(server));
  try {
    // Opening and executing share one try, so a refused connection and a failed backup both come
    // back as text. Exceptions other than Failure pass through and fail the test.
    connection.Open();
    connection.Execute("BACKUP DATABASE [Torvane2k] TO DISK = N'copia.bak'", -1);
  } catch (const Failure& failure) {
    return failure.description();
  }
  return "";
}

// An event without an outcome reads as an empty text and is not counted, so only backups that ran
// to their end add to the number.
std::size_t Backups(const StandinProcess& standin) {
  std::size_t completed = 0;
  for (const auto& event : standin.events("backup")) {
    if (event.value("outcome", "") == "completed") ++completed;
  }
  return completed;
}

// A default instance on 127.0.0.1:1433 whose SQL Server Browser (UDP 1434) also names an
// instance CONTA of another server on a port of its own, as on a machine with both.
nlohmann::json DefaultInstanceConfig(int contaPort, const StandinOptions& options = {}) {
  // The caller's options are written first and the browser section is added to them, so TLS
  // settings survive.
  nlohmann::json config = options.ToJson();
  config["ssrp"] = {
      {"servers",
       {{{"name", "STANDIN"},
         {"instances",
          {{{"name", "MSSQLSERVER"}}, {{"name", "CONTA"}, {"tcp_port", contaPort}}}}}}}};
  return config;
}

class ServerNameStandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::InLoopbackOnlyNetwork()) {
      GTEST_SKIP() << "needs a network namespace with loopback only (scripts/test runs the "
                      "suite in one), so that ports 1433 and 1434 belong to this test";
    }
  }
};

TEST_F(ServerNameStandinTest, EveryWayOfNamingTheServerBacksUpOnTheInstanceItNames) {
  const StandinProcess conta(StandinOptions{}, StandinListen{"127.0.0.1", 0, -1});
  const StandinProcess standard(DefaultInstanceConfig(conta.port()),
                                StandinListen{"127.0.0.1", kDefaultPort, kBrowserPort});
  struct Case {
    std::string server;
    // A reference, so both processes have to be declared before the cases and outlive them.
    const StandinProcess& reached;
  };
  const std::vector<Case> cases{
      {"127.0.0.1", standard},
      {"(local)", standard},
      {".", standard},
      {"localhost", standard},
      {"tcp:127.0.0.1", standard},
      {"  127.0.0.1  ", standard},
      {"127.0.0.1,1433", standard},
      {"tcp:127.0.0.1,1433", standard},
      {"127.0.0.1\\MSSQLSERVER", standard},
      {"127.0.0.1\\CONTA", conta},
      {"(local)\\CONTA", conta},
      {"127.0.0.1," + std::to_string(conta.port()), conta},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("server " + c.server);
    const std::size_t before = Backups(c.reached);
    EXPECT_EQ(BackUpThrough(c.server), "");
    EXPECT_EQ(Backups(c.reached), before + 1);
  }
  // Nine names lead to standard and three to conta, twelve in all. A backup that also ran on the
  // wrong server would raise the sum above that.
  EXPECT_EQ(Backups(standard) + Backups(conta), cases.size());
}

// The certificate check names the server through a configuration section of its own: by its
// port, or by its instance, which FreeTDS then asks the host's SQL Server Browser for.
TEST_F(ServerNameStandinTest, TheCertificateIsCheckedWhicheverWayTheServerIsNamed) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("torvane-names-ca-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const support::TestAuthority right("Torvane test authority");
  const support::TestAuthority other("Another authority");
  // Only this authority's certificate is given to the client. Both server certificates name the
  // same address, so the issuer is what tells them apart.
  right.WriteCertificate(folder / "ca.pem");
  right.IssueServerCertificate("IP:127.0.0.1", folder / "right.pem", folder / "right.key");
  other.IssueServerCertificate("IP:127.0.0.1", folder / "other.pem", folder / "other.key");
  StandinOptions genuine;
  genuine.tlsCertificate = folder / "right.pem";
  genuine.tlsKey = folder / "right.key";
  StandinOptions impostor = genuine;
  impostor.tlsCertificate = folder / "other.pem";
  impostor.tlsKey = folder / "other.key";
  const StandinProcess conta(impostor, StandinListen{"127.0.0.1", 0, -1});
  const StandinProcess standard(DefaultInstanceConfig(conta.port(), genuine),
                                StandinListen{"127.0.0.1", kDefaultPort, kBrowserPort});
  const EncryptionTexts check{std::nullopt, std::nullopt, (folder / "ca.pem").string()};

  for (const std::string server : {"127.0.0.1", "localhost", "127.0.0.1,1433",
                                   "127.0.0.1\\MSSQLSERVER", "(local)\\MSSQLSERVER"}) {
    SCOPED_TRACE("server " + server);
    EXPECT_EQ(BackUpThrough(server, check), "");
  }
  EXPECT_EQ(Backups(standard), 5u);
  for (const std::string& server :
       {std::string("127.0.0.1\\CONTA"), "127.0.0.1," + std::to_string(conta.port())}) {
    SCOPED_TRACE("server " + server);
    // A search limited to position 0 gives 0 only when the description starts with the text; what
    // follows it may vary.
    EXPECT_EQ(BackUpThrough(server, check).rfind(kEncryptionFailedText, 0), 0u);
  }
  // The refusal has to come before the login, or the client would have sent its credentials to a
  // server whose certificate it rejects.
  EXPECT_TRUE(conta.events("login").empty());
  std::filesystem::remove_all(folder);
}

TEST_F(ServerNameStandinTest, AnIpv6LiteralReachesTheDefaultPortWithOrWithoutBrackets) {
  const StandinProcess standard(StandinOptions{}, StandinListen{"::1", kDefaultPort, -1});
  // The colons of the address must not be taken for a prefix or a port: in ::1,1433 only the comma
  // starts the port, and in tcp:[::1] only the first colon ends the prefix.
  for (const std::string server : {"::1", "[::1]", "[::1],1433", "::1,1433", "tcp:[::1]"}) {
    SCOPED_TRACE("server " + server);
    EXPECT_EQ(BackUpThrough(server), "");
  }
  EXPECT_EQ(Backups(standard), 5u);
}

}  // namespace
}  // namespace torvane::dbaccess
