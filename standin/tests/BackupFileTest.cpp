/*
 * Exercises BackupFile directly on the real file system: how sets are numbered, appended and
 * overwritten, what remains when an object is destroyed without Commit, and which errors a bad
 * path raises. The tests share a fixture that gives them an empty folder of their own and removes
 * it afterwards. Results are read back from disk, mainly through CountBackupSets.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "standin/BackupFile.h"

namespace torvane::standin {
namespace {

class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and the test name keeps the tests of one run
    // apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("standin-backupfile-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;

  void Backup(const std::filesystem::path& path, bool overwrite) {
    BackupFile file(path, overwrite, "Torvane2k", 1000);
    // Without Commit the destructor would take the set back, as UnfinishedSetIsTakenBack shows.
    file.Commit();
  }
};

TEST_F(BackupFileTest, AppendsSetsAndOverwritesOnRequest) {
  const auto path = folder_ / "KOTA.bak";
  Backup(path, false);
  Backup(path, false);
  EXPECT_EQ(CountBackupSets(path), 2);
  {
    BackupFile third(path, false, "Torvane2k", 1000);
    EXPECT_EQ(third.setNumber(), 3);
    third.Commit();
  }
  // Not scoped like the one above, so the count at the end also shows that Commit alone puts the
  // set on disk, before the destructor runs.
  BackupFile fresh(path, true, "Torvane2k", 1000);
  EXPECT_EQ(fresh.setNumber(), 1);
  fresh.Commit();
  EXPECT_EQ(CountBackupSets(path), 1);
}

TEST_F(BackupFileTest, UnfinishedSetIsTakenBack) {
  const auto fresh = folder_ / "new.bak";
  {
    BackupFile file(fresh, false, "Torvane2k", 100000);
    file.WriteUpTo(0.5);
  }
  EXPECT_FALSE(std::filesystem::exists(fresh));
  // An empty folder also rules out a temporary file left beside the target.
  EXPECT_TRUE(std::filesystem::is_empty(folder_));

  const auto existing = folder_ / "old.bak";
  Backup(existing, false);
  const auto size = std::filesystem::file_size(existing);
  {
    BackupFile appended(existing, false, "Torvane2k", 100000);
    appended.WriteUpTo(0.5);
  }
  EXPECT_EQ(std::filesystem::file_size(existing), size);
  {
    // The old file holds one set, and one must still be there after an abandoned overwrite.
    BackupFile overwriting(existing, true, "Torvane2k", 100000);
    overwriting.WriteUpTo(0.5);
  }
  EXPECT_EQ(CountBackupSets(existing), 1);
}

TEST_F(BackupFileTest, DeviceErrorsCarryTheWindowsNumbers) {
  try {
    BackupFile file(folder_ / "missing" / "x.bak", false, "db", 10);
    FAIL();
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.osError(), 3);
    EXPECT_STREQ(e.what(), "The system cannot find the path specified.");
  }
  try {
    BackupFile file(folder_, false, "db", 10);
    FAIL();
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.osError(), 5);
    EXPECT_STREQ(e.what(), "Access is denied.");
  }
}

TEST_F(BackupFileTest, AFileThatIsNoBackupIsNotAppendedTo) {
  const auto path = folder_ / "notes.txt";
  // The temporary stream is destroyed at the end of this statement, so the bytes are on disk
  // before BackupFile opens the file.
  std::ofstream(path) << "not a backup\n";
  EXPECT_THROW(BackupFile(path, false, "db", 10), MediaFormatError);
  // Twelve characters plus the newline make 13, so the refused append added nothing.
  EXPECT_EQ(std::filesystem::file_size(path), 13u);
  BackupFile overwrite(path, true, "db", 10);
  overwrite.Commit();
  EXPECT_EQ(CountBackupSets(path), 1);
}

}  // namespace
}  // namespace torvane::standin
