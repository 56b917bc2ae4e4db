/*
 * Checks how the hive file paths follow from the environment, and how a hive path is split into a
 * base folder and the part below it. The parameterized cases each install a set of environment
 * variables in SetUp before the test body asks for the two paths. The split cases are a plain
 * table, because both the hive and the home are passed in as arguments.
 */
#include "settings/HiveLocations.h"

#include "settings/TrustedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace torvane::settings {
namespace {

struct LocationCase {
  std::string name;
  // An absent optional removes the variable, while an empty string sets it to empty;
  // EmptyVariablesAreUnset depends on that difference.
  std::map<std::string, std::optional<std::string>> environment;
  std::string machine;
  std::string user;
};

// GoogleTest prints the parameter through this, so a failure shows the case name.
std::ostream& operator<<(std::ostream& out, const LocationCase& c) {
  return out << c.name;
}

class HiveLocationsTest : public ::testing::TestWithParam<LocationCase> {
 protected:
  // Nothing restores the environment afterwards, so a case has to list all four variables or it
  // could inherit a value from an earlier case in the same process.
  void SetUp() override {
    for (const auto& [name, value] : GetParam().environment) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
};

TEST_P(HiveLocationsTest, FollowTheEnvironment) {
  EXPECT_EQ(MachineHivePath(), GetParam().machine);
  EXPECT_EQ(UserHivePath(), GetParam().user);
}

const std::map<std::string, std::optional<std::string>> kUnset = {
    {"TORVANE_MACHINE_HIVE", std::nullopt},
    {"TORVANE_USER_HIVE", std::nullopt},
    {"XDG_CONFIG_HOME", std::nullopt},
    {"HOME", "/home/ana"}};

// Entries in changes replace those of kUnset by name and the rest stay: with XDG_CONFIG_HOME as
// "/cfg", HOME is still /home/ana, yet the user hive is expected under /cfg.
std::map<std::string, std::optional<std::string>> With(
    std::map<std::string, std::optional<std::string>> changes) {
  auto environment = kUnset;
  for (auto& [name, value] : changes) environment[name] = value;
  return environment;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiveLocationsTest,
    ::testing::Values(
        LocationCase{"Defaults", kUnset, "/var/lib/torvane2000/machine.reg",
                     "/home/ana/.config/torvane2000/user.reg"},
        LocationCase{
            "Configured",
            With({{"TORVANE_MACHINE_HIVE", "/srv/m.reg"}, {"TORVANE_USER_HIVE", "/srv/u.reg"}}),
            "/srv/m.reg", "/srv/u.reg"},
        LocationCase{"ConfigHome", With({{"XDG_CONFIG_HOME", "/cfg"}}),
                     "/var/lib/torvane2000/machine.reg", "/cfg/torvane2000/user.reg"},
        LocationCase{"RelativeConfigHomeIsIgnored", With({{"XDG_CONFIG_HOME", "cfg"}}),
                     "/var/lib/torvane2000/machine.reg", "/home/ana/.config/torvane2000/user.reg"},
        LocationCase{"EmptyVariablesAreUnset",
                     With({{"TORVANE_MACHINE_HIVE", ""},
                           {"TORVANE_USER_HIVE", ""},
                           {"XDG_CONFIG_HOME", ""}}),
                     "/var/lib/torvane2000/machine.reg", "/home/ana/.config/torvane2000/user.reg"}),
    [](const auto& test) { return test.param.name; });

// Links are checked from the home down for a hive below the home, and from the hive's own
// folder otherwise.
TEST(SplitHivePath, StartsAtTheHomeForAHiveBelowItAndAtItsFolderOtherwise) {
  struct Case {
    const char* hive;
    const char* home;
    const char* base;
    const char* below;
  };
  // A home matches by whole folder names, so /home/anabel is not below /home/ana. A home of "/" or
  // "" counts as none, and a hive equal to the home splits at its parent.
  for (const Case& c : {
           Case{"/home/ana/.config/torvane2000/user.reg", "/home/ana", "/home/ana",
                ".config/torvane2000/user.reg"},
           Case{"/home/ana/.config/torvane2000/user.reg", "/home/ana/", "/home/ana/",
                ".config/torvane2000/user.reg"},
           Case{"/home/ana/../ana/x/user.reg", "/home/ana", "/home/ana", "x/user.reg"},
           Case{"/home/anabel/user.reg", "/home/ana", "/home/anabel", "user.reg"},
           Case{"/var/lib/torvane2000/machine.reg", "/root", "/var/lib/torvane2000", "machine.reg"},
           Case{"/srv/user.reg", "/", "/srv", "user.reg"},
           Case{"/srv/user.reg", "", "/srv", "user.reg"},
           Case{"user.reg", "/home/ana", ".", "user.reg"},
           Case{"/home/ana", "/home/ana", "/home", "ana"},
       }) {
    const HivePath split = SplitHivePath(c.hive, c.home);
    EXPECT_EQ(split.base, c.base) << c.hive << " in " << c.home;
    EXPECT_EQ(split.below, c.below) << c.hive << " in " << c.home;
  }
}

}  // namespace
}  // namespace torvane::settings
