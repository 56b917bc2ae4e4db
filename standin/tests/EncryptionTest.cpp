#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OdbcClient.h"
#include "standin/Prelogin.h"
#include "support/StandinProcess.h"

namespace torvane::standin {
namespace {

// One row of the negotiation table: the server's setting and the client's byte go in, the answer
// byte and the resulting protection come out. An empty client value stands for a client that sent
// no encryption option.
struct AgreementCase {
  ServerEncryption server;
  std::optional<std::uint8_t> client;
  std::uint8_t answer;
  Protection protection;
};

class NegotiationTest : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(NegotiationTest, AnswersAsSqlServerDoes) {
  const AgreementCase& c = GetParam();
  const EncryptionAgreement agreement = NegotiateEncryption(c.server, c.client);
  EXPECT_EQ(agreement.answer, c.answer);
  EXPECT_EQ(agreement.protection, c.protection);
  // Building the response and parsing it again shows that the answer byte survives the packet
  // format.
  EXPECT_EQ(ParsePrelogin(BuildPreloginResponse(agreement.answer)).encryption, c.answer);
}

using enum ServerEncryption;
// A missing client option is treated like kEncryptOff. A refused pair still gets an answer that
// states the server's position: Forced replies kEncryptRequired to a client that cannot encrypt,
// and NotSupported replies kEncryptNotSupported to one that insists.
INSTANTIATE_TEST_SUITE_P(
    Table, NegotiationTest,
    ::testing::Values(
        AgreementCase{Offered, kEncryptOff, kEncryptOff, Protection::LoginOnly},
        AgreementCase{Offered, std::nullopt, kEncryptOff, Protection::LoginOnly},
        AgreementCase{Offered, kEncryptOn, kEncryptOn, Protection::Everything},
        AgreementCase{Offered, kEncryptRequired, kEncryptOn, Protection::Everything},
        AgreementCase{Offered, 0x81, kEncryptOn, Protection::Everything},
        // A client that cannot encrypt must hear so back, or FreeTDS starts a handshake.
        AgreementCase{Offered, kEncryptNotSupported, kEncryptNotSupported, Protection::None},
        AgreementCase{Forced, kEncryptOff, kEncryptRequired, Protection::Everything},
        AgreementCase{Forced, kEncryptOn, kEncryptOn, Protection::Everything},
        AgreementCase{Forced, kEncryptNotSupported, kEncryptRequired, Protection::Refused},
        AgreementCase{NotSupported, kEncryptOff, kEncryptNotSupported, Protection::None},
        AgreementCase{NotSupported, kEncryptNotSupported, kEncryptNotSupported, Protection::None},
        AgreementCase{NotSupported, kEncryptOn, kEncryptNotSupported, Protection::Refused},
        AgreementCase{NotSupported, kEncryptRequired, kEncryptNotSupported, Protection::Refused}));

struct DriverCase {
  std::string server;   // the stand-in's "encryption"
  std::string freeTds;  // FreeTDS's Encryption=
  bool connects;
  std::string protection;  // what the stand-in records of the login
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique:
// "not_supported" with "require" gives not_supported_require.
std::string CaseName(const ::testing::TestParamInfo<DriverCase>& test) {
  return test.param.server + "_" + test.param.freeTds;
}

class FreeTdsEncryptionTest : public ::testing::TestWithParam<DriverCase> {};

// The stand-in's own record says whether the login, and so the password, crossed inside TLS:
// what a client asks for proves nothing by itself.
TEST_P(FreeTdsEncryptionTest, ConnectsOnlyWhereBothSidesAgreeAndRecordsWhatWasEncrypted) {
  const DriverCase& c = GetParam();
  support::StandinOptions options;
  options.encryption = c.server;
  // Declared before the client, so it is destroyed after it and is still running when the client
  // disconnects.
  const support::StandinProcess server(options);
  clients::OdbcClient client;
  const clients::OdbcOutcome outcome =
      client.Connect(server.port(), "sa", "Clave-sa-1", "", 15, "Encryption=" + c.freeTds);
  EXPECT_EQ(SQL_SUCCEEDED(outcome.code), c.connects) << ::testing::PrintToString(outcome.messages);
  const auto logins = server.events("login");
  if (!c.connects) {
    // Refusal comes before the login is handled, so there is no login event, just a disconnect.
    // That is recorded in another process, hence the wait; rfind with position 0 tests for a
    // prefix, whatever follows it.
    EXPECT_TRUE(logins.empty());
    EXPECT_TRUE(server.WaitForEvent("disconnect", [](const auto& event) {
      return event.value("reason", "").rfind("encryption refused", 0) == 0;
    }));
    return;
  }
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].value("protection", ""), c.protection);
  // "login only" counts as encrypted too, since the login itself went through TLS.
  EXPECT_EQ(logins[0].value("encrypted", false), c.protection != "none");
  // Searches the whole event as text, so the password may not appear under any key.
  EXPECT_EQ(logins[0].dump().find("Clave-sa-1"), std::string::npos);
  const auto tls = server.events("tls");
  // One handshake is recorded whether TLS covers the login or the full session, and none without
  // encryption.
  ASSERT_EQ(tls.size(), c.protection != "none" ? 1u : 0u);
  if (!tls.empty()) {
    EXPECT_EQ(tls[0].value("protocol", ""), "TLSv1.2");
  }
  // The session goes on in whatever form was agreed.
  EXPECT_EQ(client.Execute("sp_databases").rows.size(), 3u);
}

// Encryption=off makes FreeTDS say that it cannot encrypt. That gives "none" against a server set
// to "off", which would otherwise protect the login, and a refusal against "required". Rows that
// do not connect leave the protection empty because there is no login to compare.
INSTANTIATE_TEST_SUITE_P(Modes, FreeTdsEncryptionTest,
                         ::testing::Values(DriverCase{"off", "request", true, "login only"},
                                           DriverCase{"off", "require", true, "everything"},
                                           DriverCase{"off", "off", true, "none"},
                                           DriverCase{"required", "request", true, "everything"},
                                           DriverCase{"required", "require", true, "everything"},
                                           DriverCase{"required", "off", false, ""},
                                           DriverCase{"not_supported", "request", true, "none"},
                                           DriverCase{"not_supported", "off", true, "none"},
                                           DriverCase{"not_supported", "require", false, ""}),
                         CaseName);

}  // namespace
}  // namespace torvane::standin
