// The guide's restore steps, as an operator copies them from its page, run against the
// stand-in on a file with two backup sets (two runs in one minute): the steps the stand-in
// models (looking into the file, checking a set) must work as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dbaccess/OdbcConnection.h"
#include "support/StandinProcess.h"

namespace torvane::dbaccess {
namespace {

const std::string kPassword = "guia2027";
// The file the guide's commands name, as a server on Windows would see it.
const std::string kGuideFile = R"(D:\Copias\KOTA_Torvane_2027_01_02_2300.bak)";

// The statement of the guide's first `sqlcmd … -Q "…"` line that starts with `start`.
std::optional<std::string> GuideStatement(const std::string& start) {
  std::ifstream in(TORVANE_GUIDE_PATH);
  const std::string quoteOpen = "-Q \"";
  for (std::string line; std::getline(in, line);) {
    const auto sqlcmd = line.find("sqlcmd ");
    const auto open = line.find(quoteOpen);
    if (sqlcmd == std::string::npos || open == std::string::npos) continue;
    const auto begin = open + quoteOpen.size();
    const std::string statement = line.substr(begin, line.rfind('"') - begin);
    if (statement.rfind(start, 0) == 0) return statement;
  }
  return std::nullopt;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  EXPECT_NE(at, std::string::npos) << text;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

class GuideRestoreTest : public ::testing::Test {
 protected:
  GuideRestoreTest() : standin_(Options()) {}

  static support::StandinOptions Options() {
    support::StandinOptions options;
    options.accounts = {{"sa", kPassword}};
    options.databases = {{"master"}, {"Torvane2k", 16384}};
    return options;
  }

  std::unique_ptr<OdbcConnection> Open() {
    OdbcSettings settings;
    settings.driver = "FreeTDS";
    auto connection = std::make_unique<OdbcConnection>(settings);
    connection->SetConnectionString("Provider=SQLOLEDB;Server=" + standin_.serverAddress() +
                                    ";Database=master;UID=sa;PWD=" + kPassword + ";");
    connection->SetCommandTimeout(60);
    connection->Open();
    return connection;
  }

  // The guide's statement with its example file replaced by the one the stand-in wrote.
  std::string Step(const std::string& start) {
    const auto statement = GuideStatement(start);
    EXPECT_TRUE(statement) << "the guide shows no sqlcmd line with " << start;
    return Replaced(statement.value_or(""), kGuideFile, file_.string());
  }

  support::StandinProcess standin_;
  std::filesystem::path file_ = standin_.backupFolder() / "KOTA_Torvane_2027_01_02_2300.bak";
};

TEST_F(GuideRestoreTest, ItsStepsListAndCheckTheSetsOfAFileThatTwoRunsWrote) {
  const auto connection = Open();
  for (int run = 0; run < 2; ++run) {
    connection->Execute("BACKUP DATABASE [Torvane2k] TO DISK = N'" + file_.string() + "'");
  }

  std::vector<std::string> positions;
  const auto sets = connection->Execute(Step("RESTORE HEADERONLY"));
  for (; !sets->Eof(); sets->MoveNext()) {
    positions.push_back(sets->Field("Position").value_or("<null>"));
    EXPECT_EQ(sets->Field("DatabaseName"), "Torvane2k");
  }
  EXPECT_EQ(positions, (std::vector<std::string>{"1", "2"}));

  EXPECT_NO_THROW(connection->Execute(Step("RESTORE VERIFYONLY")));
}

}  // namespace
}  // namespace torvane::dbaccess
