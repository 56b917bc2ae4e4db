#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "settings/FileHive.h"

namespace torvane::settings::testing {

// The real file hive, with both hive files in a folder of the test's own.
class HiveFixture : public ::testing::Test {
 protected:
  std::string MachineText() const { return ReadFile(machinePath_); }
  std::string UserText() const { return ReadFile(userPath_); }
  void PlantMachine(const std::string& text) const { WriteFile(machinePath_, text); }

  TempFolder folder_;
  std::filesystem::path machinePath_ = folder_ / "machine.reg";
  std::filesystem::path userPath_ = folder_ / "user.reg";
  FileHive hive_{machinePath_, userPath_};
};

}  // namespace torvane::settings::testing
