/*
 * Runs ChooseDriver over a table of cases, each giving an optional configured driver, the
 * installed driver names and the expected choice. A configured value is returned even when the
 * installed list does not hold it. Without one the installed names are ranked, and std::nullopt is
 * expected when none of them suits.
 */
#include "dbaccess/DriverChoice.h"

#include <gtest/gtest.h>

namespace torvane::dbaccess {
namespace {

struct ChoiceCase {
  std::optional<std::string> configured;
  std::vector<std::string> installed;
  std::optional<std::string> chosen;
};

class DriverChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DriverChoiceTest, TakesTheConfiguredDriverElseTheBestInstalled) {
  EXPECT_EQ(ChooseDriver(GetParam().configured, GetParam().installed), GetParam().chosen);
}

// Rank decides, not position: driver 18 wins though it is listed after 17. Case is ignored and the
// name comes back as the list spells it, so "freetds" gives "freetds". An empty configured string
// counts as no configuration.
INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverChoiceTest,
    ::testing::Values(ChoiceCase{std::nullopt, {"FreeTDS"}, "FreeTDS"},
                      ChoiceCase{std::nullopt,
                                 {"SQL Server", "FreeTDS", "ODBC Driver 17 for SQL Server"},
                                 "ODBC Driver 17 for SQL Server"},
                      ChoiceCase{std::nullopt,
                                 {"ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server"},
                                 "ODBC Driver 18 for SQL Server"},
                      ChoiceCase{std::nullopt,
                                 {"SQL Server", "SQL Server Native Client 11.0"},
                                 "SQL Server Native Client 11.0"},
                      ChoiceCase{std::nullopt, {"SQL Server", "PostgreSQL Unicode"}, "SQL Server"},
                      ChoiceCase{std::nullopt, {"freetds"}, "freetds"},
                      ChoiceCase{std::nullopt, {"PostgreSQL Unicode", "SQLite3"}, std::nullopt},
                      ChoiceCase{std::nullopt, {}, std::nullopt},
                      ChoiceCase{"/opt/lib/libtdsodbc.so",
                                 {"ODBC Driver 18 for SQL Server"},
                                 "/opt/lib/libtdsodbc.so"},
                      ChoiceCase{"", {"FreeTDS"}, "FreeTDS"}));

}  // namespace
}  // namespace torvane::dbaccess
