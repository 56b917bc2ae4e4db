/*
 * Runs the settings routines against the system's own registry, under HKEY_CURRENT_USER, to show
 * that the rules for typing and reading hold there too. The fixture keeps its keys below the path
 * of an OwnRegistryKey. Tests either write through modRegistro and inspect the raw type and bytes
 * with Read, or leave raw bytes with Plant and read them through modRegistro. The last test does
 * the same for UserSettings, which works over the same Win32Registry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "common/Failure.h"
#include "settings/UserSettings.h"
#include "settings/Win32Registry.h"
#include "settings/WindowsHeader.h"
#include "settings/modRegistro.h"
#include "support/OwnRegistryKey.h"
#include "support/Win32Text.h"

namespace torvane::settings {
namespace {

using support::Wide;

const NumberLocale kPointDecimal{U'.', U','};
const NumberLocale kPointThousands{U',', U'.'};

// What the system's registry holds for a value, read through the wide functions so that
// neither the routines nor their ANSI boundary take part.
struct Stored {
  // REG_NONE with no data is what Read returns when the key cannot be opened, so a test can use it
  // to show that nothing was stored.
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// The routines of the settings store over the system's registry of the Wine prefix.
class Win32RoutinesTest : public ::testing::Test {
 protected:
  // Asks twice: the first query has no buffer and yields the type and the size in bytes, the
  // second fills a vector of that size. The size of a string counts wide characters and the NUL,
  // so a stored "SRV" takes 8 bytes.
  Stored Read(const std::string& path, const std::string& name) const {
    Stored stored;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return stored;
    }
    DWORD size = 0;
    if (RegQueryValueExW(key, Wide(name).c_str(), nullptr, &stored.type, nullptr, &size) ==
        ERROR_SUCCESS) {
      stored.data.resize(size);
      // For empty data a null pointer is passed outright, since data() of an empty vector need not
      // point to anything usable.
      RegQueryValueExW(key, Wide(name).c_str(), nullptr, &stored.type,
                       size == 0 ? nullptr : stored.data.data(), &size);
    }
    RegCloseKey(key);
    return stored;
  }

  // A value as another program would leave it, bytes and type as given, through the ANSI
  // function that the routines read with.
  void Plant(const std::string& name, DWORD type, const std::string& bytes) const {
    HKEY key = nullptr;
    // Opens the key or creates it together with missing keys above it. A failed ASSERT_EQ returns
    // from Plant only, not from the calling test, and it compiles only because Plant returns void.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(key_).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is the byte count of the string, so a closing NUL is counted only where the caller
    // put one into it.
    RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }

  Win32Registry registry_;
  // Must stay above base_ and key_: members are initialised in the order of declaration, and both
  // of them start from its path.
  const support::OwnRegistryKey own_{"torvane-routines"};
  const std::string& base_ = own_.path();
  // Two levels below base_ and not created by the fixture, so a routine that writes here has to
  // create the levels in between.
  const std::string key_ = base_ + "\\Torvane2000_001\\ConexionDatos";
};

// The stored field does double duty: it is the content expected in the registry and the value
// LeerValor must return. Which alternative it holds also decides the registry type the test
// demands.
struct TypingCase {
  std::string name;
  std::string written;
  NumberLocale locale;
  RegistryValue stored;  // the DWORD, or the REG_SZ text without its NUL
};

std::ostream& operator<<(std::ostream& out, const TypingCase& c) {
  return out << c.name;
}

class Win32TypingTest : public Win32RoutinesTest,
                        public ::testing::WithParamInterface<TypingCase> {};

// The typing rule, seen in the system's registry: a REG_DWORD of 4 bytes for a number, else a
// REG_SZ of the trimmed text and one NUL; and the value reads back as written.
TEST_P(Win32TypingTest, StoresTheTypeTheRuleGivesAndReadsBack) {
  const TypingCase& c = GetParam();
  const modRegistro registro(registry_, c.locale);

  registro.EscribirValor(kHkeyCurrentUser, key_, "ADOServer", c.written);

  const Stored stored = Read(key_, "ADOServer");
  if (const auto* number = std::get_if<std::int32_t>(&c.stored)) {
    ASSERT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    // An assertion that ends the test, because the copy below reads four bytes and must not run on
    // shorter data.
    ASSERT_EQ(stored.data.size(), 4u);
    std::int32_t value = 0;
    std::memcpy(&value, stored.data.data(), 4);
    EXPECT_EQ(value, *number);
  } else {
    ASSERT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    // The NUL is added on purpose, so that a missing or a doubled one fails the comparison. The
    // stored side is built from pointer and length and therefore keeps its NULs; for empty text it
    // is 2 bytes, a single wide NUL.
    const std::wstring expected = Wide(std::get<std::string>(c.stored)) + L'\0';
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(stored.data.data()),
                           stored.data.size() / sizeof(wchar_t)),
              expected);
  }
  EXPECT_EQ(registro.LeerValor(kHkeyCurrentUser, key_, "ADOServer"), c.stored);
}

// "1.234" is 1234 where the point separates thousands, but a second point, as in "1.234.567",
// makes text under the same locale. The "José" row passes through the ANSI functions, so it needs
// an ANSI code page that has the "é".
INSTANTIATE_TEST_SUITE_P(
    Table, Win32TypingTest,
    ::testing::Values(
        TypingCase{"Digits", "12345", kPointDecimal, 12345},
        TypingCase{"LeadingZeros", "007", kPointDecimal, 7},
        TypingCase{"Ipv4Address", "192.168.1.10", kPointDecimal, std::string("192.168.1.10")},
        TypingCase{"HalfDownToEven", "2.5", kPointDecimal, 2},
        TypingCase{"HalfUpToEven", "3.5", kPointDecimal, 4},
        TypingCase{"PointAsThousands", "1.234", kPointThousands, 1234},
        TypingCase{"SecondPointMakesText", "1.234.567", kPointThousands, std::string("1.234.567")},
        TypingCase{"SurroundingBlanksOfText", "  SERVIDOR\\SQL  ", kPointDecimal,
                   std::string("SERVIDOR\\SQL")},
        TypingCase{"EmptyText", "", kPointDecimal, std::string()},
        TypingCase{"Largest", "2147483647", kPointDecimal, 2147483647},
        TypingCase{"Smallest", "-2147483648", kPointDecimal,
                   std::numeric_limits<std::int32_t>::min()},
        TypingCase{"NonAscii", "Servidor de José", kPointDecimal, std::string("Servidor de José")}),
    [](const auto& test) { return test.param.name; });

struct PlantedCase {
  std::string name;
  DWORD type;
  std::string bytes;
  RegistryValue readBack;
};

std::ostream& operator<<(std::ostream& out, const PlantedCase& c) {
  return out << c.name;
}

class Win32PlantedValueTest : public Win32RoutinesTest,
                              public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(Win32PlantedValueTest, ReadsAsTheRuleSays) {
  Plant("ADOServer", GetParam().type, GetParam().bytes);
  const modRegistro registro(registry_, kPointDecimal);
  EXPECT_EQ(registro.LeerValor(kHkeyCurrentUser, key_, "ADOServer"), GetParam().readBack);
}

// Rows with NULs inside give an explicit length, since a string built from the bare literal would
// end at the first one: 7 bytes are the six characters of %TEMP% and a NUL. Expandable, multiple
// and binary data read as empty text, while four FF bytes read as the signed number -1.
INSTANTIATE_TEST_SUITE_P(
    Table, Win32PlantedValueTest,
    ::testing::Values(
        PlantedCase{"ExpandSz", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), std::string()},
        PlantedCase{"MultiSz", REG_MULTI_SZ, std::string("a\0b\0\0", 5), std::string()},
        PlantedCase{"Binary", REG_BINARY, "\x01\x02\x03\x04", std::string()},
        PlantedCase{"StringWithoutNul", REG_SZ, "SRV", std::string("SRV")},
        PlantedCase{"StringUpToTheFirstNul", REG_SZ, std::string("A\0B\0", 4), std::string("A")},
        PlantedCase{"EmptyStringData", REG_SZ, "", std::string()},
        PlantedCase{"DwordAllBitsSet", REG_DWORD, "\xFF\xFF\xFF\xFF", -1}),
    [](const auto& test) { return test.param.name; });

TEST_F(Win32RoutinesTest, NothingStoredYetReadsEmptyAndNoKeyExists) {
  const modRegistro registro(registry_, kPointDecimal);
  EXPECT_FALSE(registro.ExisteClave(kHkeyCurrentUser, key_));
  for (const char* name : {"ADOProvider", "ADOServer", "ADODataSource"}) {
    EXPECT_EQ(registro.LeerValor(kHkeyCurrentUser, key_, name), RegistryValue(std::string()));
  }
  // From here on the key exists without any value, and the reading must stay the same empty text
  // as before.
  registro.CrearClave(kHkeyCurrentUser, key_);
  EXPECT_TRUE(registro.ExisteClave(kHkeyCurrentUser, key_));
  EXPECT_EQ(registro.LeerValor(kHkeyCurrentUser, key_, "ADOServer"), RegistryValue(std::string()));
}

// The system's registry matches value names without regard to case, as the routines expect.
TEST_F(Win32RoutinesTest, ValueNamesMatchInAnyCase) {
  Plant("adoserver", REG_SZ, std::string("x\0", 2));
  const modRegistro registro(registry_, kPointDecimal);
  EXPECT_EQ(registro.LeerValor(kHkeyCurrentUser, key_, "ADOServer"), RegistryValue("x"));
}

TEST_F(Win32RoutinesTest, OutOfRangeNumberRaisesTheOverflowAndWritesNothing) {
  const modRegistro registro(registry_, kPointDecimal);
  try {
    registro.EscribirValor(kHkeyCurrentUser, key_, "ADOServer", "2147483648");
    FAIL() << "no overflow";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kOverflowNumber);
  }
  // Looks at the registry itself, because LeerValor gives empty text both for a missing value and
  // for a stored empty string.
  EXPECT_EQ(Read(key_, "ADOServer").type, static_cast<DWORD>(REG_NONE));
}

// The per-user store at its Windows place: HKEY_CURRENT_USER\Software\<application>\<section>.
TEST_F(Win32RoutinesTest, UserSettingLivesUnderTheApplicationsKey) {
  const UserSettings settings(registry_);
  // SaveSetting puts "Software\" in front of the application name by itself, so that part is cut
  // from base_. A base_ of Software\X gives the application X\app, and the setting lands below the
  // test's own key.
  const std::string application = base_.substr(std::string("Software\\").size()) + "\\app";
  // Asked before anything is saved: a missing setting is empty text, not a failure.
  EXPECT_EQ(settings.GetSetting(application, "Configuracion", "Destino"), "");

  settings.SaveSetting(application, "Configuracion", "Destino", "C:\\Copias\\año\\");

  // Read at the full path and without UserSettings, which proves the place and the type, not just
  // that saving and getting agree.
  const Stored stored = Read(base_ + "\\app\\Configuracion", "Destino");
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
  // The closing backslash and the "ñ" have to come back unchanged.
  EXPECT_EQ(settings.GetSetting(application, "Configuracion", "Destino"), "C:\\Copias\\año\\");
}

}  // namespace
}  // namespace torvane::settings
