/*
 * Checks, with no server and no driver loaded, how the encryption settings turn into ODBC
 * attributes. Rows of two tables go through ParseEncryptionSettings and then EncryptionAttributes:
 * one table expects a list of attributes, the other a Failure with its number and whole text. The
 * remaining tests cover attributes that an operator writes by hand, where a keyword found in that
 * text must displace the mapped attribute of the same name. The expected strings are compared
 * whole, so a change in wording, order or spacing shows here.
 */
#include "dbaccess/Encryption.h"

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/OdbcConnectionString.h"
#include "dbaccess/OleDbConnectionString.h"

namespace torvane::dbaccess {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The name alone selects the dialect: FreeTDS takes Encryption, the other three take Encrypt
// together with TrustServerCertificate.
const std::string kFreeTds = "FreeTDS";
const std::string kDriver18 = "ODBC Driver 18 for SQL Server";
const std::string kDriver17 = "ODBC Driver 17 for SQL Server";
const std::string kWindows = "SQL Server";

// An unset setting is std::nullopt and one set to nothing is an empty string; the first two rows
// of the table expect the default from both.
struct MappingCase {
  std::optional<std::string> mode;
  std::optional<std::string> trust;
  std::optional<std::string> caFile;
  std::string driver;
  // Compared as a vector, so the order of the attributes counts as well as their content.
  Attributes attributes;
};

class EncryptionMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(EncryptionMappingTest, GivesEachDriverItsOwnKeywords) {
  const MappingCase& c = GetParam();
  // For example, "optional" with trust "no" on driver 18 gives Encrypt=Mandatory and
  // TrustServerCertificate=no, because asking for the check raises the mode.
  EXPECT_EQ(EncryptionAttributes(ParseEncryptionSettings(c.mode, c.trust, c.caFile), c.driver),
            c.attributes);
}

// One default has three spellings: request for FreeTDS, Optional for driver 18 and no for driver
// 17. The rows also fix that case and surrounding blanks are ignored ("Mandatory", " yes ", "NO"),
// and that strict sends no TrustServerCertificate.
INSTANTIATE_TEST_SUITE_P(
    Table, EncryptionMappingTest,
    ::testing::Values(
        // The default: encrypt what the server offers, take its certificate as it is.
        MappingCase{
            std::nullopt, std::nullopt, std::nullopt, kFreeTds, {{"Encryption", "request"}}},
        MappingCase{
            "", "", "", kDriver18, {{"Encrypt", "Optional"}, {"TrustServerCertificate", "yes"}}},
        MappingCase{std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    kDriver17,
                    {{"Encrypt", "no"}, {"TrustServerCertificate", "yes"}}},
        MappingCase{"Mandatory", std::nullopt, std::nullopt, kFreeTds, {{"Encryption", "require"}}},
        MappingCase{"mandatory",
                    std::nullopt,
                    std::nullopt,
                    kDriver18,
                    {{"Encrypt", "Mandatory"}, {"TrustServerCertificate", "yes"}}},
        MappingCase{" yes ",
                    std::nullopt,
                    std::nullopt,
                    kWindows,
                    {{"Encrypt", "yes"}, {"TrustServerCertificate", "yes"}}},
        MappingCase{"strict", std::nullopt, std::nullopt, kDriver18, {{"Encrypt", "Strict"}}},
        MappingCase{"no", std::nullopt, std::nullopt, kFreeTds, {{"Encryption", "off"}}},
        MappingCase{"false",
                    std::nullopt,
                    std::nullopt,
                    kDriver18,
                    {{"Encrypt", "Optional"}, {"TrustServerCertificate", "yes"}}},
        // Validation asked for.
        MappingCase{"mandatory",
                    "no",
                    std::nullopt,
                    kDriver18,
                    {{"Encrypt", "Mandatory"}, {"TrustServerCertificate", "no"}}},
        // FreeTDS takes the check from its configuration file's server section; asking
        // for it makes encryption mandatory for every driver.
        MappingCase{"mandatory", "NO", std::nullopt, kFreeTds, {{"Encryption", "require"}}},
        MappingCase{
            std::nullopt, std::nullopt, "/etc/ssl/ca.pem", kFreeTds, {{"Encryption", "require"}}},
        MappingCase{"optional",
                    "no",
                    std::nullopt,
                    kDriver18,
                    {{"Encrypt", "Mandatory"}, {"TrustServerCertificate", "no"}}},
        MappingCase{std::nullopt,
                    "no",
                    std::nullopt,
                    kDriver17,
                    {{"Encrypt", "yes"}, {"TrustServerCertificate", "no"}}},
        MappingCase{std::nullopt, "yes", std::nullopt, kFreeTds, {{"Encryption", "request"}}}));

// The inputs are those of the mapping table, but the row carries the complete description that the
// refusal must show.
struct RefusalCase {
  std::optional<std::string> mode;
  std::optional<std::string> trust;
  std::optional<std::string> caFile;
  std::string driver;
  std::string description;
};

class EncryptionRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EncryptionRefusalTest, SaysWhatCannotBeDoneAndHow) {
  const RefusalCase& c = GetParam();
  try {
    // Both calls stand inside the try, so a row passes whichever of the two refuses; the returned
    // attributes are of no interest.
    EncryptionAttributes(ParseEncryptionSettings(c.mode, c.trust, c.caFile), c.driver);
    // FAIL returns from the test and throws no Failure, so the handler below cannot swallow it.
    FAIL() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrorInvalidSetting);
    EXPECT_EQ(failure.description(), c.description);
  }
}

// The first two rows hold unknown words, which the message repeats with a full stop after them.
// The others hold words that are valid alone but clash: a CA file with trust "yes", a check with
// encryption off, or a strict mode or CA file that the chosen driver does not support.
INSTANTIATE_TEST_SUITE_P(
    Table, EncryptionRefusalTest,
    ::testing::Values(
        RefusalCase{"sometimes", std::nullopt, std::nullopt, kFreeTds,
                    std::string(kEncryptValueText) + "sometimes."},
        RefusalCase{std::nullopt, "maybe", std::nullopt, kFreeTds,
                    std::string(kTrustValueText) + "maybe."},
        RefusalCase{std::nullopt, "yes", "/etc/ssl/ca.pem", kFreeTds, kTrustAndCaFileText},
        RefusalCase{"no", "no", std::nullopt, kFreeTds, kCheckWithoutEncryptionText},
        RefusalCase{"false", std::nullopt, "/etc/ssl/ca.pem", kDriver18,
                    kCheckWithoutEncryptionText},
        RefusalCase{"strict", std::nullopt, std::nullopt, kFreeTds, kStrictNotSupportedText},
        RefusalCase{"strict", std::nullopt, std::nullopt, kDriver17, kStrictNotSupportedText},
        RefusalCase{std::nullopt, std::nullopt, "/etc/ssl/ca.pem", kDriver18,
                    kCaFileNotSupportedText}));

TEST(EncryptionOverrideTest, TheOperatorsAttributesTakeThePlaceOfTheMappedOnes) {
  // The std::nullopt is the database, which is why neither expected string has a DATABASE
  // attribute.
  const OleDbConnectionString attributes{"SQLOLEDB", "SRV1", std::nullopt, "sa", "x"};
  // "encrypt" matches the mapped Encrypt despite its case, so only that one is dropped;
  // TrustServerCertificate stays, and the operator's text comes last as written.
  EXPECT_EQ(BuildOdbcConnectionString(attributes, kDriver18, "encrypt=Strict", {}),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV1;UID=sa;PWD=x;"
            "TrustServerCertificate=yes;encrypt=Strict;");
  // The blanks around Encryption do not hide it, so the mapped Encryption=request is gone. The
  // second Encryption lies inside the braces and belongs to the value of X.
  EXPECT_EQ(
      BuildOdbcConnectionString(attributes, kFreeTds, " Encryption = off ;X={a;Encryption=b}", {}),
      "DRIVER={FreeTDS};SERVER=SRV1,1433;UID=sa;PWD=x;TDS_Version=7.4;ClientCharset=UTF-8;"
      "Encryption = off ;X={a;Encryption=b};");
}

TEST(EncryptionOverrideTest, KeywordsAreReadAroundBracedValues) {
  // C=2 sits inside braces and is no keyword, the empty piece between the two semicolons is
  // skipped, and the names come back trimmed and in lower case.
  EXPECT_EQ(AttributeKeywords("A=1; b = {x;C=2} ;;D={}"),
            (std::vector<std::string>{"a", "b", "d"}));
}

}  // namespace
}  // namespace torvane::dbaccess
