#include "settings/FileHive.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "HiveFixture.h"
#include "common/Failure.h"
#include "settings/HiveLock.h"
#include "settings/HiveText.h"
#include "settings/RegistryErrors.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/FileOpenCounter.h"
#include "support/ForkedChild.h"

namespace torvane::settings {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

const std::string kKey = "Software\\Torvane2000_001\\ConexionDatos";
const NumberLocale kLocale{U'.', U','};
constexpr uid_t kNobody = 65534;

using support::InChild;

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool Parses(const std::string& text) {
  return ParseHive(text, "HKEY_LOCAL_MACHINE").has_value();
}

using FileHiveStore = testing::HiveFixture;

// Every write re-reads the file under the lock, so writers in other processes add to the
// hive rather than replace each other's values.
TEST_F(FileHiveStore, ConcurrentWritersLoseNoValue) {
  constexpr int kWriters = 4;
  constexpr int kValues = 25;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char ignored;
      while (::read(gate[0], &ignored, 1) > 0) {
      }
      FileHive own(machinePath_, userPath_);
      const modRegistro registro(own, kLocale);
      for (int i = 0; i < kValues; ++i) {
        registro.EscribirValor(kHkeyLocalMachine, kKey,
                               "w" + std::to_string(w) + "_" + std::to_string(i),
                               "valor " + std::to_string(w * 1000 + i));
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t pid : writers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  EXPECT_TRUE(Parses(MachineText()));
  const modRegistro registro(hive_, kLocale);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(ToText(registro.LeerValor(kHkeyLocalMachine, kKey,
                                          "w" + std::to_string(w) + "_" + std::to_string(i))),
                "valor " + std::to_string(w * 1000 + i));
    }
  }
}

// The writer is killed while its temporary file exists, that is in the middle of a write;
// the hive is then the old or the new one, whole, and the lock it held is free again.
TEST_F(FileHiveStore, WriterKilledMidWriteLeavesTheOldOrTheNewFile) {
  // The values stay below the 32,767 characters a read can return, whichever write the kill
  // falls into; the padding makes each write long enough for the kill to land inside it.
  const std::string first(30000, 'a');
  const std::string second(30000, 'b');
  const modRegistro registro(hive_, kLocale);
  for (int i = 0; i < 64; ++i) {
    registro.EscribirValor(kHkeyLocalMachine, kKey, "relleno" + std::to_string(i),
                           std::string(30000, static_cast<char>('c' + i % 20)));
  }
  registro.EscribirValor(kHkeyLocalMachine, kKey, "Grande", "inicial");

  for (int round = 0; round < 4; ++round) {
    const std::set<std::string> leftOver = Listing(folder_.path());
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (;;) {
        registro.EscribirValor(kHkeyLocalMachine, kKey, "Grande", first);
        registro.EscribirValor(kHkeyLocalMachine, kKey, "Grande", second);
      }
    }
    bool killedMidWrite = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!killedMidWrite && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : Listing(folder_.path())) {
        if (name.rfind(".machine.reg.", 0) == 0 && leftOver.count(name) == 0) {
          ::kill(pid, SIGKILL);
          killedMidWrite = true;
          break;
        }
      }
    }
    if (!killedMidWrite) ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(killedMidWrite) << "no write was seen in progress";

    ASSERT_TRUE(Parses(MachineText()));
    const std::string stored = ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "Grande"));
    EXPECT_TRUE(stored == "inicial" || stored == first || stored == second)
        << "a value of " << stored.size() << " bytes";
  }
  registro.EscribirValor(kHkeyLocalMachine, kKey, "Grande", "final");
  EXPECT_EQ(ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "Grande")), "final");
}

std::vector<std::string> KeptAside(const fs::path& folder) {
  std::vector<std::string> contents;
  for (const std::string& name : Listing(folder)) {
    if (name.rfind("machine.reg.broken-", 0) == 0) {
      contents.push_back(testing::ReadFile(folder / name));
    }
  }
  return contents;
}

// A hive that does not parse reads as empty and is left alone by readers; the next write
// keeps its bytes in a new file beside it, never over an earlier one.
ino_t Inode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// A run stores again the values it read at its start: the same name, type and data leave the
// file as it is, not even rewritten (every save makes a new file) nor locked, while any
// difference saves.
TEST_F(FileHiveStore, OnlyAChangedValueRewritesTheFile) {
  const modRegistro registro(hive_, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "SERVIDOR");
  registro.EscribirValor(kHkeyLocalMachine, kKey, "Puerto", "1433");

  struct Write {
    const char* name;
    const char* value;
    bool saves;
  };
  const fs::path lock = machinePath_.string() + ".lock";
  for (const Write& write : {Write{"ADOServer", "SERVIDOR", false}, Write{"Puerto", "1433", false},
                             Write{"ADOServer", "OTRO", true}, Write{"Puerto", "1434", true},
                             Write{"Puerto", "x1434", true}, Write{"adoserver", "OTRO", true}}) {
    const std::string text = MachineText();
    const ino_t inode = Inode(machinePath_);
    fs::remove(lock);
    registro.EscribirValor(kHkeyLocalMachine, kKey, write.name, write.value);
    EXPECT_EQ(Inode(machinePath_) != inode, write.saves) << write.name << " = " << write.value;
    EXPECT_EQ(fs::exists(lock), write.saves)
        << write.name << " = " << write.value << ": locked only to be written";
    if (!write.saves) {
      EXPECT_EQ(MachineText(), text) << write.name << " = " << write.value;
    }
  }
  EXPECT_EQ(ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer")), "OTRO");
  EXPECT_EQ(ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "Puerto")), "x1434");
}

std::string Read(FileHive& hive, const std::string& name) {
  return ToText(modRegistro(hive, kLocale).LeerValor(kHkeyLocalMachine, kKey, name));
}

// A run reads its values one by one, each through its own key handle: the hive is opened and
// parsed for the first, and again only when another process changed it, even within the same
// tick of the file clock and without changing its size.
TEST_F(FileHiveStore, AHiveIsReadOnceAndAgainOnlyWhenItChanged) {
  const modRegistro registro(hive_, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "SRV1");
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADODataSource", "Base");
  support::WaitUntilTheFileClockHasPassed(machinePath_);
  FileHive reader(machinePath_, userPath_);
  support::FileOpenCounter counter(folder_.path());

  ASSERT_EQ(Read(reader, "ADOServer"), "SRV1");
  const int firstRead = counter.Opens()["machine.reg"];
  EXPECT_GT(firstRead, 0);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(Read(reader, i % 2 == 0 ? "ADODataSource" : "ADOServer"),
              i % 2 == 0 ? "Base" : "SRV1");
    ASSERT_TRUE(modRegistro(reader, kLocale).ExisteClave(kHkeyLocalMachine, kKey));
  }
  EXPECT_EQ(counter.Opens()["machine.reg"], firstRead) << "opened again for an unchanged file";

  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "SRV2");
  EXPECT_EQ(Read(reader, "ADOServer"), "SRV2") << "a replacement by another writer";
  std::string text = MachineText();
  text.replace(text.find("SRV2"), 4, "SRV3");
  PlantMachine(text);
  EXPECT_EQ(Read(reader, "ADOServer"), "SRV3") << "an edit in place of the same size";
  EXPECT_GT(counter.Opens()["machine.reg"], firstRead);
}

TEST_F(FileHiveStore, UnparsableHiveIsKeptAsideBeforeTheNextWrite) {
  const std::string broken = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + kKey + "]\n\"ADOServer\"=\"SRV\n";
  PlantMachine(broken);
  const modRegistro registro(hive_, kLocale);

  EXPECT_FALSE(registro.ExisteClave(kHkeyLocalMachine, kKey));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue(""));
  EXPECT_EQ(MachineText(), broken);
  EXPECT_TRUE(KeptAside(folder_.path()).empty());

  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "NUEVO");
  EXPECT_THAT(KeptAside(folder_.path()), UnorderedElementsAre(broken));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue("NUEVO"));

  const std::string binary("\x00\x01\xfe garbage", 11);
  PlantMachine(binary);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "OTRO");
  EXPECT_THAT(KeptAside(folder_.path()), UnorderedElementsAre(broken, binary));
  EXPECT_TRUE(Parses(MachineText()));
}

struct RefusalCase {
  std::string name;
  // Makes the hive's location refuse writes; gives the hive's path.
  std::function<fs::path(const fs::path& folder)> prepare;
  // Runs in the writing process first, with the hive's path.
  std::function<void(const fs::path& hive)> inWriter;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
  return out << c.name;
}

class RefusedWriteTest : public ::testing::TestWithParam<RefusalCase> {};

// A refused write leaves the hive as it was, and none of the four routines reports it: the
// key that could not be created is missing, the value that could not be set keeps its value.
// A key that exists can still be opened through RegCreateKey.
TEST_P(RefusedWriteTest, ChangesNothingAndRaisesNothing) {
  const testing::TempFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  const fs::path hivePath = GetParam().prepare(folder.path());
  const std::string before = testing::ReadFile(hivePath);
  const std::string previous = before.empty() ? "" : "antes";
  const fs::path hiveFolder = hivePath.parent_path();
  const std::string lockName = hivePath.filename().string() + ".lock";
  auto listingBefore = fs::is_directory(hiveFolder) ? Listing(hiveFolder) : std::set<std::string>();
  listingBefore.erase(lockName);

  const int status = InChild([&] {
    GetParam().inWriter(hivePath);
    FileHive hive(hivePath, folder / "user.reg");
    const modRegistro registro(hive, kLocale);
    registro.CrearClave(kHkeyLocalMachine, "Software\\Nueva");
    registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", std::string(1 << 16, 'z'));
    registro.EscribirValor(kHkeyLocalMachine, kKey, "ADODataSource", "7");
    if (registro.ExisteClave(kHkeyLocalMachine, "Software\\Nueva")) return 1;
    if (ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer")) != previous) return 2;
    if (ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "ADODataSource")) != "") return 3;
    RegistryHandle existing = 0;
    if (!previous.empty() &&
        (hive.RegCreateKey(kHkeyLocalMachine, kKey, &existing) != kErrorSuccess || existing == 0)) {
      return 4;
    }
    hive.RegCloseKey(existing);
    return 0;
  });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::ReadFile(hivePath), before);
  if (fs::is_directory(hiveFolder)) {
    auto listingAfter = Listing(hiveFolder);
    listingAfter.erase(lockName);
    EXPECT_EQ(listingAfter, listingBefore);
  }
}

fs::path HiveWithAValue(const fs::path& folder) {
  const fs::path path = folder / "machine.reg";
  FileHive hive(path, folder / "user.reg");
  modRegistro(hive, kLocale).EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  return path;
}

// Root writes anywhere; the writer becomes an ordinary user, as a user without write access
// to the machine-wide hive is.
void AsOrdinaryUser(const fs::path&) {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    ::_exit(90);
  }
}

// No file may grow past the hive's present size, so that every write that adds to it fails.
void FileSizeLimit(const fs::path& hive, bool ignoreSignal) {
  ::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
  const auto size = static_cast<rlim_t>(fs::file_size(hive));
  const rlimit limit{size, size};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(91);
}

fs::path FolderThatCannotBeCreated(const fs::path& folder) {
  testing::WriteFile(folder / "regular", "a file, not a folder");
  return folder / "regular" / "torvane2000" / "machine.reg";
}

// As an administrator would install it: readable by all, no lock file yet.
fs::path ReadOnlyFolder(const fs::path& folder) {
  fs::create_directory(folder / "ro");
  const fs::path hive = HiveWithAValue(folder / "ro");
  fs::remove(folder / "ro" / "machine.reg.lock");
  using fs::perms;
  fs::permissions(folder / "ro", perms::owner_read | perms::owner_exec | perms::group_read |
                                     perms::group_exec | perms::others_read | perms::others_exec);
  return hive;
}

INSTANTIATE_TEST_SUITE_P(
    Locations, RefusedWriteTest,
    ::testing::Values(RefusalCase{"FolderCannotBeCreated", FolderThatCannotBeCreated,
                                  [](const fs::path&) {}},
                      RefusalCase{"ReadOnlyFolder", ReadOnlyFolder, AsOrdinaryUser},
                      RefusalCase{"FileSizeLimitWithDefaultSignal", HiveWithAValue,
                                  [](const fs::path& hive) { FileSizeLimit(hive, false); }},
                      RefusalCase{"FileSizeLimitWithSignalIgnored", HiveWithAValue,
                                  [](const fs::path& hive) { FileSizeLimit(hive, true); }}),
    [](const auto& test) { return test.param.name; });

TEST_F(FileHiveStore, QueriesFollowTheWin32Contract) {
  const modRegistro registro(hive_, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "SRV");

  RegistryHandle missing = 0;
  EXPECT_NE(hive_.RegOpenKey(kHkeyLocalMachine, "Software\\Nada", &missing), kErrorSuccess);
  EXPECT_EQ(missing, 0u);

  RegistryHandle key = 0;
  ASSERT_EQ(hive_.RegOpenKey(kHkeyLocalMachine, kKey, &key), kErrorSuccess);
  EXPECT_NE(key, 0u);
  std::uint32_t type = 99;
  std::uint32_t size = 99;
  EXPECT_EQ(hive_.RegQueryValueEx(key, "Falta", &type, nullptr, &size), winerror::kFileNotFound);
  EXPECT_EQ(type, 99u);
  EXPECT_EQ(size, 99u);
  ASSERT_EQ(hive_.RegQueryValueEx(key, "adoserver", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(size, 4u);
  std::uint8_t small[2];
  size = sizeof small;
  EXPECT_EQ(hive_.RegQueryValueEx(key, "ADOServer", &type, small, &size), winerror::kMoreData);
  EXPECT_EQ(size, 4u);
  std::uint8_t data[4];
  EXPECT_EQ(hive_.RegQueryValueEx(key, "ADOServer", &type, data, &size), kErrorSuccess);
  EXPECT_EQ(std::string(data, data + 4), std::string("SRV", 4));
  EXPECT_EQ(hive_.RegCloseKey(key), kErrorSuccess);
  EXPECT_EQ(hive_.RegCloseKey(key), winerror::kInvalidHandle);
  EXPECT_EQ(hive_.RegQueryValueEx(key, "ADOServer", &type, nullptr, &size),
            winerror::kInvalidHandle);
}

// The machine-wide hive is readable by every user; a user's own hive and its folder only by
// that user.
TEST_F(FileHiveStore, NewHivesGetTheirRootsAccess) {
  const testing::TempFolder config;
  FileHive hive(folder_ / "machine" / "machine.reg", config / "torvane2000" / "user.reg");
  const modRegistro registro(hive, kLocale);
  registro.CrearClave(kHkeyLocalMachine, "Software");
  registro.CrearClave(kHkeyCurrentUser, "Software");

  const auto mode = [](const fs::path& path) { return fs::status(path).permissions(); };
  using fs::perms;
  EXPECT_EQ(mode(folder_ / "machine" / "machine.reg"),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
  EXPECT_EQ(mode(config / "torvane2000" / "user.reg"), perms::owner_read | perms::owner_write);
  EXPECT_EQ(mode(config / "torvane2000"), perms::owner_all);
}

TEST_F(FileHiveStore, AStrictUmaskDoesNotLockReadersOut) {
  const mode_t previous = ::umask(077);
  FileHive hive(folder_ / "machine.reg", folder_ / "user.reg");
  const modRegistro registro(hive, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, "Software\\Torvane2000_001", "ADOServer", "SRV1");
  ::umask(previous);

  using fs::perms;
  const auto readable =
      perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  EXPECT_EQ(fs::status(folder_ / "machine.reg").permissions(), readable);
  EXPECT_EQ(fs::status(folder_ / "machine.reg.lock").permissions(), readable);
}

// Writes and reads run in a child with an alarm, so that a hang fails the test rather than
// stalling it.
constexpr unsigned kHangSeconds = 60;

struct StrangeFile {
  std::string name;
  // Puts something other than a regular file where the hive or its lock should be.
  std::function<void(const fs::path& hive)> make;
  bool keyVisible;
  bool writeSucceeds;
};

std::ostream& operator<<(std::ostream& out, const StrangeFile& c) {
  return out << c.name;
}

class StrangeFileTest : public ::testing::TestWithParam<StrangeFile> {};

// A FIFO would hold the open up for ever and a device would be read without end. A hive that
// is neither a regular file nor a link to one reads as empty and refuses writes; a lock file
// that is no regular file is debris that the folder's owner replaces.
TEST_P(StrangeFileTest, NeitherHangsNorReadsWithoutEnd) {
  const testing::TempFolder folder;
  const fs::path hivePath = HiveWithAValue(folder.path());
  GetParam().make(hivePath);

  const int status = InChild([&] {
    ::alarm(kHangSeconds);
    FileHive hive(hivePath, folder / "user.reg");
    const modRegistro registro(hive, kLocale);
    if (registro.ExisteClave(kHkeyLocalMachine, kKey) != GetParam().keyVisible) return 1;
    RegistryHandle created = 0;
    const long code = hive.RegCreateKey(kHkeyLocalMachine, "Software\\Nueva", &created);
    if ((code == kErrorSuccess) != GetParam().writeSucceeds) return 2;
    return 0;
  });

  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StrangeFileTest,
                         ::testing::Values(StrangeFile{"HiveIsAFifo",
                                                       [](const fs::path& hive) {
                                                         fs::remove(hive);
                                                         ::mkfifo(hive.c_str(), 0644);
                                                       },
                                                       false, false},
                                           StrangeFile{"HiveLinksToADevice",
                                                       [](const fs::path& hive) {
                                                         fs::remove(hive);
                                                         fs::create_symlink("/dev/zero", hive);
                                                       },
                                                       false, false},
                                           StrangeFile{"LockIsAFifo",
                                                       [](const fs::path& hive) {
                                                         const std::string lock =
                                                             hive.string() + ".lock";
                                                         fs::remove(lock);
                                                         ::mkfifo(lock.c_str(), 0644);
                                                       },
                                                       true, true}),
                         [](const auto& test) { return test.param.name; });

// As the read-only attribute is on Windows, a hive that its owner may not write is not
// written, not even by root.
TEST_F(FileHiveStore, AReadOnlyHiveIsARefusedWrite) {
  const modRegistro registro(hive_, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  fs::permissions(machinePath_, fs::perms::owner_read);
  const std::string before = MachineText();

  RegistryHandle key = 0;
  EXPECT_EQ(hive_.RegCreateKey(kHkeyLocalMachine, "Software\\Nueva", &key),
            winerror::kAccessDenied);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "despues");

  EXPECT_EQ(MachineText(), before);
  EXPECT_EQ(fs::status(machinePath_).permissions(), fs::perms::owner_read);
}

// A hive that is a link is written through: the link stays, the file it leads to gets the
// value, and the lock and temporary files are made beside that file.
TEST_F(FileHiveStore, ALinkedHiveIsWrittenThroughAndStaysALink) {
  fs::create_directory(folder_ / "real");
  const fs::path target = folder_ / "real" / "machine.reg";
  {
    FileHive direct(target, userPath_);
    modRegistro(direct, kLocale).EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  }
  fs::create_symlink(fs::path("real") / "machine.reg", machinePath_);
  const modRegistro registro(hive_, kLocale);

  EXPECT_EQ(ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer")), "antes");
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "despues");

  EXPECT_TRUE(fs::is_symlink(machinePath_));
  EXPECT_EQ(ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer")), "despues");
  FileHive direct(target, userPath_);
  EXPECT_EQ(ToText(modRegistro(direct, kLocale).LeerValor(kHkeyLocalMachine, kKey, "ADOServer")),
            "despues");
  EXPECT_EQ(Listing(folder_.path()), (std::set<std::string>{"machine.reg", "real"}));
}

// A link to nothing is refused: nothing is made where it points, and it stays as it was.
TEST_F(FileHiveStore, ALinkToNothingIsARefusedWrite) {
  const fs::path nowhere = folder_ / "elsewhere.reg";
  fs::create_symlink(nowhere, machinePath_);

  RegistryHandle key = 0;
  EXPECT_EQ(hive_.RegCreateKey(kHkeyLocalMachine, "Software\\Nueva", &key),
            winerror::kAccessDenied);

  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_TRUE(fs::is_symlink(machinePath_));
  EXPECT_EQ(fs::read_symlink(machinePath_), nowhere);
}

// A rewritten hive keeps its mode, and root's rewrite of another account's hive leaves it
// that account's.
TEST_F(FileHiveStore, ARewrittenHiveKeepsItsModeAndOwner) {
  const modRegistro registro(hive_, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  using fs::perms;
  const auto mode = perms::owner_read | perms::owner_write | perms::group_read;
  fs::permissions(machinePath_, mode);
  // Root rewrites the hive of the account whose folder holds it.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(folder_.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(machinePath_.c_str(), kNobody, kNobody), 0);
  }

  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "despues");

  ASSERT_EQ(ToText(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer")), "despues");
  EXPECT_EQ(fs::status(machinePath_).permissions(), mode);
  struct stat info {};
  ASSERT_EQ(::stat(machinePath_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, root ? kNobody : ::geteuid());
  EXPECT_EQ(info.st_gid, root ? kNobody : ::getegid());
}

// An account's hive whose group is one that the account is not in (root gave it that group)
// cannot keep it when the account rewrites it: the group then gets nothing, not the account's
// own group the hive's rights. The same holds for root writing in that account's folder, with
// the account's rights.
class GroupThatCannotBeKeptTest : public ::testing::TestWithParam<bool> {};

TEST_P(GroupThatCannotBeKeptTest, GivesTheGroupNothing) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to give an account's hive a group that the account is not in "
                    "and to write as that account";
  }
  const bool asTheAccount = GetParam();
  const testing::TempFolder folder;
  const fs::path hivePath = folder / "machine.reg";
  ASSERT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
  {
    FileHive hive(hivePath, folder / "user.reg");
    modRegistro(hive, kLocale).EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  }
  ASSERT_EQ(::chown(hivePath.c_str(), kNobody, 0), 0);
  ASSERT_EQ(::chmod(hivePath.c_str(), 0640), 0);

  const auto write = [&] {
    FileHive hive(hivePath, folder / "user.reg");
    modRegistro(hive, kLocale).EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "despues");
    return 0;
  };
  if (asTheAccount) {
    const int status = InChild([&] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        return 90;
      }
      if (::access(folder.path().c_str(), W_OK | X_OK) != 0) return 91;
      return write();
    });
    if (status == 91) GTEST_SKIP() << "nobody cannot reach " << folder.path();
    ASSERT_EQ(status, 0);
  } else {
    write();
  }

  FileHive hive(hivePath, folder / "user.reg");
  EXPECT_EQ(ToText(modRegistro(hive, kLocale).LeerValor(kHkeyLocalMachine, kKey, "ADOServer")),
            "despues");
  struct stat info {};
  ASSERT_EQ(::stat(hivePath.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "group " << info.st_gid;
}

INSTANTIATE_TEST_SUITE_P(Writers, GroupThatCannotBeKeptTest, ::testing::Bool(),
                         [](const auto& test) {
                           return test.param ? "TheAccountItself" : "RootInTheAccountsFolder";
                         });

// In a folder whose group every new file takes (set-group-ID), the copy of a damaged hive
// must not give that group what the hive gave only its own.
TEST_F(FileHiveStore, TheKeptAsideCopyGivesNoMoreAccessThanTheHive) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the folder another group";
  ASSERT_EQ(::chown(folder_.path().c_str(), 0, kNobody), 0);
  ASSERT_EQ(::chmod(folder_.path().c_str(), 02775), 0);
  PlantMachine("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"roto");
  ASSERT_EQ(::chown(machinePath_.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(machinePath_.c_str(), 0640), 0);

  modRegistro(hive_, kLocale).EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "nuevo");

  int copies = 0;
  for (const std::string& name : Listing(folder_.path())) {
    if (name.rfind("machine.reg.broken-", 0) != 0) continue;
    ++copies;
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / name).c_str(), &info), 0);
    const bool groupMayRead = (info.st_mode & S_IRGRP) != 0;
    EXPECT_FALSE(groupMayRead && info.st_gid != 0) << "group " << info.st_gid << " may read it";
    EXPECT_EQ(info.st_mode & S_IRWXO, 0u);
  }
  EXPECT_EQ(copies, 1);
}

// A writer killed mid-write leaves its temporary file; the next save removes those of the
// program's own pattern that are older than the running program, and nothing else.
TEST_F(FileHiveStore, StaleTemporariesAreRemovedAtTheNextSave) {
  const modRegistro registro(hive_, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string name :
       {".machine.reg.Ab3dE9", ".machine.reg.old", ".user.reg.Ab3dE9", "machine.reg.Ab3dE9"}) {
    testing::WriteFile(folder_ / name, "REGEDIT4\n");
    fs::last_write_time(folder_ / name, anHourAgo);
  }
  testing::WriteFile(folder_ / ".machine.reg.fresh1", "REGEDIT4\n");

  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "despues");

  EXPECT_EQ(Listing(folder_.path()),
            (std::set<std::string>{".machine.reg.fresh1", ".machine.reg.old", ".user.reg.Ab3dE9",
                                   "machine.reg", "machine.reg.Ab3dE9", "machine.reg.lock"}));
}

// While another process holds the lock, a write waits a bounded time, then fails as a
// refused write does, its hive untouched; the run's further writes, to either hive, do not
// wait again for a lock that is still taken.
TEST_F(FileHiveStore, AWriteGivesUpOnALockHeldTooLongAndTheRunWaitsOnce) {
  const modRegistro registro(hive_, kLocale);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  UserSettings(hive_).SaveSetting("torvane-copia", "Configuracion", "Destino", "/antes/");
  const std::string before = MachineText();
  const std::string userBefore = UserText();
  const auto held = [](const fs::path& hive) {
    const int lock = ::open((hive.string() + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(lock, 0);
    EXPECT_EQ(::flock(lock, LOCK_EX), 0);
    return lock;
  };
  const int machineLock = held(machinePath_);
  const int userLock = held(userPath_);

  const int status = InChild([&] {
    ::alarm(kHangSeconds);
    FileHive own(machinePath_, userPath_);
    const auto start = std::chrono::steady_clock::now();
    RegistryHandle key = 0;
    if (own.RegOpenKey(kHkeyLocalMachine, kKey, &key) != kErrorSuccess) return 1;
    for (const std::string name : {"ADOProvider", "ADODataSource", "ADOServer"}) {
      const std::string value = "despues";
      const long code =
          own.RegSetValueEx(key, name, kRegSz, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                            static_cast<std::uint32_t>(value.size() + 1));
      if (code != winerror::kLockViolation) return 2;
    }
    try {
      UserSettings(own).SaveSetting("torvane-copia", "Configuracion", "Destino", "/despues/");
      return 3;
    } catch (const Failure& failure) {
      if (failure.number() != winerror::kLockViolation) return 4;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    return waited >= kHiveLockWait && waited < 2 * kHiveLockWait ? 0 : 5;
  });
  ::close(machineLock);
  ::close(userLock);

  EXPECT_EQ(status, 0) << "2: not refused; 5: waited " << (status == 5 ? "more than once" : "");
  EXPECT_EQ(MachineText(), before);
  EXPECT_EQ(UserText(), userBefore);
  EXPECT_EQ(Listing(folder_.path()), (std::set<std::string>{"machine.reg", "machine.reg.lock",
                                                            "user.reg", "user.reg.lock"}));
}

// A hive past the size limit reads as empty and is never written: the write fails with its own
// code and leaves the file as it is.
TEST_F(FileHiveStore, AHiveLargerThanTheLimitIsRefusedWithItsOwnCode) {
  std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + kKey + "]\n\"ADOServer\"=\"antes\"\n";
  text += std::string(kHiveSizeLimit + 1 - text.size(), ';');
  PlantMachine(text);
  const modRegistro registro(hive_, kLocale);

  EXPECT_FALSE(registro.ExisteClave(kHkeyLocalMachine, kKey));
  RegistryHandle key = 0;
  EXPECT_EQ(hive_.RegCreateKey(kHkeyLocalMachine, "Software\\Nueva", &key),
            winerror::kFileTooLarge);
  EXPECT_EQ(MachineText(), text);
  EXPECT_EQ(Listing(folder_.path()), std::set<std::string>{"machine.reg"}) << "not even locked";
}

}  // namespace
}  // namespace torvane::settings
