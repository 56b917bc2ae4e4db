/*
 * Checks how the backup's logins and settings are gathered from an environment lookup, a
 * credentials file and built-in defaults, and which files are refused. LoadLoginsFrom takes the
 * lookup as a function, so no test touches the real environment, and the files stand in a fresh
 * directory for each test. A file that is found wins over the variables setting by setting, and
 * what it leaves out comes from them. Refusals arrive as a Failure whose number gives the kind;
 * where the text is checked it names the file or the line, never the password.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/CredentialsFile.h"
#include "dbaccess/LoginMessages.h"
#include "dbaccess/Logins.h"

namespace torvane::dbaccess {
namespace {

// Gives each test a private directory and the two inputs of a load: files through Write, and a
// fake environment through Variables.
class CredentialsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // create_directory returns false when the name is already taken, so the loop draws another
    // instead of sharing a directory with a parallel run.
    std::random_device random;
    do {
      directory_ = std::filesystem::temp_directory_path() /
                   ("dbaccess-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(directory_));
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Write(const std::string& content,
                    std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write,
                    const std::string& name = "credenciales.ini") {
    const std::string path = (directory_ / name).string();
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the mode is set and before a test reads the file.
    std::ofstream(path) << content;
    // Replaces whatever mode the umask gave the new file, so that the check under test sees
    // exactly the bits the caller asked for. Writing the same name again also resets them.
    std::filesystem::permissions(path, mode);
    return path;
  }

  // The closure owns its map, so the returned lookup may outlive the call. An absent name gives
  // nullopt and an empty value gives an empty string, two cases the loader receives separately.
  static Environment Variables(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
      const auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  }

  std::filesystem::path directory_;
};

using std::filesystem::perms;
constexpr perms kOwner = perms::owner_read | perms::owner_write;

// One text that exercises the parser's rules: names of sections and keys in mixed case, line feeds
// with and without a carriage return, and a value split at its first equals sign. "p=1;#x " must
// load as "p=1;#x": the semicolon and the number sign inside a value start no comment, and the
// blank at the end is dropped.
const std::string kBoth =
    "; logins of the backup\n"
    "[primary]\n"
    "user = admin\n"
    "password = p=1;#x \n"
    "\n"
    "[Fallback]\r\n"
    "PASSWORD=segunda\r\n";

// The user names have defaults; a password is never made up, so an unconfigured program tries an
// empty one.
TEST_F(CredentialsFileTest, DefaultsWithoutAnyConfigurationHaveNoPassword) {
  const Logins logins = LoadLoginsFrom(Variables({}));
  EXPECT_EQ(logins.primary.user, "sa");
  EXPECT_EQ(logins.primary.password, "");
  EXPECT_EQ(logins.fallback.user, "sistema");
  EXPECT_EQ(logins.fallback.password, "");
}

TEST_F(CredentialsFileTest, VariablesNameBothLogins) {
  const Logins logins = LoadLoginsFrom(Variables({{"TORVANE_PRIMARY_USER", "u1"},
                                                  {"TORVANE_PRIMARY_PASSWORD", "p1"},
                                                  {"TORVANE_FALLBACK_USER", "u2"},
                                                  {"TORVANE_FALLBACK_PASSWORD", "p2"}}));
  EXPECT_EQ(logins.primary.user, "u1");
  EXPECT_EQ(logins.primary.password, "p1");
  EXPECT_EQ(logins.fallback.user, "u2");
  EXPECT_EQ(logins.fallback.password, "p2");
}

TEST_F(CredentialsFileTest, TheOwnersFileTakesPrecedenceOverTheVariables) {
  const std::string path = Write(kBoth);
  const Logins logins = LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", path},
                                                  {"TORVANE_PRIMARY_PASSWORD", "env"},
                                                  {"TORVANE_FALLBACK_USER", "otro"}}));
  EXPECT_EQ(logins.primary.user, "admin");
  EXPECT_EQ(logins.primary.password, "p=1;#x");
  // Precedence goes setting by setting, not file by file: [Fallback] gives only a password, so the
  // user comes from the variable, while the primary password in the file beats "env".
  EXPECT_EQ(logins.fallback.user, "otro");
  EXPECT_EQ(logins.fallback.password, "segunda");
}

TEST_F(CredentialsFileTest, TheEncryptionSettingsComeFromTheVariablesOrTheFilesConnectionSection) {
  const Logins fromVariables = LoadLoginsFrom(Variables({{"TORVANE_ENCRYPT", "mandatory"},
                                                         {"TORVANE_TRUST_SERVER_CERTIFICATE", ""},
                                                         {"TORVANE_CA_FILE", "/etc/ca.pem"}}));
  EXPECT_EQ(fromVariables.encryption.encrypt, "mandatory");
  // A variable that is set but empty counts as not set, so it does not override the default.
  EXPECT_EQ(fromVariables.encryption.trustServerCertificate, std::nullopt);
  EXPECT_EQ(fromVariables.encryption.caFile, "/etc/ca.pem");

  const std::string path = Write(kBoth +
                                 "[Connection]\n"
                                 "Encrypt = strict\n"
                                 "trust_server_certificate=no\n");
  const Logins fromFile = LoadLoginsFrom(Variables(
      {{"TORVANE_CREDENTIALS", path}, {"TORVANE_ENCRYPT", "no"}, {"TORVANE_CA_FILE", "/x.pem"}}));
  // The file's "strict" beats the variable's "no", and the CA file, which the section does not
  // mention, still comes from the variable.
  EXPECT_EQ(fromFile.encryption.encrypt, "strict");
  EXPECT_EQ(fromFile.encryption.trustServerCertificate, "no");
  EXPECT_EQ(fromFile.encryption.caFile, "/x.pem");
  EXPECT_EQ(fromFile.primary.password, "p=1;#x");
  // An unknown key is an error, not ignored: a misspelt "encrypt" would otherwise leave the
  // connection with weaker settings than the operator wrote.
  EXPECT_THROW(ParseCredentials("[connection]\nencryption=mandatory\n", {}), Failure);
  // Keys belong to their section; "user" is valid only where a login is described.
  EXPECT_THROW(ParseCredentials("[connection]\nuser=sa\n", {}), Failure);
}

TEST_F(CredentialsFileTest, TheVerificationSettingComesFromTheVariableOrTheFilesBackupSection) {
  EXPECT_EQ(LoadLoginsFrom(Variables({{"TORVANE_VERIFY_BACKUP", "yes"}})).verifyBackup, "yes");
  EXPECT_EQ(LoadLoginsFrom(Variables({})).verifyBackup, std::nullopt);

  // The section goes in front of the logins here, where the connection section went behind them,
  // so neither place disturbs the rest.
  const std::string path = Write("[Backup]\nVerify = no\n" + kBoth);
  const Logins fromFile =
      LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", path}, {"TORVANE_VERIFY_BACKUP", "yes"}}));
  EXPECT_EQ(fromFile.verifyBackup, "no");
  EXPECT_EQ(fromFile.primary.password, "p=1;#x") << "the sections after it keep their meaning";
  EXPECT_THROW(ParseCredentials("[backup]\npassword=x\n", {}), Failure);
  // A valid line before the wrong one does not save the file.
  EXPECT_THROW(ParseCredentials("[backup]\nverify=yes\nuser=sa\n", {}), Failure);
}

// Windows keeps no group and other permission bits: who else may read a file lies in its
// access list, which the credentials check leaves to the operator.
#ifndef _WIN32
class ExposedFileTest : public CredentialsFileTest,
                        public ::testing::WithParamInterface<std::filesystem::perms> {};

// The content is kBoth, which loads when only its owner has access, so the mode alone causes the
// refusal.
TEST_P(ExposedFileTest, IsRefusedWithAMessageThatNamesTheFileButNotItsContent) {
  const std::string path = Write(kBoth, GetParam());
  try {
    LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", path}}));
    FAIL() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kCredentialsRefused);
    EXPECT_NE(failure.description().find(path), std::string::npos);
    EXPECT_NE(failure.description().find("otros usuarios"), std::string::npos);
    // The message may end up in a log, so the fallback password from the file must not be in it.
    EXPECT_EQ(failure.description().find("segunda"), std::string::npos);
  }
}

// Each mode adds one right to the owner's read and write, and the last adds two, so a check that
// looked at only one of the bits would let a case through.
INSTANTIATE_TEST_SUITE_P(Modes, ExposedFileTest,
                         ::testing::Values(kOwner | perms::group_read, kOwner | perms::others_read,
                                           kOwner | perms::group_write,
                                           kOwner | perms::others_write,
                                           kOwner | perms::group_read | perms::others_read));

struct RefusedKind {
  std::string name;
  // Makes what stands at the path; false when this account cannot make it.
  std::function<bool(const std::filesystem::path& at, const std::string& goodFile)> make;
};

// Lets the test framework print a case by its name; it could not show the function inside in a
// readable way.
std::ostream& operator<<(std::ostream& out, const RefusedKind& kind) {
  return out << kind.name;
}

class RefusedKindTest : public CredentialsFileTest,
                        public ::testing::WithParamInterface<RefusedKind> {};

// Refused at once, whatever stands at the path: a FIFO would hold the open up for ever, and a
// link or a file of another account may lead to logins that are not the operator's. The
// read runs in a child with an alarm, so that a hang fails the test instead of stalling it.
TEST_P(RefusedKindTest, IsRefusedAtOnce) {
  // The valid file is made first, because the link points to it and the foreign file is copied
  // from it.
  const std::string good = Write(kBoth);
  const std::filesystem::path path = directory_ / "refused.ini";
  if (!GetParam().make(path, good)) GTEST_SKIP() << "needs root, to give a file away";
  // The child leaves through _exit, so it neither runs TearDown on the directory it shares with
  // its parent nor goes on with the remaining tests. Its exit code carries the result: 0 for the
  // expected refusal, 2 for a Failure with another number, 1 when the read was accepted.
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(30);
    try {
      ReadCredentialsFile(path.string());
    } catch (const Failure& failure) {
      ::_exit(failure.number() == kCredentialsRefused ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child stopped by its alarm was ended by a signal and has no exit code, so this has to come
  // before WEXITSTATUS.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedKindTest,
    ::testing::Values(RefusedKind{"Fifo",
                                  [](const std::filesystem::path& at, const std::string&) {
                                    return ::mkfifo(at.c_str(), 0600) == 0;
                                  }},
                      RefusedKind{"Link",
                                  [](const std::filesystem::path& at, const std::string& good) {
                                    // The target is a file that would be accepted under its own
                                    // name, so only the link can be the reason for the refusal.
                                    std::filesystem::create_symlink(good, at);
                                    return true;
                                  }},
                      RefusedKind{"AnotherAccountsFile",
                                  [](const std::filesystem::path& at, const std::string& good) {
                                    std::filesystem::copy_file(good, at);
                                    // Only root can give a file away, so other accounts stop at
                                    // the first test and the case is skipped. Root can still read
                                    // the file afterwards, which leaves its owner as the ground
                                    // for refusing it.
                                    return ::geteuid() == 0 &&
                                           ::chown(at.c_str(), 65534, 65534) == 0;
                                  }}),
    [](const auto& test) { return test.param.name; });
#endif

TEST_F(CredentialsFileTest, AMissingFileIsRefusedNotIgnored) {
  const std::string path = (directory_ / "absent.ini").string();
  try {
    LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", path}}));
    FAIL() << "accepted";
  } catch (const Failure& failure) {
    // A file named in the variable must exist, unlike the default locations, which may be absent
    // without an error. It has a number of its own, so callers can tell it from a refused file.
    EXPECT_EQ(failure.number(), kCredentialsNotFound);
    EXPECT_NE(failure.description().find(path), std::string::npos);
  }
}

// A few lines are all a credentials file holds; one far larger is refused before it is read,
// with a sentence that says why, so that a wrong path costs neither time nor memory.
TEST_F(CredentialsFileTest, AFileLargerThanTheLimitIsRefusedWithASentence) {
  // The limit is inclusive: exactly 65536 bytes load, and one more is refused.
  constexpr std::size_t kLimit = 64 * 1024;
  std::string atLimit = kBoth;
  while (atLimit.size() + 1024 < kLimit) atLimit += "; " + std::string(1021, '-') + "\n";
  // Fills the rest exactly. kBoth has 96 bytes and the loop adds 63 lines of 1024, which makes
  // 64608, so 928 remain: 925 dashes and the three characters around them. A change to kBoth must
  // leave at least those three, or the subtraction wraps around.
  atLimit += "; " + std::string(kLimit - atLimit.size() - 3, '-') + "\n";
  ASSERT_EQ(atLimit.size(), kLimit);
  // Bytes as they are: a text stream on Windows would make each line feed two.
  const auto writeBytes = [&](const std::string& content, const char* name) {
    // Creates the file empty to give it the owner's mode; the binary stream then refills the same
    // file, which keeps that mode.
    const std::string path = Write("", kOwner, name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  const std::string accepted = writeBytes(atLimit, "limit.ini");
  EXPECT_EQ(LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", accepted}})).primary.user, "admin");

  // Still well-formed, since an empty line is allowed; only the one byte over the limit, 65537 in
  // all, makes it fail.
  const std::string path = writeBytes(atLimit + "\n", "over.ini");
  try {
    LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", path}}));
    FAIL() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kCredentialsTooLarge);
    EXPECT_EQ(failure.description(), std::string(kCredentialsTooLargeText) + path + ".");
  }
}

TEST_F(CredentialsFileTest, ADirectoryIsNoCredentialsFile) {
  EXPECT_THROW(ReadCredentialsFile(directory_.string()), Failure);
}

// The locations come only from the lookup, so the test can check the paths without any of these
// folders existing.
TEST(DefaultCredentialsLocationsTest, FollowTheUsersAndTheMachinesFolders) {
  const auto locations = [](std::map<std::string, std::string> values) {
    return DefaultCredentialsLocations([values](const std::string& name) {
      const auto found = values.find(name);
      return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
  };
#ifdef _WIN32
  const auto both = locations({{"APPDATA", "C:\\U\\Roaming"}, {"ProgramData", "C:\\PD"}});
  EXPECT_EQ(both.perUser, "C:\\U\\Roaming\\torvane-copia\\credenciales.ini");
  EXPECT_EQ(both.machineWide, "C:\\PD\\torvane-copia\\credenciales.ini");
  EXPECT_EQ(locations({}).perUser, "");
#else
  EXPECT_EQ(locations({{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/h"}}).perUser,
            "/x/cfg/torvane-copia/credenciales.ini");
  EXPECT_EQ(locations({{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/h"}}).perUser,
            "/h/.config/torvane-copia/credenciales.ini")
      << "a relative XDG_CONFIG_HOME is ignored";
  EXPECT_EQ(locations({{"HOME", "/h"}}).perUser, "/h/.config/torvane-copia/credenciales.ini");
  // Without a home folder there is no per-user location, and an empty path says so. The
  // machine-wide one does not depend on the environment.
  EXPECT_EQ(locations({}).perUser, "");
  EXPECT_EQ(locations({}).machineWide, "/etc/torvane-copia/credenciales.ini");
#endif
}

const std::string kMachine = "[primary]\npassword=de-la-maquina\n";
const std::string kUser = "[primary]\npassword=del-usuario\n";

TEST_F(CredentialsFileTest, ThePerUserFileComesFirstThenTheMachineWideOne) {
  // absent.ini is never created, so the machine-wide place is empty and must not cause an error.
  const CredentialsLocations defaults{(directory_ / "usuario.ini").string(),
                                      (directory_ / "absent.ini").string()};
  Write(kUser, perms::owner_read | perms::owner_write, "usuario.ini");
  EXPECT_EQ(LoadLoginsFrom(Variables({}), defaults).primary.password, "del-usuario");

  const std::string named = Write(kBoth);
  EXPECT_EQ(LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", named}}), defaults).primary.password,
            "p=1;#x")
      << "a file named in the environment comes before both";
}

// Where each login was configured, for a refusal to say where to correct it: the file for a
// login whose section it has, else the variables, else nowhere.
TEST_F(CredentialsFileTest, EachLoginKnowsWhereItWasConfigured) {
  // The three parts below go from no source to the strongest one; usuario.ini does not exist until
  // the second.
  const CredentialsLocations defaults{(directory_ / "usuario.ini").string(),
                                      (directory_ / "absent.ini").string()};
  const Logins unset = LoadLoginsFrom(Variables({}), defaults);
  EXPECT_EQ(unset.primary.origin.kind, LoginOriginKind::BuiltIn);
  EXPECT_EQ(unset.fallback.origin.kind, LoginOriginKind::BuiltIn);

  // A password alone is enough for the login to count as configured by the variables, even though
  // its user is still the built-in one.
  const Environment fallbackPassword = Variables({{"TORVANE_FALLBACK_PASSWORD", "env"}});
  EXPECT_EQ(LoadLoginsFrom(fallbackPassword, defaults).fallback.origin.kind,
            LoginOriginKind::Variables);

  Write(kUser, kOwner, "usuario.ini");
  const Logins fromUserFile = LoadLoginsFrom(fallbackPassword, defaults);
  EXPECT_EQ(fromUserFile.primary.origin.kind, LoginOriginKind::UserFile);
  EXPECT_EQ(fromUserFile.primary.origin.path, defaults.perUser);
  // The origin is decided for each login by itself, so a single load can report a file for one and
  // the variables for the other.
  EXPECT_EQ(fromUserFile.fallback.origin.kind, LoginOriginKind::Variables)
      << "the file has no [fallback] section";

  const std::string named = Write(kBoth);
  const Logins fromNamedFile =
      LoadLoginsFrom(Variables({{"TORVANE_CREDENTIALS", named}}), defaults);
  EXPECT_EQ(fromNamedFile.fallback.origin.kind, LoginOriginKind::NamedFile);
  EXPECT_EQ(fromNamedFile.fallback.origin.path, named);
}

TEST_F(CredentialsFileTest, WithoutAnyFileTheVariablesHold) {
  // Neither file exists, so the search passes both default places and ends at the variables.
  const CredentialsLocations defaults{(directory_ / "a.ini").string(),
                                      (directory_ / "b.ini").string()};
  EXPECT_EQ(
      LoadLoginsFrom(Variables({{"TORVANE_PRIMARY_PASSWORD", "env"}}), defaults).primary.password,
      "env");
}

#ifndef _WIN32
// Falling through to the next source would hide the exposed file and log in with something the
// operator did not intend.
TEST_F(CredentialsFileTest, ADefaultFileOthersCanReadIsRefusedNotSkipped) {
  const std::string path = Write(kUser, kOwner | perms::others_read);
  EXPECT_THROW(LoadLoginsFrom(Variables({}), {path, ""}), Failure);
}

// The machine-wide file is root's: the tests can only make one as root.
class MachineWideFileTest : public CredentialsFileTest {
 protected:
  void SetUp() override {
    // A skip here also skips the test's body, but TearDown still runs, with directory_ never set.
    // That is why the same condition guards it.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own the machine-wide file";
    CredentialsFileTest::SetUp();
  }
  void TearDown() override {
    if (geteuid() == 0) CredentialsFileTest::TearDown();
  }

  std::string Load(const std::string& path) {
    // The per-user place is absent on purpose, so the load moves on to the path given as the
    // machine-wide one.
    return LoadLoginsFrom(Variables({}), {(directory_ / "absent.ini").string(), path})
        .primary.password;
  }
};

// The same mode is refused for a file named in the environment: reading by the group is allowed
// only at the machine-wide place, where root decides who belongs to that group.
TEST_F(MachineWideFileTest, ItsGroupMayReadIt) {
  const std::string path = Write(kMachine, kOwner | perms::group_read);
  EXPECT_EQ(Load(path), "de-la-maquina");
  const LoginOrigin origin =
      LoadLoginsFrom(Variables({}), {(directory_ / "absent.ini").string(), path}).primary.origin;
  EXPECT_EQ(origin.kind, LoginOriginKind::MachineFile);
  EXPECT_EQ(origin.path, path);
}

TEST_F(MachineWideFileTest, IsRefusedWhenOthersMayReadOrItsGroupWriteIt) {
  // Each round writes the same path again with the next mode. The first two add one forbidden
  // right to the group reading that is allowed, and the third lets others write.
  for (const perms mode :
       {kOwner | perms::group_read | perms::others_read,
        kOwner | perms::group_read | perms::group_write, kOwner | perms::others_write}) {
    const std::string path = Write(kMachine, mode);
    try {
      Load(path);
      // Records the failure without leaving the test, so the remaining modes are still tried.
      ADD_FAILURE() << "accepted mode " << static_cast<int>(mode);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kCredentialsRefused);
      EXPECT_NE(failure.description().find(path), std::string::npos);
      EXPECT_EQ(failure.description().find("de-la-maquina"), std::string::npos);
    }
  }
}

TEST_F(MachineWideFileTest, IsRefusedWhenItIsNotRoots) {
  const std::string path = Write(kMachine, kOwner | perms::group_read);
  // The mode is the one accepted above, so the new owner alone must cause the refusal. The change
  // of owner is asserted because the load would otherwise succeed for the wrong reason.
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  EXPECT_THROW(Load(path), Failure);
}
#endif

class MalformedCredentialsTest : public ::testing::TestWithParam<std::string> {};

// In each text the faulty line is the second and contains s3cret, so the message has to give the
// number 2 and must not quote the line.
TEST_P(MalformedCredentialsTest, NamesTheLineButNeverItsText) {
  try {
    ParseCredentials(GetParam(), {});
    FAIL() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kCredentialsMalformed);
    EXPECT_NE(failure.description().find("2"), std::string::npos);
    EXPECT_EQ(failure.description().find("s3cret"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, MalformedCredentialsTest,
                         ::testing::Values("[primary]\npasword=s3cret\n", "[primary]\ns3cret\n",
                                           "; no section yet\npassword=s3cret\n",
                                           "[primary]\n[secondary s3cret]\n",
                                           "[primary]\n[fallback s3cret\n"));

}  // namespace
}  // namespace torvane::dbaccess
