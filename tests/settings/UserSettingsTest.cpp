#include "settings/UserSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "HiveFixture.h"
#include "common/ApplicationName.h"
#include "common/Failure.h"

namespace torvane::settings {
namespace {

using ::testing::HasSubstr;
using UserSettingsTest = testing::HiveFixture;

TEST_F(UserSettingsTest, MissingSettingReadsEmpty) {
  const UserSettings settings(hive_);
  EXPECT_EQ(settings.GetSetting("torvane-copia", "Configuracion", "Destino"), "");
}

// The text is stored exactly as given, surrounding blanks and a trailing backslash included,
// as a REG_SZ under the user's Software\<application>\<section>.
TEST_F(UserSettingsTest, SavedSettingReadsBackExactly) {
  const UserSettings settings(hive_);
  settings.SaveSetting("torvane-copia", "Configuracion", "Destino", " D:\\Copias\\ ");

  EXPECT_EQ(settings.GetSetting("torvane-copia", "Configuracion", "Destino"), " D:\\Copias\\ ");
  EXPECT_THAT(UserText(), HasSubstr("[HKEY_CURRENT_USER\\Software\\torvane-copia\\Configuracion]\n"
                                    "\"Destino\"=\" D:\\\\Copias\\\\ \"\n"));
  EXPECT_EQ(MachineText(), "");
}

// A numeric text stays text: the per-user store has no typing rule.
TEST_F(UserSettingsTest, NumericTextStaysText) {
  const UserSettings settings(hive_);
  settings.SaveSetting("torvane-copia", "Configuracion", "Destino", "007");
  EXPECT_EQ(settings.GetSetting("torvane-copia", "Configuracion", "Destino"), "007");
}

// A copy of the program under another name keeps its own destination.
TEST_F(UserSettingsTest, EachApplicationNameHasItsOwnSettings) {
  const UserSettings settings(hive_);
  settings.SaveSetting("torvane-copia", "Configuracion", "Destino", "C:\\A\\");
  EXPECT_EQ(settings.GetSetting("copia-2", "Configuracion", "Destino"), "");
  settings.SaveSetting("copia-2", "Configuracion", "Destino", "C:\\B\\");
  EXPECT_EQ(settings.GetSetting("torvane-copia", "Configuracion", "Destino"), "C:\\A\\");
}

TEST_F(UserSettingsTest, SaveThatCannotBeWrittenRaises) {
  testing::WriteFile(folder_ / "regular", "a file, not a folder");
  FileHive unwritable(machinePath_, folder_ / "regular" / "user.reg");
  const UserSettings settings(unwritable);
  try {
    settings.SaveSetting("torvane-copia", "Configuracion", "Destino", "C:\\A\\");
    FAIL() << "the refused save raised nothing";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.number(), 0);
    EXPECT_THAT(failure.description(), HasSubstr("Configuracion\\Destino"));
    EXPECT_EQ(failure.source(), ApplicationName());
  }
}

}  // namespace
}  // namespace torvane::settings
