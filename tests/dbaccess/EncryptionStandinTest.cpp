#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/Encryption.h"
#include "dbaccess/OdbcConnection.h"
#include "support/StandinProcess.h"
#include "support/TestAuthority.h"

namespace torvane::dbaccess {
namespace {

using support::StandinOptions;
using support::StandinProcess;

// A connection to the stand-in through the FreeTDS driver, with the encryption settings as
// an operator writes them.
std::unique_ptr<OdbcConnection> ConnectionTo(const StandinProcess& standin,
                                             const EncryptionTexts& texts) {
  OdbcSettings settings;
  settings.driver = "FreeTDS";
  settings.encryption = [texts] { return texts; };
  auto connection = std::make_unique<OdbcConnection>(settings);
  connection->SetConnectionString("Provider=SQLOLEDB;Server=" + standin.serverAddress() +
                                  ";UID=sa;PWD=Clave-sa-1;");
  return connection;
}

// Opens it: the failure, or none.
std::optional<Failure> OpenFailure(OdbcConnection& connection) {
  try {
    connection.Open();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

struct SettingCase {
  std::string setting;  // TORVANE_ENCRYPT
  std::string server;   // the stand-in's encryption
  bool connects;
  std::string protection;  // as the stand-in records the login
};

// Joins the two fields with an underscore, so "no" and "off" give no_off. GoogleTest needs unique
// names made of letters, digits and underscores, so a pair may be listed only once.
std::string CaseName(const ::testing::TestParamInfo<SettingCase>& test) {
  return test.param.setting + "_" + test.param.server;
}

class EncryptionSettingTest : public ::testing::TestWithParam<SettingCase> {};

// What the stand-in records is the proof: the password crossed inside TLS or it did not.
TEST_P(EncryptionSettingTest, ConnectsWhereTheServerCanAndSaysWhyWhereItCannot) {
  const SettingCase& c = GetParam();
  StandinOptions options;
  options.encryption = c.server;
  const StandinProcess standin(options);
  const auto connection = ConnectionTo(standin, {c.setting, std::nullopt, std::nullopt});
  if (const auto failure = OpenFailure(*connection)) {
    EXPECT_FALSE(c.connects) << failure->description();
    EXPECT_EQ(failure->description().rfind(
                  std::string(kEncryptionFailedText) + "TORVANE_ENCRYPT=" + c.setting, 0),
              0u)
        << failure->description();
    EXPECT_TRUE(standin.events("login").empty());
    return;
  }
  EXPECT_TRUE(c.connects);
  const auto logins = standin.events("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].value("protection", ""), c.protection);
  EXPECT_EQ(logins[0].value("encrypted", false), c.protection != "none");
  EXPECT_NO_THROW(connection->Execute("sp_databases"));
}

INSTANTIATE_TEST_SUITE_P(Settings, EncryptionSettingTest,
                         ::testing::Values(SettingCase{"optional", "off", true, "login only"},
                                           SettingCase{"optional", "required", true, "everything"},
                                           SettingCase{"optional", "not_supported", true, "none"},
                                           SettingCase{"mandatory", "off", true, "everything"},
                                           SettingCase{"mandatory", "required", true, "everything"},
                                           SettingCase{"mandatory", "not_supported", false, ""},
                                           SettingCase{"no", "off", true, "none"},
                                           SettingCase{"no", "not_supported", true, "none"}),
                         CaseName);

#ifdef _WIN32
// The FreeTDS driver of Windows is given no private configuration: a check asked of it is
// refused with a sentence before anything is sent, never silently skipped.
TEST(CertificateCheckTest, IsRefusedWithASentenceWhereTheDriverCannotCheck) {
  const StandinProcess standin;
  const auto connection = ConnectionTo(standin, {std::nullopt, "no", std::nullopt});
  const auto failure = OpenFailure(*connection);
  ASSERT_TRUE(failure.has_value()) << "connected without the check";
  EXPECT_EQ(failure->description(), kFreeTdsCheckUnavailableText);
  EXPECT_TRUE(standin.events("connect").empty());
}
#else
// The server's certificate, made out by the test's own authorities.
enum class ServerCertificate {
  Right,        // for 127.0.0.1, signed by the authority the client names
  OtherIssuer,  // for 127.0.0.1, signed by another authority
  OtherName,    // signed by the right authority, for another host
};

struct CheckCase {
  std::string name;
  ServerCertificate certificate;
  std::string serverEncryption;
  std::optional<std::string> mode;
  std::optional<std::string> trust;
  bool namesCaFile;
  bool connects;
};

class CertificateCheckTest : public ::testing::TestWithParam<CheckCase> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("torvane-ca-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*folder_);
    const support::TestAuthority right("Torvane test authority");
    const support::TestAuthority other("Another authority");
    right.WriteCertificate(*folder_ / "ca.pem");
    right.IssueServerCertificate("IP:127.0.0.1", *folder_ / "right.pem", *folder_ / "right.key");
    other.IssueServerCertificate("IP:127.0.0.1", *folder_ / "other-issuer.pem",
                                 *folder_ / "other-issuer.key");
    right.IssueServerCertificate("DNS:otro.example,IP:127.0.0.2", *folder_ / "other-name.pem",
                                 *folder_ / "other-name.key");
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*folder_);
    delete folder_;
  }
  static std::filesystem::path* folder_;
};

std::filesystem::path* CertificateCheckTest::folder_ = nullptr;

// The proof is on the wire: a refused server never sees the login, so the password never
// reached it, and the failure says that it was the encryption's check.
TEST_P(CertificateCheckTest, LogsInOnlyToTheServerThatTheCheckAccepts) {
  const CheckCase& c = GetParam();
  const std::string stem = c.certificate == ServerCertificate::Right         ? "right"
                           : c.certificate == ServerCertificate::OtherIssuer ? "other-issuer"
                                                                             : "other-name";
  StandinOptions options;
  options.encryption = c.serverEncryption;
  options.tlsCertificate = *folder_ / (stem + ".pem");
  options.tlsKey = *folder_ / (stem + ".key");
  const StandinProcess standin(options);
  const std::optional<std::string> caFile =
      c.namesCaFile ? std::optional<std::string>((*folder_ / "ca.pem").string()) : std::nullopt;
  const auto connection = ConnectionTo(standin, {c.mode, c.trust, caFile});
  if (const auto failure = OpenFailure(*connection)) {
    EXPECT_FALSE(c.connects) << failure->description();
    EXPECT_TRUE(IsEncryptionRefusal(*failure)) << failure->description();
    EXPECT_TRUE(standin.events("login").empty());
    return;
  }
  EXPECT_TRUE(c.connects);
  const auto logins = standin.events("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].value("protection", ""), "everything");
  EXPECT_NO_THROW(connection->Execute("sp_databases"));
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, CertificateCheckTest,
    ::testing::Values(CheckCase{"RightAuthority", ServerCertificate::Right, "off", std::nullopt,
                                std::nullopt, true, true},
                      CheckCase{"RightAuthorityMandatory", ServerCertificate::Right, "off",
                                "mandatory", "no", true, true},
                      CheckCase{"AnotherAuthority", ServerCertificate::OtherIssuer, "off",
                                std::nullopt, std::nullopt, true, false},
                      CheckCase{"SystemAuthoritiesOnly", ServerCertificate::Right, "off",
                                std::nullopt, "no", false, false},
                      CheckCase{"AnotherHostName", ServerCertificate::OtherName, "off",
                                std::nullopt, std::nullopt, true, false},
                      // A check asked for is never given up for a server that cannot encrypt.
                      CheckCase{"NoDowngradeWithCaFile", ServerCertificate::Right, "not_supported",
                                "optional", std::nullopt, true, false},
                      CheckCase{"NoDowngradeWithTrustOff", ServerCertificate::Right,
                                "not_supported", std::nullopt, "no", false, false}),
    [](const ::testing::TestParamInfo<CheckCase>& test) { return test.param.name; });

TEST(CertificateCheckFilesTest, LeavesNoConfigurationBehind) {
  const char* set = std::getenv("FREETDSCONF");
  const std::string previous = set != nullptr ? set : "";
  // The private folder goes into the account's runtime folder: here one of the test's own.
  const std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / ("torvane-runtime-" + std::to_string(::getpid()));
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const StandinProcess standin;
  EXPECT_TRUE(OpenFailure(*ConnectionTo(standin, {std::nullopt, "no", std::nullopt})));
  ::unsetenv("XDG_RUNTIME_DIR");
  // An unset variable is left empty, which FreeTDS reads as unset.
  ASSERT_NE(std::getenv("FREETDSCONF"), nullptr);
  EXPECT_EQ(std::getenv("FREETDSCONF"), previous);
  EXPECT_TRUE(std::filesystem::is_empty(runtime));
  std::filesystem::remove_all(runtime);
}

#endif

}  // namespace
}  // namespace torvane::dbaccess
