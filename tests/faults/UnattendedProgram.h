#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ProgramProcess.h"
#include "TempDirectory.h"

namespace torvane::faults {

inline constexpr const char* kApplication = "torvane-copia";
inline constexpr const char* kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
inline constexpr const char* kSqlServer = "Microsoft OLE DB Provider for SQL Server";
inline constexpr const char* kUnattended = "EJECUCIONAUTOMATICA";
// A rewrite of a hive drops its comments, so a comment that is still there shows that no
// write was made: not even one of the very values the run would store again.
inline constexpr const char* kUntouchedMark = "; untouched\n";

// The program started as a scheduler starts it, with both hives in the test's own directory.
// Start-up runs server discovery for the stored SQL Server provider, so the fixture refuses
// to run unless $TORVANE_SSRP_TARGETS names loopback only.
class UnattendedProgram : public testing::Test {
 protected:
  void SetUp() override;

  // What an earlier good run left: the connection values and the destination folder, and the
  // untouched mark at the end of the machine hive.
  void Store(const std::string& server, const std::string& database,
             const std::string& destination) const;
  void StoreDestination(const std::string& application, const std::string& destination) const;
  std::string Stored(const std::string& name) const;
  std::string StoredDestination() const;

  // The hives and the stand-in's default logins; the test's own entries take precedence.
  std::map<std::string, std::string> Environment(
      const std::map<std::string, std::string>& extra = {}) const;
  ProgramLaunch Launch(const std::map<std::string, std::string>& extra = {},
                       std::function<void()> inChild = {}) const;

  TempDirectory temp;
  std::filesystem::path machineHive = temp / "machine.reg";
  std::filesystem::path userHive = temp / "user.reg";
};

bool MachineHiveParses(const std::filesystem::path& hive);
bool UserHiveParses(const std::filesystem::path& hive);

}  // namespace torvane::faults
