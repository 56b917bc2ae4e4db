/*
 * Checks how ParseConfig turns a JSON document into settings: the defaults when little is given,
 * the values of a filled-in document, and the refusal of mistakes. The JSON is written inline and
 * handed over already parsed, so no file or running server is involved.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "standin/StandinConfig.h"

namespace torvane::standin {
namespace {

using nlohmann::json;

TEST(StandinConfig, DefaultsStandForAFreshServer) {
  const auto config = ParseConfig(json::parse(R"({"server_name": "TORVSRV"})"));
  // Asserted, not expected, because indexing a shorter vector below would be undefined.
  ASSERT_EQ(config.databases.size(), 4u);
  EXPECT_EQ(config.databases[0].name, "master");
  EXPECT_TRUE(config.accounts.empty());
  ASSERT_EQ(config.ssrpServers.size(), 1u);
  // With no ssrp section, the one announced server takes its name from server_name.
  EXPECT_EQ(config.ssrpServers[0].name, "TORVSRV");
  ASSERT_EQ(config.ssrpServers[0].instances.size(), 1u);
  EXPECT_EQ(config.ssrpServers[0].instances[0].name, "MSSQLSERVER");
  EXPECT_EQ(config.encryption, ServerEncryption::Offered);
  EXPECT_TRUE(config.tlsCertificate.empty());
}

TEST(StandinConfig, ReadsEverySection) {
  // The delays 5, 6, 7 and 8 all differ, so a value read from the wrong key shows up.
  const auto config = ParseConfig(json::parse(R"({
    "accounts": [{"user": "sa", "password": "x;y"}],
    "databases": [{"name": "Torvane2k", "size_kb": 10, "backup_bytes": 20}],
    "default_backup_folder": "/tmp/copias",
    "login_delay_ms": 5, "backup_delay_ms": 6,
    "faults": {"close_mid_backup": true, "answer_delay_ms": 7},
    "ssrp": {"servers": [{"name": "A", "delay_ms": 8,
                          "instances": [{"name": "SQLEXPRESS", "tcp_port": 1500}]}]},
    "encryption": "required", "tls": {"certificate": "/etc/c.pem", "key": "/etc/k.pem"}})"));
  EXPECT_EQ(config.accounts.at(0).password, "x;y");
  EXPECT_EQ(config.databases.at(0).sizeKb, 10);
  EXPECT_EQ(config.databases.at(0).backupBytes, 20u);
  EXPECT_EQ(config.defaultBackupFolder, "/tmp/copias");
  EXPECT_EQ(config.loginDelayMs, 5);
  EXPECT_EQ(config.backupDelayMs, 6);
  EXPECT_TRUE(config.faults.closeMidBackup);
  // A fault left out stays off even when another in the same section is on.
  EXPECT_FALSE(config.faults.closeAfterLogin);
  EXPECT_EQ(config.faults.answerDelayMs, 7);
  EXPECT_EQ(config.ssrpServers.at(0).delayMs, 8);
  EXPECT_EQ(config.ssrpServers.at(0).instances.at(0).tcpPort, 1500);
  EXPECT_EQ(config.encryption, ServerEncryption::Forced);
  EXPECT_EQ(config.tlsCertificate, "/etc/c.pem");
  EXPECT_EQ(config.tlsKey, "/etc/k.pem");
}

class BadConfigs : public ::testing::TestWithParam<const char*> {};

TEST_P(BadConfigs, AreRefused) {
  // The exception type matters: the JSON library's own errors do not derive from
  // std::invalid_argument, so one that escaped would fail the test.
  EXPECT_THROW(ParseConfig(json::parse(GetParam())), std::invalid_argument) << GetParam();
}

// The misspelled keys are deliberate: an unknown key must be refused at the top level and in
// nested objects, or a typing slip would quietly leave a default in force. The rest are wrong
// types, a negative delay, an unknown encryption word and a certificate without its key.
INSTANTIATE_TEST_SUITE_P(Mistakes, BadConfigs,
                         ::testing::Values(R"({"databse": []})", R"({"accounts": {"user": "sa"}})",
                                           R"({"accounts": [{"user": "sa", "pasword": "x"}]})",
                                           R"({"databases": [{"name": 5}]})",
                                           R"({"backup_delay_ms": -1})",
                                           R"({"faults": {"close_after_logon": true}})",
                                           R"({"ssrp": {"servers": [{"nombre": "A"}]}})", R"([])",
                                           R"({"encryption": "on"})",
                                           R"({"tls": {"certificate": "/etc/c.pem"}})"));

}  // namespace
}  // namespace torvane::standin
