#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "FileOperationTrace.h"
#include "UnattendedProgram.h"
#include "settings/HiveLock.h"
#include "settings/HiveText.h"
#include "settings/SettingsMessages.h"
#include "support/BackupFiles.h"
#include "support/FileOpenCounter.h"
#include "support/ForkedChild.h"
#include "support/StandinProcess.h"

namespace torvane::faults {
namespace {

using support::BackupFiles;

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr const char* kDestinationNotSaved =
    "torvane-copia: Se obtuvo el siguiente error: \n"
    "No se pudo guardar la configuraci\u00f3n Configuracion\\Destino";
constexpr const char* kIncomplete = "torvane-copia: faltan datos guardados";

// Root may write anywhere; these runs are made as an ordinary user, as an operator without
// the right to change the machine-wide settings starts the program.
void AsNobody() {
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
    ::_exit(126);
  }
}

void Own(const fs::path& path) {
  if (::chown(path.c_str(), kNobody, kNoGroup) != 0) throw std::runtime_error("chown");
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class HiveFaultTest : public UnattendedProgram {
 protected:
  void SetUp() override {
    UnattendedProgram::SetUp();
    fs::create_directories(temp / "machine");
    fs::create_directories(temp / "user");
    machineHive = temp / "machine" / "machine.reg";
    userHive = temp / "user" / "user.reg";
    Store(standin.serverAddress(), "Torvane2k", Destination());
  }

  std::string Destination() const { return standin.backupFolder().string() + "/"; }

  // The program rewrites a hive only for a value that changes. With the names stored in another
  // letter case (as another tool may leave them; they are found all the same), its writes of
  // the values it read are real writes, which the faults below must meet.
  void StoreNamesInAnotherCase() const {
    const auto rename = [](const fs::path& hive, const std::string& from, const std::string& to) {
      std::string text = ReadFile(hive);
      const auto at = text.find(from);
      if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + hive.string());
      WriteFile(hive, text.replace(at, from.size(), to));
    };
    rename(machineHive, "\"ADOServer\"=", "\"adoserver\"=");
    rename(userHive, "\"Destino\"=", "\"destino\"=");
  }

  // The run as nobody, with everything the program needs as nobody: its own home and runtime
  // folder, a way down to the hives, and the program itself in the test's folder, as the
  // build may sit below a folder closed to others (a clone inside `mktemp -d`). Gives why
  // it cannot be made here instead, if it cannot.
  std::optional<std::string> LaunchAsNobody(ProgramLaunch* launch) const {
    // An ordinary user cannot become another one.
    if (::geteuid() != 0) return "needs root, to run the program as nobody";
    for (const char* name : {"home", "run"}) {
      fs::create_directories(temp / name);
      Own(temp / name);
      fs::permissions(temp / name, fs::perms::owner_all);
    }
    // Nobody's own credentials file, with no logins in it: the run takes the variables' logins
    // and never reaches the machine's file, which nobody may not read.
    const fs::path credentials = temp / "home/.config/torvane-copia/credenciales.ini";
    fs::create_directories(credentials.parent_path());
    WriteFile(credentials, "; no logins\n");
    for (const fs::path& path :
         {credentials.parent_path().parent_path(), credentials.parent_path(), credentials}) {
      Own(path);
    }
    fs::permissions(credentials, fs::perms::owner_read | fs::perms::owner_write);
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(temp.path(), open);
    fs::create_directories(temp / "program");
    fs::permissions(temp / "program", open);
    const fs::path program = CopyOfProgram(temp / "program" / fs::path(BuiltProgram()).filename());
    if (support::InChild([&program] {
          AsNobody();
          return ::access(program.c_str(), X_OK) == 0 ? 0 : 1;
        }) != 0) {
      return "nobody cannot reach " + program.string() +
             ": a folder above the test's own is closed to others (set TMPDIR to one that is not)";
    }
    *launch =
        Launch({{"HOME", (temp / "home").string()}, {"XDG_RUNTIME_DIR", (temp / "run").string()}},
               AsNobody);
    launch->program = program.string();
    return std::nullopt;
  }

  void GiveUserHiveToNobody() const {
    Own(temp / "user");
    Own(userHive);
    Own(userHive.string() + ".lock");
  }

  support::StandinProcess standin;
};

TEST_F(HiveFaultTest, AMachineHiveTheUserCannotWriteStillCountsAsASuccessfulBackup) {
  ProgramLaunch asNobody;
  if (const auto unavailable = LaunchAsNobody(&asNobody)) GTEST_SKIP() << *unavailable;
  StoreNamesInAnotherCase();
  GiveUserHiveToNobody();
  const std::string machineBefore = ReadFile(machineHive);
  const auto machineListing = Listing(temp / "machine");

  const ProgramOutcome outcome = RunProgram(asNobody);

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  EXPECT_EQ(ReadFile(machineHive), machineBefore);
  EXPECT_EQ(Listing(temp / "machine"), machineListing) << "no temporary file left behind";
  EXPECT_EQ(StoredDestination(), Destination());

  const ProgramOutcome asRoot = RunProgram(Launch());
  EXPECT_EQ(asRoot.exitStatus, 0) << asRoot.err;
  EXPECT_THAT(ReadFile(machineHive), testing::Not(HasSubstr(kUntouchedMark)))
      << "the check above would not have seen a write";
}

TEST_F(HiveFaultTest, AUserHiveThatCannotBeWrittenFailsTheRunBeforeItConnects) {
  ProgramLaunch asNobody;
  if (const auto unavailable = LaunchAsNobody(&asNobody)) GTEST_SKIP() << *unavailable;
  fs::permissions(userHive, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
  const std::string machineBefore = ReadFile(machineHive);
  const std::string userBefore = ReadFile(userHive);

  const ProgramOutcome outcome = RunProgram(asNobody);

  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
  EXPECT_THAT(outcome.err, StartsWith(kDestinationNotSaved));
  EXPECT_TRUE(standin.events("login").empty()) << "no login after the failed save";
  EXPECT_EQ(ReadFile(machineHive), machineBefore);
  EXPECT_EQ(ReadFile(userHive), userBefore);
}

// A nightly run stores again exactly the values it read: each hive is opened once, for the
// values it reads, and neither is locked nor rewritten after the backup.
class HiveReadTest : public HiveFaultTest {};

TEST_F(HiveReadTest, ARunThatStoresWhatItReadOpensEachHiveOnceAndLocksNothing) {
  for (const fs::path& hive : {machineHive, userHive}) {
    fs::remove(hive.string() + ".lock");
    support::WaitUntilTheFileClockHasPassed(hive);
  }
  support::FileOpenCounter machineOpens(temp / "machine");
  support::FileOpenCounter userOpens(temp / "user");

  const ProgramOutcome outcome = RunProgram(Launch());

  ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  EXPECT_EQ(machineOpens.Opens(), (std::map<std::string, int>{{"machine.reg", 1}}));
  EXPECT_EQ(userOpens.Opens(), (std::map<std::string, int>{{"user.reg", 1}}));
  EXPECT_THAT(ReadFile(machineHive), HasSubstr(kUntouchedMark));
}

// Another process keeps the machine hive's lock while a run stores three values that it must
// write (their names stored in another letter case): the run waits for the lock once, then
// gives up on the rest at once, as a refused write, silent for the machine-wide values.
class HiveLockTest : public HiveFaultTest {};

TEST_F(HiveLockTest, ALockKeptByAnotherProcessCostsTheRunOneWait) {
  std::string text = ReadFile(machineHive);
  for (const std::string name : {"ADOProvider", "ADOServer", "ADODataSource"}) {
    const std::string quoted = "\"" + name + "\"=";
    const auto at = text.find(quoted);
    ASSERT_NE(at, std::string::npos) << name;
    std::string lower = quoted;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    text.replace(at, quoted.size(), lower);
  }
  WriteFile(machineHive, text);
  const int lock = ::open((machineHive.string() + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  const auto start = std::chrono::steady_clock::now();
  const ProgramOutcome outcome = RunProgram(Launch());
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(lock);

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  EXPECT_EQ(ReadFile(machineHive), text);
  EXPECT_GE(took, settings::kHiveLockWait);
  EXPECT_LT(took, 2 * settings::kHiveLockWait) << "the run waited for the lock more than once";
}

fs::path RealPath(const fs::path& path) {
  return path.empty() ? path : fs::weakly_canonical(path);
}

bool IsSync(const TracedCall& call) {
  return call.name == "fsync" || call.name == "fdatasync";
}

bool IsWrite(const TracedCall& call) {
  return call.name == "write" || call.name == "pwrite64" || call.name == "writev";
}

// Whether the file was synced, and not written since, before the thread's call `before`.
bool SyncedSinceLastWrite(const ThreadTrace& thread, std::size_t before, const fs::path& file) {
  for (std::size_t i = before; i-- > 0;) {
    if (RealPath(thread[i].descriptor) != file) continue;
    if (IsWrite(thread[i])) return false;
    if (IsSync(thread[i])) return thread[i].result == "0";
  }
  return false;
}

bool SyncedAfter(const ThreadTrace& thread, std::size_t after, const fs::path& file) {
  for (std::size_t i = after + 1; i < thread.size(); ++i) {
    if (IsSync(thread[i]) && RealPath(thread[i].descriptor) == file) return true;
  }
  return false;
}

// A crash or a power cut at any moment must leave the old hive or the new one, whole: the new
// file's bytes reach the disk before it takes the hive's name, and the folder's entry for
// that name after. No look at the files afterwards can tell the order, so it is read from the
// program's own system calls.
class HiveWriteOrderTest : public HiveFaultTest {};

TEST_F(HiveWriteOrderTest, ANewHiveIsSyncedBeforeItReplacesTheOldAndItsFolderAfter) {
  if (const auto unavailable = TracingUnavailable()) GTEST_SKIP() << *unavailable;
  StoreNamesInAnotherCase();
  const fs::path traces = temp / "trace";

  const ProgramOutcome outcome = RunProgram(Traced(Launch(), traces));
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;

  std::set<fs::path> replaced;
  for (const ThreadTrace& thread : ReadTraces(traces)) {
    for (std::size_t i = 0; i < thread.size(); ++i) {
      const TracedCall& call = thread[i];
      if (call.name.rfind("rename", 0) != 0 || call.result != "0" || call.strings.size() != 2) {
        continue;
      }
      const fs::path from = RealPath(call.strings[0]);
      const fs::path to = RealPath(call.strings[1]);
      replaced.insert(to);
      EXPECT_TRUE(SyncedSinceLastWrite(thread, i, from))
          << from << " took the name " << to << " before its bytes were synced";
      EXPECT_TRUE(SyncedAfter(thread, i, to.parent_path()))
          << "the folder of " << to << " was not synced after the rename";
    }
  }
  EXPECT_EQ(replaced, (std::set<fs::path>{RealPath(machineHive), RealPath(userHive)}))
      << "both hives are rewritten: the names were stored in another letter case";
}

struct SizeLimitCase {
  std::string name;
  bool ignoreSignal;
  // The limit leaves room for the user hive as it is, so only the larger machine hive
  // cannot be rewritten; otherwise no hive can.
  bool roomForUserHive;
};

std::ostream& operator<<(std::ostream& out, const SizeLimitCase& c) {
  return out << c.name;
}

class FileSizeLimitTest : public HiveFaultTest,
                          public testing::WithParamInterface<SizeLimitCase> {};

// A full disk, as a file-size limit on the program: SIGXFSZ, whose default action would end
// it mid-write, must neither end it nor damage a hive.
TEST_P(FileSizeLimitTest, AWriteThatDoesNotFitLeavesTheHiveWhole) {
  StoreNamesInAnotherCase();
  const std::string machineBefore = ReadFile(machineHive);
  const std::string userBefore = ReadFile(userHive);
  ASSERT_GT(machineBefore.size(), userBefore.size());
  const auto limit = static_cast<rlim_t>(GetParam().roomForUserHive ? userBefore.size() : 8);
  const bool ignoreSignal = GetParam().ignoreSignal;

  const ProgramOutcome outcome = RunProgram(Launch({}, [limit, ignoreSignal] {
    ::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
    const rlimit fileSize{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(126);
  }));

  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(ReadFile(machineHive), machineBefore);
  EXPECT_EQ(ReadFile(userHive), userBefore);
  if (GetParam().roomForUserHive) {
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  } else {
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
    EXPECT_THAT(outcome.err, StartsWith(kDestinationNotSaved));
    EXPECT_TRUE(standin.events("login").empty());
  }
  for (const fs::path& folder : {temp / "machine", temp / "user"}) {
    for (const std::string& name : Listing(folder)) {
      EXPECT_NE(name.front(), '.') << "temporary file " << name << " left behind";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimitTest,
                         testing::Values(SizeLimitCase{"NoHiveFits", false, false},
                                         SizeLimitCase{"NoHiveFitsSignalIgnored", true, false},
                                         SizeLimitCase{"MachineHiveDoesNotFit", false, true},
                                         SizeLimitCase{"MachineHiveDoesNotFitSignalIgnored", true,
                                                       true}),
                         [](const auto& test) { return test.param.name; });

struct DamagedHive {
  std::string name;
  bool machine;
  std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const DamagedHive& c) {
  return out << c.name;
}

class DamagedHiveTest : public HiveFaultTest, public testing::WithParamInterface<DamagedHive> {
 protected:
  const fs::path& Damaged() const { return GetParam().machine ? machineHive : userHive; }
};

// A hive that does not parse reads as empty, so the unattended run lacks its values and ends
// with the cannot-run status; the damaged file is left exactly as it is for someone to
// repair. The next write keeps its bytes aside and works.
TEST_P(DamagedHiveTest, ReadsAsEmptyIsKeptAsideAndTheNextWriteWorks) {
  WriteFile(Damaged(), GetParam().bytes);
  const auto before = Listing(Damaged().parent_path());
  const fs::path& other = GetParam().machine ? userHive : machineHive;
  const std::string otherBefore = ReadFile(other);

  const ProgramOutcome outcome = RunProgram(Launch());

  EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
  EXPECT_EQ(MessageCount(outcome.err), 1) << outcome.err;
  EXPECT_THAT(outcome.err, StartsWith(kIncomplete));
  EXPECT_EQ(ReadFile(Damaged()), GetParam().bytes);
  EXPECT_EQ(Listing(Damaged().parent_path()), before);
  EXPECT_EQ(ReadFile(other), otherBefore);
  EXPECT_TRUE(standin.events("login").empty());

  Store(standin.serverAddress(), "Torvane2k", Destination());
  bool keptAside = false;
  for (const std::string& name : Listing(Damaged().parent_path())) {
    if (name.rfind(Damaged().filename().string() + ".broken-", 0) == 0) {
      EXPECT_EQ(ReadFile(Damaged().parent_path() / name), GetParam().bytes);
      keptAside = true;
    }
  }
  EXPECT_TRUE(keptAside);

  const ProgramOutcome next = RunProgram(Launch());
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(BackupFiles(standin.backupFolder()).size(), 1u);
  EXPECT_TRUE(MachineHiveParses(machineHive));
  EXPECT_TRUE(UserHiveParses(userHive));
}

const std::string kCutShort =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Torvane2000_001\\ConexionDatos]\n"
    "\"ADOServer\"=\"127.0.0.1,14";
const std::string kUserCutShort =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\torvane-copia\\Configuracion]\n\"Destino\"=\"/tm";

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedHiveTest,
    testing::Values(DamagedHive{"MachineCutShort", true, kCutShort},
                    DamagedHive{"MachineBinary", true,
                                std::string("\x7f"
                                            "ELF\x02\x01\x00\xff",
                                            8)},
                    DamagedHive{"MachineOtherRoot", true, kUserCutShort + "\"\n"},
                    DamagedHive{"UserCutShort", false, kUserCutShort},
                    DamagedHive{"UserNoHeader", false, "[HKEY_CURRENT_USER\\Software]\n"}),
    [](const auto& test) { return test.param.name; });

struct UnreadHive {
  std::string name;
  // Makes the machine hive one that is not read; gives the sentence that says why.
  std::function<std::string(const fs::path& hive)> make;
};

std::ostream& operator<<(std::ostream& out, const UnreadHive& c) {
  return out << c.name;
}

class UnreadHiveTest : public HiveFaultTest, public testing::WithParamInterface<UnreadHive> {};

// A machine hive that is not read for a reason of its own (not damage) is named on standard
// error with that reason, before the run says what it lacks, and is left as it is.
TEST_P(UnreadHiveTest, IsNamedWithItsReasonAndLeftAsItIs) {
  const std::string reason = GetParam().make(machineHive);
  const std::string before = ReadFile(machineHive);

  const ProgramOutcome outcome = RunProgram(Launch());

  EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
  EXPECT_EQ(MessageCount(outcome.err), 2) << outcome.err;
  EXPECT_THAT(outcome.err, StartsWith("torvane-copia: " + reason + machineHive.string() + ".\n"));
  EXPECT_THAT(outcome.err, HasSubstr(kIncomplete));
  EXPECT_EQ(ReadFile(machineHive), before);
  EXPECT_TRUE(standin.events("login").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, UnreadHiveTest,
    testing::Values(UnreadHive{"LargerThanTheLimit",
                               [](const fs::path& hive) {
                                 WriteFile(hive, ReadFile(hive) +
                                                     std::string(settings::kHiveSizeLimit, ';'));
                                 return std::string(settings::kHiveTooLarge);
                               }},
                    UnreadHive{"WritableByItsGroup",
                               [](const fs::path& hive) {
                                 fs::permissions(hive, fs::perms::group_write,
                                                 fs::perm_options::add);
                                 return std::string(settings::kHiveWritableByOthers);
                               }}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace torvane::faults
