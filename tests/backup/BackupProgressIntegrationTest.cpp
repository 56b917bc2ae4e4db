#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backup/BackupRun.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/FixedClock.h"
#include "support/MemoryRegistry.h"
#include "support/RecordingBackupHost.h"
#include "support/StandinProcess.h"

namespace torvane::backup {
namespace {

using support::ShownMessage;
using support::StandinOptions;
using support::StandinProcess;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Le;
using ::testing::SizeIs;

namespace fs = std::filesystem;

const std::string kApplication = "torvane-copia";
const std::string kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
const std::string kFileName = "KOTA_Torvane_2026_03_07_0905.bak";

// The backup host of the dialog as far as progress goes: what the poll's thread reported, in
// order, and whether the end came after it.
class ProgressHost : public support::RecordingBackupHost {
 public:
  void ShowProgress(int percent) override {
    {
      const std::lock_guard lock(mutex_);
      shown_.push_back(percent);
      ended_ = false;
    }
    if (onProgress) onProgress();
  }
  void EndProgress() override {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }

  // Runs on the poll's thread after each figure, as the operator's Cancelar would.
  std::function<void()> onProgress;

  std::vector<int> shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
  }
  bool ended() const {
    const std::lock_guard lock(mutex_);
    return ended_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> shown_;
  bool ended_ = false;
};

// The run through unixODBC and the FreeTDS driver against a stand-in of the test's own: the
// progress of a slow backup, and the check of the file it wrote.
class BackupProgressIntegrationTest : public ::testing::Test {
 protected:
  void Start(const StandinOptions& options) {
    standin = std::make_unique<StandinProcess>(options);
    host.provider = "Microsoft OLE DB Provider for SQL Server";
    host.server = standin->serverAddress();
    host.database = "Torvane2k";
    host.destination = standin->backupFolder().string() + "/";
  }

  bool Run(std::optional<std::string> verify = std::nullopt) {
    BackupRun run(
        host, registro, userSettings, connections, clock,
        [&] {
          dbaccess::Logins logins{{"sa", "Clave-sa-1"}, {"sistema", "Clave-sistema-1"}};
          logins.verifyBackup = verify;
          return logins;
        },
        kApplication);
    current = &run;
    const bool succeeded = run.Run();
    current = nullptr;
    return succeeded;
  }

  // One error report, of a cancel, and nothing stored.
  void ExpectCancelReported() {
    ASSERT_THAT(host.messages(), SizeIs(1u));
    EXPECT_EQ(host.messages().front().icon, MessageIcon::Error);
    EXPECT_EQ(host.messages().front().text,
              "Se obtuvo el siguiente error: \r\nCopia de base de datos cancelada por el operador "
              "(-2146824576)\r\ntorvane-copia");
    EXPECT_FALSE(Stored());
  }

  std::vector<std::string> Batches(const std::string& start) const {
    std::vector<std::string> texts;
    for (const auto& event : standin->events("batch")) {
      const std::string text = event.at("text");
      if (text.rfind(start, 0) == 0) texts.push_back(text);
    }
    return texts;
  }

  // As the run writes it: the destination folder, then the name, whatever the platform.
  std::string Target() const { return standin->backupFolder().string() + "/" + kFileName; }

  bool Stored() const {
    return registry.Value(settings::kHkeyLocalMachine, kDataKey, "ADOServer").has_value();
  }

  support::MemoryRegistry registry;
  settings::modRegistro registro{registry, settings::NumberLocale{}};
  settings::UserSettings userSettings{registry};
  ProgressHost host;
  dbaccess::OdbcConnectionFactory connections;
  BackupRun* current = nullptr;
  support::FixedClock clock{{2026, 3, 7, 9, 5}};
  std::unique_ptr<StandinProcess> standin;
};

StandinOptions SlowBackup(int milliseconds) {
  StandinOptions options;
  options.backupDelayMs = milliseconds;
  return options;
}

TEST_F(BackupProgressIntegrationTest, ASlowBackupShowsTheServersRisingFigureThenEnds) {
  Start(SlowBackup(5000));

  EXPECT_TRUE(Run());

  const std::vector<int> shown = host.shown();
  // About once a second over five seconds; a loaded machine may leave out one or two.
  ASSERT_THAT(shown, SizeIs(Ge(2u)));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_THAT(shown[i], AllOf(Ge(0), Le(100)));
    if (i > 0) {
      EXPECT_GT(shown[i], shown[i - 1]) << "only a higher figure is reported";
    }
  }
  EXPECT_GE(shown.back(), 40);
  EXPECT_TRUE(host.ended()) << "the end of the progress comes after its last figure";
  // The backup's own statement is the one it always was; the figures came on a second login.
  EXPECT_THAT(Batches("BACKUP"),
              ElementsAre("BACKUP DATABASE [Torvane2k] TO DISK = N'" + Target() + "'"));
  EXPECT_THAT(standin->events("login"), SizeIs(2u));
  EXPECT_THAT(Batches("SELECT"), Contains(HasSubstr("sys.dm_exec_requests")));
  EXPECT_THAT(host.messages(), ElementsAre(ShownMessage{"Copia de base de datos exitosa",
                                                        MessageIcon::Information, kApplication}));
}

TEST_F(BackupProgressIntegrationTest, AQuickBackupMakesNoSecondConnection) {
  Start(StandinOptions{});

  EXPECT_TRUE(Run());

  EXPECT_THAT(host.shown(), IsEmpty());
  EXPECT_THAT(standin->events("connect"), SizeIs(1u));
  EXPECT_THAT(Batches(""), ElementsAre("BACKUP DATABASE [Torvane2k] TO DISK = N'" + Target() + "'"))
      << "verification is off unless asked for: nothing but the backup reaches the server";
}

// A login without VIEW SERVER STATE sees only its own session's requests; a server older than
// SQL Server 2005 has no such view and answers error 208. Neither is the run's failure.
class ServerThatCannotTell : public BackupProgressIntegrationTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerThatCannotTell, GivesNoProgressAndNoError) {
  StandinOptions options = SlowBackup(3000);
  if (std::string(GetParam()) == "no VIEW SERVER STATE") {
    for (auto& account : options.accounts) account.viewServerState = false;
  } else {
    options.dynamicManagementViews = false;
  }
  Start(options);

  EXPECT_TRUE(Run());

  EXPECT_THAT(host.shown(), IsEmpty());
  EXPECT_THAT(Batches("SELECT"), SizeIs(Ge(1u))) << "the server was asked";
  EXPECT_THAT(host.messages(), ElementsAre(ShownMessage{"Copia de base de datos exitosa",
                                                        MessageIcon::Information, kApplication}));
  EXPECT_TRUE(Stored());
}

INSTANTIATE_TEST_SUITE_P(Progress, ServerThatCannotTell,
                         ::testing::Values("no VIEW SERVER STATE", "no sys.dm_exec_requests"));

TEST_F(BackupProgressIntegrationTest, VerificationChecksTheSetThisRunAppended) {
  Start(StandinOptions{});

  // Two runs in the same minute: the second appends set 2 to the first one's file.
  EXPECT_TRUE(Run("yes"));
  EXPECT_TRUE(Run("yes"));

  const std::string checked =
      "BACKUP DATABASE [Torvane2k] TO DISK = N'" + Target() + "' WITH CHECKSUM";
  EXPECT_THAT(Batches("BACKUP"), ElementsAre(checked, checked));
  EXPECT_THAT(
      Batches("RESTORE VERIFYONLY"),
      ElementsAre("RESTORE VERIFYONLY FROM DISK = N'" + Target() + "' WITH FILE = 1, CHECKSUM",
                  "RESTORE VERIFYONLY FROM DISK = N'" + Target() + "' WITH FILE = 2, CHECKSUM"));
  const auto restores = standin->events("restore");
  ASSERT_THAT(restores, SizeIs(4u));
  EXPECT_EQ(restores[3].at("outcome"), "completed");
  EXPECT_EQ(host.messages().size(), 2u);
  EXPECT_EQ(host.messages().back().icon, MessageIcon::Information);
  EXPECT_TRUE(Stored());
}

TEST_F(BackupProgressIntegrationTest, ADamagedSetFailsTheRunWithTheServersNumber) {
  StandinOptions options;
  options.damageBackup = true;
  Start(options);

  EXPECT_FALSE(Run("yes"));

  ASSERT_THAT(host.messages(), SizeIs(1u));
  const ShownMessage& report = host.messages().front();
  EXPECT_EQ(report.icon, MessageIcon::Error);
  EXPECT_THAT(report.text, HasSubstr("Damage to the backup set was detected. (3189)"));
  EXPECT_FALSE(Stored()) << "a copy that fails its check stores no values";
  EXPECT_TRUE(fs::exists(Target())) << "the server's file stays for a person to look at";
}

TEST_F(BackupProgressIntegrationTest, ADamagedSetPassesUnnoticedWithoutVerification) {
  StandinOptions options;
  options.damageBackup = true;
  Start(options);

  EXPECT_TRUE(Run("no"));

  EXPECT_THAT(Batches("RESTORE"), IsEmpty());
  EXPECT_TRUE(Stored());
}

TEST_F(BackupProgressIntegrationTest, AVerificationSettingOfAnotherWordIsRefusedBeforeTheBackup) {
  Start(StandinOptions{});

  EXPECT_FALSE(Run("quizás"));

  ASSERT_THAT(host.messages(), SizeIs(1u));
  EXPECT_THAT(host.messages().front().text, HasSubstr("TORVANE_VERIFY_BACKUP"));
  EXPECT_THAT(host.messages().front().text, HasSubstr("quizás"));
  EXPECT_THAT(Batches("BACKUP"), IsEmpty());
  EXPECT_FALSE(Stored());
}

// Cancelar during the backup: an ATTENTION stops it on the server, which takes back what it
// wrote; the run reports the cancel, not the driver's words, and stores nothing.
TEST_F(BackupProgressIntegrationTest, ACancelStopsTheBackupOnTheServerAndLeavesNoFile) {
  Start(SlowBackup(30000));
  host.onProgress = [this] { current->Cancel(); };

  EXPECT_FALSE(Run());

  ExpectCancelReported();
  EXPECT_TRUE(standin->WaitForEvent("backup"));
  EXPECT_EQ(standin->events("backup").at(0).at("outcome"), "cancelled");
  EXPECT_THAT(standin->events("attention"), SizeIs(1u));
  EXPECT_TRUE(fs::is_empty(standin->backupFolder()));
}

// A Cancelar handled with the events the run processes before it connects: the backup
// statement is never sent.
TEST_F(BackupProgressIntegrationTest, ACancelBeforeTheStatementSendsNone) {
  Start(StandinOptions{});
  host.onDoEvents = [this] { current->Cancel(); };

  EXPECT_FALSE(Run());

  ExpectCancelReported();
  EXPECT_THAT(Batches("BACKUP"), IsEmpty());
}

}  // namespace
}  // namespace torvane::backup
