#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FileOperationTrace.h"
#include "UnattendedProgram.h"
#include "support/BackupFiles.h"
#include "support/StandinProcess.h"

namespace torvane::faults {
namespace {

using support::BackupFiles;

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;
using namespace std::chrono_literals;

// Each with a core of letters and digits that no other text holds, so that a password cut
// short at one of its delimiters is still found.
struct Secret {
  std::string password;
  std::string core;
};
const Secret kPrimary{"Kx7Primaria93;{q}=z", "Kx7Primaria93"};
const Secret kFallback{"Wm4Respaldo58'\"y", "Wm4Respaldo58"};
const Secret kWrong{"Qz2Equivocada71;x", "Qz2Equivocada71"};

// The forms in which a password could turn up: as typed, the core alone, as JSON writes it,
// and as UTF-16 (the form the login packet carries).
std::vector<std::string> Forms(const Secret& secret) {
  std::vector<std::string> forms{secret.password, secret.core};
  const std::string json = nlohmann::json(secret.password).dump();
  forms.push_back(json.substr(1, json.size() - 2));
  for (const std::string* text : {&secret.password, &secret.core}) {
    std::string utf16;
    for (const char c : *text) {
      utf16 += c;
      utf16 += '\0';
    }
    forms.push_back(utf16);
  }
  return forms;
}

enum class Source { Environment, CredentialsFile };
enum class Logins { PrimaryAccepted, PrimaryRefused, BothRefused };

struct SecretsCase {
  std::string name;
  Source source;
  Logins logins;
};

std::ostream& operator<<(std::ostream& out, const SecretsCase& c) {
  return out << c.name;
}

class SecretsTest : public UnattendedProgram {
 protected:
  void SetUp() override {
    UnattendedProgram::SetUp();
    for (const char* folder : {"tmp", "home", "config", "cache"}) {
      fs::create_directories(temp / folder);
    }
    Store(standin.serverAddress(), "Torvane2k", standin.backupFolder().string() + "/");
  }

  static support::StandinOptions Options() {
    support::StandinOptions options;
    options.accounts = {{"sa", kPrimary.password}, {"sistema", kFallback.password}};
    return options;
  }

  std::map<std::string, std::string> Places() const {
    return {{"TMPDIR", (temp / "tmp").string()},
            {"HOME", (temp / "home").string()},
            {"XDG_CONFIG_HOME", (temp / "config").string()},
            {"XDG_CACHE_HOME", (temp / "cache").string()}};
  }

  fs::path WriteCredentials(const std::string& primary, const std::string& fallback,
                            fs::perms mode) const {
    const fs::path path = temp / "credenciales.ini";
    WriteFile(path, "; logins of torvane-copia\n[primary]\nuser=sa\npassword=" + primary +
                        "\n\n[fallback]\nuser=sistema\npassword=" + fallback + "\n");
    fs::permissions(path, mode);
    return path;
  }

  // Every file the run may have left, but the two that hold the passwords on purpose: the
  // credentials file and the stand-in's own configuration of its accounts.
  std::vector<fs::path> LeftFiles(const fs::path& credentials) const {
    std::vector<fs::path> files;
    for (const fs::path& root : {temp.path(), standin.directory()}) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path() == credentials ||
            entry.path() == standin.configPath()) {
          continue;
        }
        files.push_back(entry.path());
      }
    }
    return files;
  }

  support::StandinProcess standin{Options()};
};

// True once the program has a connection to the port on loopback established, as the kernel
// completes it also for a server that is stopped; false when the program ends first, or is
// still without one when it would count as hung.
bool WaitForConnection(int port, const ProgramProcess& program) {
  char remote[16];
  std::snprintf(remote, sizeof remote, ":%04X", static_cast<unsigned>(port));
  const auto deadline = std::chrono::steady_clock::now() + kProgramLimit;
  while (!program.Ended() && std::chrono::steady_clock::now() < deadline) {
    std::istringstream table(ReadFile("/proc/net/tcp"));
    std::string line;
    while (std::getline(table, line)) {
      // sl local_address rem_address st ...; 01 is ESTABLISHED.
      std::istringstream fields(line);
      std::string slot, local, peer, state;
      fields >> slot >> local >> peer >> state;
      if (state == "01" && peer.size() > 5 && peer.substr(peer.size() - 5) == remote) return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

void ExpectNoSecret(const std::string& where, const std::string& text) {
  for (const Secret* secret : {&kPrimary, &kFallback, &kWrong}) {
    for (const std::string& form : Forms(*secret)) {
      EXPECT_EQ(text.find(form), std::string::npos)
          << "a password (" << secret->core << ") in " << where;
    }
  }
}

class PasswordsTest : public SecretsTest, public testing::WithParamInterface<SecretsCase> {};

TEST_P(PasswordsTest, NoPasswordIsLeftAnywhere) {
  const std::string primary =
      GetParam().logins == Logins::PrimaryAccepted ? kPrimary.password : kWrong.password;
  const std::string fallback =
      GetParam().logins == Logins::BothRefused ? kWrong.password : kFallback.password;
  auto environment = Places();
  fs::path credentials;
  if (GetParam().source == Source::Environment) {
    environment["TORVANE_PRIMARY_PASSWORD"] = primary;
    environment["TORVANE_FALLBACK_PASSWORD"] = fallback;
  } else {
    credentials =
        WriteCredentials(primary, fallback, fs::perms::owner_read | fs::perms::owner_write);
    environment["TORVANE_CREDENTIALS"] = credentials.string();
    environment["TORVANE_PRIMARY_PASSWORD"] = "";
    environment["TORVANE_FALLBACK_PASSWORD"] = "";
  }

  // With the server stopped, the program that has connected to it waits in its login and
  // cannot end: its command line is read then, with no race against its exit.
  ::kill(standin.pid(), SIGSTOP);
  ProgramProcess program(Launch(environment));
  const bool connected = WaitForConnection(standin.port(), program);
  const std::string proc = "/proc/" + std::to_string(program.pid());
  const std::string commandLine = ReadFile(proc + "/cmdline");
  const std::string limits = ReadFile(proc + "/limits");
  ::kill(standin.pid(), SIGCONT);
  const ProgramOutcome outcome = program.Wait();

  if (GetParam().logins == Logins::BothRefused) {
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("(18456)"));
  } else {
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  }
  const std::size_t logins = GetParam().logins == Logins::PrimaryAccepted ? 1u : 2u;
  EXPECT_EQ(standin.events("login").size(), logins) << "the fallback ran as it should";
  ASSERT_TRUE(connected) << "the program never reached the server";
  ASSERT_THAT(commandLine, HasSubstr(kUnattended)) << "the running program's command line";
  // It holds the passwords now: a crash must leave no core with them.
  EXPECT_THAT(limits, testing::ContainsRegex("Max core file size +0 +0 "));

  ExpectNoSecret("standard output", outcome.out);
  ExpectNoSecret("standard error", outcome.err);
  ExpectNoSecret("the command line", commandLine);
  const std::vector<fs::path> files = LeftFiles(credentials);
  for (const fs::path& expected : {standin.eventLogPath(), machineHive, userHive}) {
    EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end())
        << expected << " was not searched";
  }
  for (const fs::path& file : files) ExpectNoSecret(file.string(), ReadFile(file));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PasswordsTest,
    testing::Values(
        SecretsCase{"EnvironmentPrimaryAccepted", Source::Environment, Logins::PrimaryAccepted},
        SecretsCase{"EnvironmentPrimaryRefused", Source::Environment, Logins::PrimaryRefused},
        SecretsCase{"EnvironmentBothRefused", Source::Environment, Logins::BothRefused},
        SecretsCase{"FilePrimaryAccepted", Source::CredentialsFile, Logins::PrimaryAccepted},
        SecretsCase{"FilePrimaryRefused", Source::CredentialsFile, Logins::PrimaryRefused},
        SecretsCase{"FileBothRefused", Source::CredentialsFile, Logins::BothRefused}),
    [](const auto& test) { return test.param.name; });

// The run reads its credentials once: the fallback login and the connections' encryption
// settings come from the same reading as the primary login.
TEST_F(SecretsTest, ARunReadsTheCredentialsFileOnce) {
  if (const auto unavailable = TracingUnavailable()) GTEST_SKIP() << *unavailable;
  const fs::path credentials = WriteCredentials(kWrong.password, kFallback.password,
                                                fs::perms::owner_read | fs::perms::owner_write);
  auto environment = Places();
  environment["TORVANE_CREDENTIALS"] = credentials.string();
  const fs::path traces = temp / "trace";

  const ProgramOutcome outcome = RunProgram(Traced(Launch(environment), traces));

  ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(standin.events("login").size(), 2u) << "the primary login was refused";
  int opened = 0;
  for (const ThreadTrace& thread : ReadTraces(traces)) {
    for (const TracedCall& call : thread) {
      const bool names = std::find(call.strings.begin(), call.strings.end(),
                                   credentials.string()) != call.strings.end();
      if (names && call.name.rfind("open", 0) == 0 && call.result.rfind('-', 0) != 0) ++opened;
    }
  }
  EXPECT_EQ(opened, 1);
}

// A credentials file that others may read is no place for a password: the run refuses it,
// says why and how to fix it, and tries no login with what it holds.
TEST_F(SecretsTest, ACredentialsFileOthersCanReadIsRefused) {
  const fs::path credentials = WriteCredentials(kPrimary.password, kFallback.password,
                                                fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
  auto environment = Places();
  environment["TORVANE_CREDENTIALS"] = credentials.string();

  const ProgramOutcome outcome = RunProgram(Launch(environment));

  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
  EXPECT_THAT(outcome.err, StartsWith("torvane-copia: Se obtuvo el siguiente error: \n"
                                      "Se rechaza el archivo de credenciales"));
  EXPECT_THAT(outcome.err, HasSubstr("chmod 600"));
  EXPECT_THAT(outcome.err, HasSubstr(credentials.string()));
  EXPECT_TRUE(standin.events("login").empty());
  ExpectNoSecret("standard error", outcome.err);
  for (const fs::path& file : LeftFiles(credentials)) ExpectNoSecret(file.string(), ReadFile(file));
}

}  // namespace
}  // namespace torvane::faults
