/*
 * Checks how the text of a target setting becomes a list of SsrpTarget values, and how a target is
 * classified by its address. ParseSsrpTargets takes IPv4 addresses separated by commas, each with
 * an optional port, and either returns them in the order written or throws Failure. The tests are
 * tables of texts, so a new form of input needs just another row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Failure.h"
#include "discovery/SsrpTarget.h"

namespace torvane::discovery {
namespace {

SsrpTarget Target(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                  std::uint16_t port) {
  return SsrpTarget{{a, b, c, d}, port};
}

struct TargetsCase {
  const char* text;
  std::vector<SsrpTarget> expected;
};

class SsrpTargetsTest : public ::testing::TestWithParam<TargetsCase> {};

TEST_P(SsrpTargetsTest, ParsesNumericAddressesWithTheirPorts) {
  EXPECT_EQ(ParseSsrpTargets(GetParam().text), GetParam().expected);
}

// An address without a port gets 1434. Ports 1 and 65535 are the ends of the accepted range, and
// blanks around an entry are dropped.
INSTANTIATE_TEST_SUITE_P(
    Valid, SsrpTargetsTest,
    ::testing::Values(TargetsCase{"127.0.0.1:5000", {Target(127, 0, 0, 1, 5000)}},
                      TargetsCase{"127.0.0.1", {Target(127, 0, 0, 1, 1434)}},
                      TargetsCase{" 127.0.0.1:1 ,127.1.2.3:65535",
                                  {Target(127, 0, 0, 1, 1), Target(127, 1, 2, 3, 65535)}},
                      TargetsCase{"255.255.255.255:1434", {Target(255, 255, 255, 255, 1434)}},
                      // The blanks that every other setting ignores, as a file written on
                      // Windows leaves them.
                      TargetsCase{"127.0.0.1:1\r\n", {Target(127, 0, 0, 1, 1)}}));

class MalformedTargetsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedTargetsTest, AreRefusedRatherThanGuessed) {
  EXPECT_THROW(ParseSsrpTargets(GetParam()), Failure);
}

INSTANTIATE_TEST_SUITE_P(Invalid, MalformedTargetsTest,
                         ::testing::Values("", "localhost", "localhost:1434",
                                           "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536",
                                           "127.0.0.1:+5", "127.0.0.1:5a", "127.0.0.256", "127.0.0",
                                           "127.0.0.1.1", "127..0.1", "::1", "[::1]:1434",
                                           "127.0.0.1,", "-1.0.0.1", "127.0.0.1:1:2"));

TEST(SsrpTargetTest, KnowsLoopbackAndTheLimitedBroadcast) {
  EXPECT_TRUE(Target(127, 9, 9, 9, 1).IsLoopback());
  EXPECT_FALSE(Target(128, 0, 0, 1, 1).IsLoopback());
  EXPECT_FALSE(Target(10, 0, 0, 127, 1).IsLoopback());
  EXPECT_TRUE(Target(255, 255, 255, 255, 1434).IsLimitedBroadcast());
  EXPECT_FALSE(Target(192, 168, 1, 255, 1434).IsLimitedBroadcast());
}

}  // namespace
}  // namespace torvane::discovery
