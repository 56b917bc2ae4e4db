#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::standin {

// Why a backup device could not be used, as the Windows error SQL Server reports.
class DeviceError : public std::runtime_error {
 public:
  DeviceError(int osError, const std::string& osText)
      : std::runtime_error(osText), osError_(osError) {}
  int osError() const noexcept { return osError_; }

 private:
  int osError_;
};

// The Windows error of that number with the text SQL Server quotes for it ("Access is denied."
// for 5); an unknown number gets the system's generic text.
DeviceError DeviceErrorFor(int osError);

// An existing file that holds no backup sets of this format.
class MediaFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One backup set being written to a file. A set appended to an existing file is written
// after the sets already there; an overwriting or first set is written to a temporary file
// beside the target and renamed over it at the end, so that an unfinished backup never
// destroys the earlier file. Destroyed before Commit(), it takes back everything it wrote.
//
// Each set is a JSON header line (format, set number, database, UTC time, filler size and,
// for a backup WITH CHECKSUM, the CRC-32 of the filler) followed by the filler bytes.
class BackupFile {
 public:
  // Raises DeviceError when the file or its folder cannot be used, MediaFormatError when
  // an existing file to append to is not a backup file.
  BackupFile(std::filesystem::path target, bool overwrite, const std::string& database,
             std::uint64_t fillerBytes, bool checksum = false);
  ~BackupFile();
  BackupFile(const BackupFile&) = delete;
  BackupFile& operator=(const BackupFile&) = delete;

  int setNumber() const { return setNumber_; }
  // Writes filler up to the given share of the set (0.0 to 1.0).
  void WriteUpTo(double share);
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty when appending
  int fd_ = -1;
  std::uint64_t originalSize_ = 0;
  std::uint64_t fillerBytes_;
  std::uint64_t fillerWritten_ = 0;
  int setNumber_ = 1;
  bool committed_ = false;

  void WriteAll(const void* data, std::size_t size);
  // Closes the file and, unless committed, takes back what this set wrote.
  void Discard() noexcept;
};

// The Windows error number and text for a POSIX errno, as SQL Server on Linux shows it.
DeviceError DeviceErrorFromErrno(int error);

// One set of a backup file as its header describes it.
struct BackupSetInfo {
  int position = 0;  // 1 for the first set
  std::string database;
  std::string utc;
  std::uint64_t fillerOffset = 0;
  std::uint64_t fillerBytes = 0;
  std::optional<std::uint32_t> checksum;
};

// The sets of a backup file, in order; raises DeviceError when it cannot be read and
// MediaFormatError when it is not a backup file or a set is cut short.
std::vector<BackupSetInfo> ReadBackupSets(const std::filesystem::path& file);

// Counts the sets of a backup file; raises as ReadBackupSets.
int CountBackupSets(const std::filesystem::path& file);

// Changes one byte in the middle of the set's filler (nothing for a set without filler).
void DamageBackupSet(const std::filesystem::path& file, const BackupSetInfo& set);

// True when the set's filler still has the checksum it was written with (a set without one
// has nothing to compare). Raises DeviceError when the file cannot be read.
bool ChecksumMatches(const std::filesystem::path& file, const BackupSetInfo& set);

}  // namespace torvane::standin
