#include <string>

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/OdbcConnection.h"
#include "support/StandinProcess.h"

namespace torvane::dbaccess {
namespace {

using support::StandinOptions;
using support::StandinProcess;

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
  OdbcSettings settings;
  settings.driver = "FreeTDS";
  settings.encryption = [&] { return EncryptionTexts{c.setting, std::nullopt, std::nullopt}; };
  OdbcConnection connection(settings);
  connection.SetConnectionString("Provider=SQLOLEDB;Server=" + standin.serverAddress() +
                                 ";UID=sa;PWD=Clave-sa-1;");
  try {
    connection.Open();
    EXPECT_TRUE(c.connects);
  } catch (const Failure& failure) {
    EXPECT_FALSE(c.connects) << failure.description();
    // rfind with position 0 is a prefix test: the text must start with the fixed sentence and the
    // setting, and what follows is left open.
    EXPECT_EQ(failure.description().rfind(std::string(kEncryptionFailedText) + c.setting, 0), 0u)
        << failure.description();
    // The attempt must end before any login is recorded, not after one.
    EXPECT_TRUE(standin.events("login").empty());
    return;
  }
  const auto logins = standin.events("login");
  // An ASSERT rather than an EXPECT, because the lines below read logins[0].
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].value("protection", ""), c.protection);
  // Both "login only" and "everything" count as encrypted; only "none" expects false.
  EXPECT_EQ(logins[0].value("encrypted", false), c.protection != "none");
  EXPECT_NO_THROW(connection.Execute("sp_databases"));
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

}  // namespace
}  // namespace torvane::dbaccess
