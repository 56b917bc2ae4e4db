#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "UnattendedProgram.h"
#include "common/Failure.h"
#include "settings/FileHive.h"
#include "settings/NumberLocale.h"
#include "settings/RegistryApi.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/ForkedChild.h"
#include "support/StandinProcess.h"

namespace torvane::faults {
namespace {

namespace fs = std::filesystem;

// Local accounts of their own, by number: an operator who uses the program, another member of
// the operators' group who is hostile, and the account that owns an installation. No entry in
// the password database is needed to run as them.
struct Account {
  uid_t uid;
  gid_t gid;
};
constexpr Account kOperator{61001, 61001};
constexpr Account kIntruder{61002, 61002};
constexpr Account kInstallation{61003, 61003};
constexpr gid_t kOperatorsGroup = 61000;

const std::string kKey = "Software\\Torvane2000_001\\ConexionDatos";

// Runs the body in a child process as the account, a member of the operators' group, and
// gives its exit status (or 128 and the signal that ended it).
int As(const Account& account, const std::function<int()>& body) {
  return support::InChild([&] {
    const gid_t groups[] = {kOperatorsGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) {
      return 126;
    }
    return body();
  });
}

struct stat StatusOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat " + path.string());
  return info;
}

void Give(const fs::path& path, const Account& account) {
  if (::lchown(path.c_str(), account.uid, account.gid) != 0) throw std::runtime_error("chown");
}

class HiveAccountsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as several local accounts";
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  }

  // The machine-wide folder as earlier installations made it: writable by the operators'
  // group, with the hive handed back to root and closed to the group's writes, as the
  // package's tmpfiles rule leaves it.
  void GroupWritableInstallation() const {
    fs::create_directory(machineFolder);
    ASSERT_EQ(::chown(machineFolder.c_str(), 0, kOperatorsGroup), 0);
    ASSERT_EQ(::chmod(machineFolder.c_str(), 02775), 0);
    WriteMachine("ADOServer", "servidor-real");
    ASSERT_EQ(::chmod(machineHive.c_str(), 0644), 0);
  }

  void WriteMachine(const std::string& name, const std::string& value) const {
    settings::FileHive hive(machineHive, temp / "root-user.reg");
    settings::modRegistro(hive, settings::NumberLocale{})
        .EscribirValor(settings::kHkeyLocalMachine, kKey, name, value);
  }

  std::string ReadMachine(const std::string& name) const {
    settings::FileHive hive(machineHive, temp / "root-user.reg");
    return settings::ToText(settings::modRegistro(hive, settings::NumberLocale{})
                                .LeerValor(settings::kHkeyLocalMachine, kKey, name));
  }

  static bool IsKeptAsideCopy(const fs::path& path) {
    return path.filename().string().rfind("machine.reg.broken-", 0) == 0;
  }

  TempDirectory temp;
  fs::path machineFolder = temp / "torvane2000";
  fs::path machineHive = machineFolder / "machine.reg";
};

// Only the machine's administrators change the machine-wide values: a member of a group that
// may write the folder cannot point everyone's logins at a server of their own, and the
// refused write is silent. Everyone still reads the values.
TEST_F(HiveAccountsTest, AGroupMemberCannotChangeTheMachineWideValues) {
  GroupWritableInstallation();

  const int status = As(kIntruder, [this] {
    settings::FileHive hive(machineHive, temp / "intruder.reg");
    const settings::modRegistro registro(hive, settings::NumberLocale{});
    registro.EscribirValor(settings::kHkeyLocalMachine, kKey, "ADOServer", "127.0.0.1,9999");
    registro.CrearClave(settings::kHkeyLocalMachine, "Software\\Intruso");
    if (registro.ExisteClave(settings::kHkeyLocalMachine, "Software\\Intruso")) return 1;
    const auto seen = registro.LeerValor(settings::kHkeyLocalMachine, kKey, "ADOServer");
    return settings::ToText(seen) == "servidor-real" ? 0 : 2;
  });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadMachine("ADOServer"), "servidor-real");
}

// A machine-wide hive that the operators' group may still write (as that earlier installation
// left it) could have been changed by any of them: it is not read, for anyone, and not
// written, not even by root, until an administrator closes it (as the credentials file of
// the machine with the same mode is refused).
TEST_F(HiveAccountsTest, AMachineHiveThatItsGroupMayWriteIsNeitherReadNorWritten) {
  GroupWritableInstallation();
  for (const mode_t mode : {mode_t{0664}, mode_t{0646}}) {
    ASSERT_EQ(::chmod(machineHive.c_str(), mode), 0);
    const std::string before = ReadFile(machineHive);
    std::vector<std::string> notices;

    settings::FileHive hive(machineHive, temp / "root-user.reg", {},
                            [&](const std::string& notice) { notices.push_back(notice); });
    const settings::modRegistro registro(hive, settings::NumberLocale{});
    EXPECT_EQ(settings::ToText(registro.LeerValor(settings::kHkeyLocalMachine, kKey, "ADOServer")),
              "")
        << std::oct << mode;
    registro.EscribirValor(settings::kHkeyLocalMachine, kKey, "ADOServer", "otro");
    EXPECT_EQ(As(kOperator, [this] { return ReadMachine("ADOServer").empty() ? 0 : 1; }), 0);

    EXPECT_EQ(ReadFile(machineHive), before);
    ASSERT_EQ(notices.size(), 1u) << "told once, however often it is read";
    EXPECT_THAT(notices[0], testing::HasSubstr("chmod 644"));
    EXPECT_THAT(notices[0], testing::EndsWith(machineHive.string() + "."));
  }
  ASSERT_EQ(::chmod(machineHive.c_str(), 0644), 0);
  EXPECT_EQ(ReadMachine("ADOServer"), "servidor-real");
}

// The account that owns the installation's folder is one of its administrators.
TEST_F(HiveAccountsTest, TheInstallationsOwnerChangesTheMachineWideValues) {
  fs::create_directory(machineFolder);
  Give(machineFolder, kInstallation);

  const int status = As(kInstallation, [this] {
    settings::FileHive hive(machineHive, temp / "installation.reg");
    settings::modRegistro(hive, settings::NumberLocale{})
        .EscribirValor(settings::kHkeyLocalMachine, kKey, "ADOServer", "servidor-nuevo");
    return 0;
  });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadMachine("ADOServer"), "servidor-nuevo");
  EXPECT_EQ(StatusOf(machineHive).st_uid, kInstallation.uid);
}

// A group member links the lock file to the operator's private credentials file, or to a
// file that does not exist yet. Neither the operator's write nor root's changes the mode of
// what the link leads to, and root makes nothing where it points.
TEST_F(HiveAccountsTest, ALinkedLockFileChangesNothingWhereItLeads) {
  GroupWritableInstallation();
  const fs::path home = temp / "operator";
  fs::create_directory(home);
  Give(home, kOperator);
  const fs::path credentials = home / "credenciales.ini";
  WriteFile(credentials, "[primary]\npassword=secreta\n");
  Give(credentials, kOperator);
  ASSERT_EQ(::chmod(credentials.c_str(), 0600), 0);
  const fs::path lock = machineHive.string() + ".lock";
  fs::remove(lock);
  ASSERT_EQ(As(kIntruder, [&] { return ::symlink(credentials.c_str(), lock.c_str()); }), 0);

  EXPECT_EQ(As(kOperator,
               [this] {
                 settings::FileHive hive(machineHive, temp / "operator.reg");
                 settings::modRegistro(hive, settings::NumberLocale{})
                     .EscribirValor(settings::kHkeyLocalMachine, kKey, "ADOServer", "otro");
                 return 0;
               }),
            0);
  WriteMachine("ADOServer", "servidor-de-root");

  EXPECT_EQ(StatusOf(credentials).st_mode & 07777, 0600u);
  EXPECT_EQ(StatusOf(credentials).st_uid, kOperator.uid);
  EXPECT_EQ(ReadFile(credentials), "[primary]\npassword=secreta\n");
  EXPECT_TRUE(S_ISREG(StatusOf(lock).st_mode)) << "the link is replaced by a lock of root's";
  EXPECT_EQ(ReadMachine("ADOServer"), "servidor-de-root");

  const fs::path nowhere = temp / "made-by-root";
  fs::remove(lock);
  ASSERT_EQ(As(kIntruder, [&] { return ::symlink(nowhere.c_str(), lock.c_str()); }), 0);
  WriteMachine("ADOServer", "otra-vez");
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_EQ(ReadMachine("ADOServer"), "otra-vez");
}

// A group member swaps the hive for a link to a file only root may read. Root neither reads
// it as the hive, nor copies it aside where the group could read it, nor replaces the link.
TEST_F(HiveAccountsTest, AHiveSwappedForALinkIsNeitherReadNorCopied) {
  GroupWritableInstallation();
  const fs::path secret = temp / "secreto";
  WriteFile(secret, "solo root\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(As(kIntruder,
               [&] {
                 return ::rename(machineHive.c_str(), (machineFolder / "old.reg").c_str()) == 0 &&
                                ::symlink(secret.c_str(), machineHive.c_str()) == 0
                            ? 0
                            : 1;
               }),
            0);

  EXPECT_EQ(ReadMachine("ADOServer"), "");
  WriteMachine("ADOServer", "servidor-de-root");

  EXPECT_TRUE(fs::is_symlink(machineHive));
  EXPECT_EQ(ReadFile(secret), "solo root\n");
  for (const auto& entry : fs::directory_iterator(machineFolder)) {
    EXPECT_FALSE(IsKeptAsideCopy(entry.path())) << entry.path();
  }
}

// A run as root with an operator's HOME (sudo without -H) makes nothing in the operator's
// folder that the operator does not own, and a lock that such a run of an earlier version
// left, owned by root and unreadable, does not stop the operator's next save.
TEST_F(HiveAccountsTest, RootLeavesNothingInTheOperatorsFolderThatStopsTheOperator) {
  const fs::path home = temp / "home";
  fs::create_directory(home);
  Give(home, kOperator);
  const fs::path userHive = home / ".config" / "torvane2000" / "user.reg";
  {
    settings::FileHive hive(machineHive, userHive, home);
    settings::UserSettings(hive).SaveSetting(kApplication, "Configuracion", "Destino", "/raiz/");
  }
  for (const fs::path& made : {home / ".config", home / ".config" / "torvane2000", userHive,
                               fs::path(userHive.string() + ".lock")}) {
    EXPECT_EQ(StatusOf(made).st_uid, kOperator.uid) << made;
    EXPECT_EQ(StatusOf(made).st_gid, kOperator.gid) << made;
  }

  const fs::path lock = userHive.string() + ".lock";
  fs::remove(lock);
  WriteFile(lock, "");
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);

  const int status = As(kOperator, [&] {
    settings::FileHive hive(temp / "machine.reg", userHive);
    const settings::UserSettings user(hive);
    user.SaveSetting(kApplication, "Configuracion", "Destino", "/operador/");
    return user.GetSetting(kApplication, "Configuracion", "Destino") == "/operador/" ? 0 : 1;
  });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(StatusOf(lock).st_uid, kOperator.uid);
}

// The built program run by root with an operator's HOME (sudo without -H, or a root shell that
// kept it), unattended as a scheduler starts it; the dialog's Aceptar stores the destination
// through the same calls. The operator (another account) owns the home and all that is in it.
class RootWithAnOperatorsHomeTest : public UnattendedProgram {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root, to run the program in another account's home";
    UnattendedProgram::SetUp();
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    Store(standin.serverAddress(), "Torvane2k", Destination());
    fs::create_directory(home);
    Give(home, kOperator);
  }

  std::string Destination() const { return standin.backupFolder().string() + "/"; }

  // A user hive with the destination under a name in another letter case (found all the
  // same), so that the run's store of it is a real write.
  std::string UserHiveText() const {
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\" + std::string(kApplication) +
           "\\Configuracion]\n\"destino\"=\"" + Destination() + "\"\n";
  }

  // A folder (made by the operator) with a file in it, both the operator's.
  void OperatorsFile(const fs::path& file, const std::string& text) const {
    fs::create_directories(file.parent_path());
    for (fs::path folder = file.parent_path(); folder != home; folder = folder.parent_path()) {
      Give(folder, kOperator);
    }
    WriteFile(file, text);
    Give(file, kOperator);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  }

  // Root's own folder outside the home, readable by all, with a file only root and its group
  // may read, as /etc/shadow is.
  fs::path RootsFile(const fs::path& file, const std::string& text) const {
    fs::create_directories(file.parent_path());
    WriteFile(file, text);
    EXPECT_EQ(::chmod(file.c_str(), 0640), 0);
    return file;
  }

  void OperatorLinks(const fs::path& link, const fs::path& target) const {
    fs::create_directories(link.parent_path());
    for (fs::path folder = link.parent_path(); folder != home; folder = folder.parent_path()) {
      Give(folder, kOperator);
    }
    fs::create_symlink(target, link);
    Give(link, kOperator);
  }

  ProgramOutcome RunAsRoot() const {
    return RunProgram(
        Launch({{"HOME", home.string()}, {"TORVANE_USER_HIVE", ""}, {"XDG_CONFIG_HOME", ""}}));
  }

  // Everything below the folder, links not followed, with its status.
  static std::map<fs::path, struct stat> Tree(const fs::path& folder) {
    std::map<fs::path, struct stat> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      tree[entry.path()] = StatusOf(entry.path());
    }
    return tree;
  }

  support::StandinProcess standin;
  fs::path home = temp / "operador";
  fs::path operatorsHive = home / ".config" / "torvane2000" / "user.reg";
};

TEST_F(RootWithAnOperatorsHomeTest, WritesTheOperatorsHiveAsTheOperator) {
  OperatorsFile(operatorsHive, UserHiveText());
  const ino_t before = StatusOf(operatorsHive).st_ino;

  const ProgramOutcome outcome = RunAsRoot();

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_NE(StatusOf(operatorsHive).st_ino, before) << "the destination was stored again";
  for (const auto& [path, info] : Tree(home)) {
    EXPECT_EQ(info.st_uid, kOperator.uid) << path;
    EXPECT_EQ(info.st_gid, kOperator.gid) << path;
  }
  EXPECT_TRUE(fs::exists(operatorsHive.string() + ".lock"));
}

// The operator's own link to a file of the operator's elsewhere is followed, and stays.
TEST_F(RootWithAnOperatorsHomeTest, FollowsTheOperatorsLinkToAFileOfTheOperators) {
  const fs::path elsewhere = home / "otra" / "user.reg";
  OperatorsFile(elsewhere, UserHiveText());
  OperatorLinks(operatorsHive, elsewhere);
  const ino_t before = StatusOf(elsewhere).st_ino;

  const ProgramOutcome outcome = RunAsRoot();

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_TRUE(fs::is_symlink(operatorsHive));
  EXPECT_NE(StatusOf(elsewhere).st_ino, before);
  EXPECT_EQ(StatusOf(elsewhere).st_uid, kOperator.uid);
}

// The operator links the hive to a file of root's: root neither reads it as the hive nor
// replaces it, and makes nothing beside it.
TEST_F(RootWithAnOperatorsHomeTest, NeverWritesThroughTheOperatorsLinkToAFileOfRoots) {
  const fs::path important = RootsFile(temp / "raiz" / "important.conf", UserHiveText());
  OperatorLinks(operatorsHive, important);
  const auto rootsBefore = Tree(important.parent_path());

  const ProgramOutcome outcome = RunAsRoot();

  EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
  EXPECT_EQ(ReadFile(important), UserHiveText());
  const auto rootsAfter = Tree(important.parent_path());
  ASSERT_EQ(rootsAfter.size(), rootsBefore.size()) << "something was made beside it";
  EXPECT_EQ(rootsAfter.at(important).st_ino, rootsBefore.at(important).st_ino);
  EXPECT_TRUE(fs::is_symlink(operatorsHive));
}

// The operator links the configuration folder to a folder of root's: root neither uses what
// is there nor makes folders in it.
TEST_F(RootWithAnOperatorsHomeTest, NeverEntersTheOperatorsLinkToAFolderOfRoots) {
  const fs::path rootsConfig = temp / "raiz-config";
  const fs::path rootsHive = RootsFile(rootsConfig / "torvane2000" / "user.reg", UserHiveText());
  OperatorLinks(home / ".config", rootsConfig);

  const ProgramOutcome outcome = RunAsRoot();

  EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
  EXPECT_EQ(ReadFile(rootsHive), UserHiveText());
  EXPECT_EQ(Tree(rootsConfig).size(), 2u) << "something was made in root's folder";

  fs::remove_all(rootsConfig / "torvane2000");
  settings::FileHive hive(machineHive, operatorsHive, home);
  EXPECT_THROW(
      settings::UserSettings(hive).SaveSetting(kApplication, "Configuracion", "Destino", "/otra/"),
      Failure);
  EXPECT_TRUE(fs::is_empty(rootsConfig)) << "a folder was made in root's folder";
}

}  // namespace
}  // namespace torvane::faults
