/*
 * Writes and reads files made of backup sets, each a JSON header line followed by zero filler. A
 * writer's constructor either opens the target for appending or creates a temporary file, and puts
 * the header in it; WriteUpTo then adds filler and Commit completes it, while Discard undoes a set
 * that was never committed. The reader walks the file from header to header, and the offsets it
 * returns are what the damage and checksum functions use to find the filler. POSIX failures pass
 * through one mapping to Windows error numbers.
 */
#include "BackupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace torvane::standin {
namespace {

constexpr const char* kFormatName = "tds-standin-backup-set";
// Bounds how much is read in search of a newline, so a large file of another kind is rejected
// without being loaded whole.
constexpr std::size_t kMaxHeaderLine = 64 * 1024;

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The temporary file shares the target's folder because rename cannot cross file systems. Process
// id and counter keep names apart: for /b/db.bak, process 41's first name is
// /b/.db.bak.standin-41-1.partial.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() /
         ("." + target.filename().string() + ".standin-" + std::to_string(getpid()) + "-" +
          std::to_string(++counter) + ".partial");
}

// CRC-32 (IEEE 802.3, reflected), continued from an earlier value.
std::uint32_t Crc32(std::uint32_t crc, const char* data, std::size_t size) {
  static const auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      table[n] = c;
    }
    return table;
  }();
  // Undoes the final inversion of the earlier value, so that chunks can be chained; a start value
  // of 0 becomes the all-ones register CRC-32 begins with.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc = kTable[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

// The filler is zeros, so its checksum is known before a byte of it is written.
std::uint32_t FillerChecksum(std::uint64_t fillerBytes) {
  static const std::vector<char> kZeros(64 * 1024, '\0');
  std::uint32_t crc = 0;
  // Goes in blocks of 64 KiB: 150000 bytes are taken as 65536, 65536 and 18928.
  for (std::uint64_t done = 0; done < fillerBytes;) {
    const auto chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(kZeros.size(), fillerBytes - done));
    crc = Crc32(crc, kZeros.data(), chunk);
    done += chunk;
  }
  return crc;
}

}  // namespace

DeviceError DeviceErrorFor(int osError) {
  switch (osError) {
    case 2:
      return DeviceError(2, "The system cannot find the file specified.");
    case 3:
      return DeviceError(3, "The system cannot find the path specified.");
    case 5:
      return DeviceError(5, "Access is denied.");
    case 31:
      return DeviceError(31, "A device attached to the system is not functioning.");
    case 32:
      return DeviceError(32,
                         "The process cannot access the file because it is being used by "
                         "another process.");
    case 112:
      return DeviceError(112, "There is not enough space on the disk.");
    default:
      return DeviceError(osError, "The operation failed.");
  }
}

// Several errno values share one Windows number, and whatever is not listed becomes 31. ENOENT
// gives 3, the path error, not 2.
DeviceError DeviceErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DeviceErrorFor(3);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return DeviceErrorFor(5);
    case ENOSPC:
    case EDQUOT:
      return DeviceErrorFor(112);
    default:
      return DeviceErrorFor(31);
  }
}

std::vector<BackupSetInfo> ReadBackupSets(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw DeviceErrorFromErrno(errno);
  }
  const auto size = std::filesystem::file_size(file);
  std::vector<BackupSetInfo> sets;
  // Peeking detects the end of the file before a header is expected, so an empty file yields an
  // empty list and not an error.
  while (in.peek() != std::char_traits<char>::eof()) {
    std::string line;
    char c = 0;
    while (in.get(c) && c != '\n' && line.size() < kMaxHeaderLine) {
      line.push_back(c);
    }
    // With exceptions turned off, bad JSON gives a discarded value, which the is_object test below
    // rejects.
    const auto header = nlohmann::json::parse(line, nullptr, false);
    const int position = static_cast<int>(sets.size()) + 1;
    // The order matters: is_object comes before any lookup, and contains before each [] because
    // indexing a const object with a missing key is undefined. A last character other than newline
    // means the line was too long or the file ended within it. The set number must equal the
    // position, so sets that are missing or out of order are refused.
    if (c != '\n' || !header.is_object() || header.value("format", "") != kFormatName ||
        !header.contains("filler_bytes") || !header["filler_bytes"].is_number_unsigned() ||
        header.value("set", 0) != position ||
        !header.value("database", nlohmann::json()).is_string() ||
        (header.contains("checksum") && !header["checksum"].is_number_unsigned())) {
      throw MediaFormatError("not a backup file");
    }
    BackupSetInfo set;
    set.position = position;
    set.database = header["database"].get<std::string>();
    set.utc = header.value("utc", "");
    set.fillerBytes = header["filler_bytes"].get<std::uint64_t>();
    if (header.contains("checksum")) {
      set.checksum = header["checksum"].get<std::uint32_t>();
    }
    set.fillerOffset = static_cast<std::uint64_t>(in.tellg());
    // Subtracting instead of adding keeps a huge filler_bytes from overflowing. In a file of 1000
    // bytes with filler starting at 150, at most 850 bytes of filler are accepted.
    if (!in || set.fillerOffset > size || set.fillerBytes > size - set.fillerOffset) {
      throw MediaFormatError("backup set cut short");
    }
    in.seekg(static_cast<std::streamoff>(set.fillerBytes), std::ios::cur);
    sets.push_back(std::move(set));
  }
  return sets;
}

int CountBackupSets(const std::filesystem::path& file) {
  return static_cast<int>(ReadBackupSets(file).size());
}

void DamageBackupSet(const std::filesystem::path& file, const BackupSetInfo& set) {
  if (set.fillerBytes == 0) {
    return;
  }
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  const auto at = static_cast<std::streamoff>(set.fillerOffset + set.fillerBytes / 2);
  io.seekg(at);
  // Flipping the lowest bit changes the byte whatever its value; a second call on the same set
  // would restore it.
  const auto byte = static_cast<char>(io.get() ^ 0x01);
  // The read moved the shared file position on by one, so it must be set back before writing.
  io.seekp(at);
  io.put(byte);
  if (!io) {
    throw DeviceErrorFromErrno(errno);
  }
}

bool ChecksumMatches(const std::filesystem::path& file, const BackupSetInfo& set) {
  if (!set.checksum) {
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw DeviceErrorFromErrno(errno);
  }
  in.seekg(static_cast<std::streamoff>(set.fillerOffset));
  std::vector<char> buffer(64 * 1024);
  std::uint32_t crc = 0;
  for (std::uint64_t done = 0; done < set.fillerBytes;) {
    const auto chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), set.fillerBytes - done));
    // A file that has become shorter since its headers were read counts as a mismatch, not as a
    // device error.
    if (!in.read(buffer.data(), static_cast<std::streamsize>(chunk))) {
      return false;
    }
    crc = Crc32(crc, buffer.data(), chunk);
    done += chunk;
  }
  return crc == *set.checksum;
}

BackupFile::BackupFile(std::filesystem::path target, bool overwrite, const std::string& database,
                       std::uint64_t fillerBytes, bool checksum)
    : target_(std::move(target)), fillerBytes_(fillerBytes) {
  struct stat info {};
  const bool exists = stat(target_.c_str(), &info) == 0;
  // Only a missing target is acceptable here, as it will be created; other stat failures end the
  // attempt.
  if (!exists && errno != ENOENT) {
    throw DeviceErrorFromErrno(errno);
  }
  if (exists && S_ISDIR(info.st_mode)) {
    throw DeviceErrorFromErrno(EISDIR);
  }
  // Renaming over a file needs rights on its folder only, so without this test an overwrite would
  // replace a write-protected target.
  if (exists && access(target_.c_str(), W_OK) != 0) {
    throw DeviceErrorFromErrno(errno);
  }
  // An existing file of zero bytes has no sets to keep and takes the temporary-file path, as set
  // 1.
  if (exists && !overwrite && info.st_size > 0) {
    // Reading all headers first means that a file of another format raises before anything is
    // appended to it.
    setNumber_ = CountBackupSets(target_) + 1;
    fd_ = open(target_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    originalSize_ = static_cast<std::uint64_t>(info.st_size);
  } else {
    temporary_ = TemporaryBeside(target_);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  if (fd_ < 0) {
    // Saved at once, since later calls may change errno.
    const int error = errno;
    temporary_.clear();
    throw DeviceErrorFromErrno(error);
  }
  nlohmann::json header = {{"format", kFormatName},
                           {"set", setNumber_},
                           {"database", database},
                           {"utc", UtcNow()},
                           {"filler_bytes", fillerBytes_}};
  if (checksum) {
    header["checksum"] = FillerChecksum(fillerBytes_);
  }
  // Dumping without indentation escapes newlines inside strings, so the added one is the only one
  // and ends the header. Bytes of the database name that are not valid UTF-8 are replaced instead
  // of making dump throw.
  const std::string line =
      header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  try {
    WriteAll(line.data(), line.size());
  } catch (...) {
    // The destructor does not run for a constructor that fails; take the header back here.
    Discard();
    throw;
  }
}

BackupFile::~BackupFile() {
  Discard();
}

// An empty temporary_ marks an append, undone by cutting the file back to its earlier size;
// otherwise the temporary file is removed and the target was never touched. After a commit, only
// the descriptor is closed.
void BackupFile::Discard() noexcept {
  if (fd_ >= 0) {
    if (!committed_ && temporary_.empty()) {
      // Errors here cannot be reported; the earlier sets are what matters and they lie before
      // the cut.
      [[maybe_unused]] const int ignored = ftruncate(fd_, static_cast<off_t>(originalSize_));
    }
    close(fd_);
  }
  fd_ = -1;
  if (!committed_ && !temporary_.empty()) {
    unlink(temporary_.c_str());
  }
}

void BackupFile::WriteAll(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // write may accept fewer bytes than asked, so the loop continues from where it stopped, and it
    // repeats a call interrupted by a signal.
    const ssize_t written = write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw DeviceErrorFromErrno(errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The share is a running total, not an increment: with 1000 filler bytes, 0.25 writes 250 and a
// following 0.5 writes 250 more. A share at or below what is already written adds nothing.
void BackupFile::WriteUpTo(double share) {
  const auto goal =
      static_cast<std::uint64_t>(static_cast<double>(fillerBytes_) * std::clamp(share, 0.0, 1.0));
  static const std::vector<char> kBlock(64 * 1024, '\0');
  while (fillerWritten_ < goal) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock.size(), goal - fillerWritten_));
    WriteAll(kBlock.data(), chunk);
    fillerWritten_ += chunk;
  }
}

void BackupFile::Commit() {
  // The header already promises the full filler size, so the remainder must be written before the
  // set can count as complete.
  WriteUpTo(1.0);
  if (!temporary_.empty() && rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw DeviceErrorFromErrno(errno);
  }
  // Set only after the rename succeeds; if it or the last write throws, the destructor still takes
  // the set back.
  committed_ = true;
}

}  // namespace torvane::standin
