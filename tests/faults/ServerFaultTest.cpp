#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "support/ClosedPort.h"
#include "UnattendedProgram.h"
#include "support/BackupFiles.h"
#include "support/StandinProcess.h"

namespace torvane::faults {
namespace {

using support::BackupFiles;
using testing::HasSubstr;
using testing::StartsWith;
using namespace std::chrono_literals;

constexpr const char* kReportStart = "torvane-copia: Se obtuvo el siguiente error: \n";
constexpr const char* kUnreachable = "(-2147467259)";
constexpr const char* kTimedOut = "(-2147217871)";

struct ServerFault {
  std::string name;
  std::function<void(support::StandinOptions&)> inject;
  bool backupMade;
  // A piece of the one report of a failed run: the number it must show.
  std::string reportNumber;
};

std::ostream& operator<<(std::ostream& out, const ServerFault& fault) {
  return out << fault.name;
}

class ServerFaultTest : public UnattendedProgram, public testing::WithParamInterface<ServerFault> {
 protected:
  support::StandinOptions Options() const {
    support::StandinOptions options;
    GetParam().inject(options);
    return options;
  }
};

// What the last good run stored survives every failed run byte for byte; the destination
// folder is stored before the run connects, so it is there whatever the server did.
TEST_P(ServerFaultTest, OneReportOrSuccessAndNoStoredValueLost) {
  const support::StandinProcess standin(Options());
  const std::string destination = standin.backupFolder().string() + "/";
  Store(standin.serverAddress(), "Torvane2k", destination);
  const std::string machineBefore = ReadFile(machineHive);

  const ProgramOutcome outcome = RunProgram(Launch());

  EXPECT_EQ(outcome.out, "");
  ASSERT_TRUE(MachineHiveParses(machineHive));
  ASSERT_TRUE(UserHiveParses(userHive));
  EXPECT_EQ(StoredDestination(), destination);
  if (GetParam().backupMade) {
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
    EXPECT_EQ(Stored("ADOServer"), standin.serverAddress());
    EXPECT_EQ(Stored("ADODataSource"), "Torvane2k");
    EXPECT_EQ(Stored("ADOProvider"), kSqlServer);
  } else {
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
    EXPECT_THAT(outcome.err, StartsWith(kReportStart));
    EXPECT_THAT(outcome.err, HasSubstr(GetParam().reportNumber));
    EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty()) << "a broken-off backup is no backup";
    EXPECT_EQ(ReadFile(machineHive), machineBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Injected, ServerFaultTest,
    testing::Values(
        ServerFault{"ClosedMidBackup", [](support::StandinOptions& o) { o.closeMidBackup = true; },
                    false, kUnreachable},
        ServerFault{"ClosedAfterLogin",
                    [](support::StandinOptions& o) { o.closeAfterLogin = true; }, false,
                    kUnreachable},
        ServerFault{"ClosedBeforeAnswer",
                    [](support::StandinOptions& o) { o.closeBeforeAnswer = true; }, false,
                    kUnreachable},
        ServerFault{"SlowAnswers", [](support::StandinOptions& o) { o.answerDelayMs = 1500; }, true,
                    ""},
        ServerFault{"SlowLogin", [](support::StandinOptions& o) { o.loginDelayMs = 3000; }, true,
                    ""},
        ServerFault{"SlowBackup", [](support::StandinOptions& o) { o.backupDelayMs = 4000; }, true,
                    ""}),
    [](const auto& test) { return test.param.name; });

using ServerAbsentTest = UnattendedProgram;

TEST_F(ServerAbsentTest, ANotListeningServerFailsBothAttemptsWithOneReport) {
  const support::ClosedPort port;
  const std::string server = "127.0.0.1," + std::to_string(port.port());
  const std::string destination = (temp / "copias").string() + "/";
  Store(server, "Torvane2k", destination);
  const std::string machineBefore = ReadFile(machineHive);

  const ProgramOutcome outcome = RunProgram(Launch());

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
  EXPECT_THAT(outcome.err, StartsWith(kReportStart));
  EXPECT_THAT(outcome.err, HasSubstr(kUnreachable));
  EXPECT_EQ(ReadFile(machineHive), machineBefore);
  EXPECT_EQ(StoredDestination(), destination);
}

// Each of the two attempts ends at the 15-second login time-out, which bounds the login as a
// whole: the server answers each login one byte every half second, so that no single wait of
// the driver's runs out, and the answer would take minutes.
TEST_F(ServerAbsentTest, AServerThatTricklesItsAnswerEndsEachAttemptAtTheLoginTimeOut) {
  support::StandinOptions options;
  options.trickleLoginMs = 500;
  const support::StandinProcess standin(options);
  Store(standin.serverAddress(), "Torvane2k", standin.backupFolder().string() + "/");
  const std::string machineBefore = ReadFile(machineHive);

  const ProgramOutcome outcome = RunProgram(Launch());

  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
  EXPECT_THAT(outcome.err, StartsWith(kReportStart));
  EXPECT_THAT(outcome.err, HasSubstr(kTimedOut));
  EXPECT_THAT(outcome.err, HasSubstr("no completó el inicio de sesión a tiempo"));
  EXPECT_GE(outcome.elapsed, 29s);
  EXPECT_LT(outcome.elapsed, 50s);
  EXPECT_EQ(standin.events("connect").size(), 2u) << "one connection per login";
  EXPECT_EQ(ReadFile(machineHive), machineBefore);
  EXPECT_TRUE(BackupFiles(standin.backupFolder()).empty());
}

}  // namespace
}  // namespace torvane::faults
