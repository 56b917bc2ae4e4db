/*
 * Checks how SsrpSettingsFromEnvironment turns three environment variables into targets and two
 * times. The fixture clears the variables before each test and restores them after it, so a test
 * starts from the unset state and sets just what it needs. The malformed cases reuse that fixture
 * with a parameter and expect a Failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/Failure.h"
#include "discovery/SsrpSettings.h"

namespace torvane::discovery {
namespace {

using namespace std::chrono_literals;

// Changes the three variables for one test and puts them back afterwards.
class SsrpSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Copies the text before the variable is removed, since the pointer from getenv may not
      // outlive that. An unset variable is stored as no value, which keeps it apart from an empty
      // one.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Relies on saved_ having the order of kNames, one entry for each name.
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }

  static constexpr std::array<const char*, 3> kNames{kSsrpTargetsVariable, kSsrpQuietVariable,
                                                     kSsrpWaitVariable};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(SsrpSettingsTest, UnsetMeansTheBrowserPortByBroadcastAndTheDefaultTimes) {
  const auto settings = SsrpSettingsFromEnvironment();

  ASSERT_EQ(settings.targets.size(), 1u);
  EXPECT_TRUE(settings.targets[0].IsLimitedBroadcast());
  EXPECT_EQ(settings.targets[0].port, 1434);
  EXPECT_EQ(settings.quiet, kDefaultSsrpQuiet);
  EXPECT_EQ(settings.wait, kDefaultSsrpWait);
}

// The second target has no port, which is allowed, and a wait of 0 is a valid value rather than a
// sign for the default.
TEST_F(SsrpSettingsTest, TakesEachVariable) {
  ::setenv(kSsrpTargetsVariable, "127.0.0.1:7,127.0.0.2", 1);
  ::setenv(kSsrpQuietVariable, "250", 1);
  ::setenv(kSsrpWaitVariable, "0", 1);

  const auto settings = SsrpSettingsFromEnvironment();

  EXPECT_EQ(settings.targets.size(), 2u);
  EXPECT_EQ(settings.quiet, 250ms);
  EXPECT_EQ(settings.wait, 0ms);
}

struct MalformedCase {
  const char* variable;
  const char* value;
};

// WithParamInterface adds the parameter without a second Test base, so SetUp and TearDown of the
// fixture still apply.
class MalformedSsrpSettingsTest : public SsrpSettingsTest,
                                  public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedSsrpSettingsTest, FailRatherThanFallBackToTheBroadcast) {
#ifdef _WIN32
  // Setting a variable to empty text removes it on Windows: that case is the unset one there.
  if (*GetParam().value == '\0') GTEST_SKIP() << "Windows has no empty environment values";
#endif
  ::setenv(GetParam().variable, GetParam().value, 1);

  // The other two variables are unset here, so the failure can come only from the value under
  // test. 60001 is plain digits and is refused for its size.
  EXPECT_THROW(SsrpSettingsFromEnvironment(), Failure);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedSsrpSettingsTest,
                         ::testing::Values(MalformedCase{kSsrpTargetsVariable, ""},
                                           MalformedCase{kSsrpTargetsVariable, "localhost"},
                                           MalformedCase{kSsrpQuietVariable, ""},
                                           MalformedCase{kSsrpQuietVariable, "-5"},
                                           MalformedCase{kSsrpQuietVariable, "1s"},
                                           MalformedCase{kSsrpWaitVariable, "60001"}));

}  // namespace
}  // namespace torvane::discovery
