/*
 * Runs the registry wrapper against the real Windows registry, under a key of the test's own in
 * HKEY_CURRENT_USER and, for one test, in HKEY_LOCAL_MACHINE. Some values the wrapper writes are
 * read back with the wide system functions, and some it reads are planted with them, so that a
 * conversion error made alike in both directions cannot hide. Cases that depend on particular
 * characters first ask what the ANSI code page can hold and are skipped where it does not suit
 * them.
 */
#include "settings/Win32Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "settings/WindowsHeader.h"
#include "support/OwnRegistryKey.h"
#include "support/Win32Text.h"

namespace torvane::settings {
namespace {

using support::Wide;

// What the text becomes after a trip through the ANSI code page, worked out with the system's
// own conversions rather than assumed, so the cases hold whatever the code page is.
std::wstring ThroughAnsiPage(const std::wstring& text) {
  BOOL usedDefault = FALSE;
  // With no output buffer the call only measures. The length is passed explicitly, so a NUL inside
  // the text is converted like any other character and no terminator is added.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, &usedDefault);
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), size,
                      nullptr, nullptr);
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  std::wstring back(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, back.data(), length);
  return back;
}

// A character the page lacks comes back as a substitute, so the comparison fails. Empty text makes
// each conversion return 0 and compares equal, which lets the cases with an empty key, name or
// text run.
bool AnsiPageHolds(const std::wstring& text) {
  return ThroughAnsiPage(text) == text;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

class Win32RegistryTest : public ::testing::Test {
 protected:
  // Reads a value through the wide functions, independently of the code under test.
  std::wstring StoredText(const std::string& subKey, const std::string& name) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path_ + subKey).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      // These markers differ from anything the tests store, so a failed lookup shows up in the
      // caller's comparison.
      return L"<no key>";
    }
    DWORD type = 0;
    DWORD size = 0;
    RegQueryValueExW(key, Wide(name).c_str(), nullptr, &type, nullptr, &size);
    // The size is in bytes: "ab" with its NUL is 6 bytes, which makes 3 characters. A stored
    // terminator stays in the result, so callers must expect it.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    const LONG status = RegQueryValueExW(key, Wide(name).c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return L"<no value>";
    return text;
  }

  // Stores the data exactly as given under the test's own key, adding no terminator, so a test can
  // plant a string that lacks one. A failed ASSERT leaves only this helper; the calling test goes
  // on.
  void StoreWide(const std::string& name, DWORD type, const std::wstring& data) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path_).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers that
  // need the key check for 0 themselves. The caller closes the handle.
  RegistryHandle Create(const std::string& subKey = "") {
    RegistryHandle handle = 0;
    EXPECT_EQ(registry_.RegCreateKey(kHkeyCurrentUser, path_ + subKey, &handle), kErrorSuccess);
    return handle;
  }

  // Asks for the size first, then for the data. A missing value gives "" just as empty data does,
  // so tests check the type as well. The terminator of a string is part of the result.
  std::string Query(RegistryHandle key, const std::string& name, std::uint32_t& type) {
    std::uint32_t size = 0;
    if (registry_.RegQueryValueEx(key, name, &type, nullptr, &size) != kErrorSuccess) return {};
    std::string data(size, '\0');
    EXPECT_EQ(registry_.RegQueryValueEx(key, name, &type,
                                        reinterpret_cast<std::uint8_t*>(data.data()), &size),
              kErrorSuccess);
    // The second call may report fewer bytes than the first one asked for.
    data.resize(size);
    return data;
  }

  Win32Registry registry_;
  const support::OwnRegistryKey own_{"torvane-tests"};
  // Initialised from own_, so it must stay declared after it.
  const std::string& path_ = own_.path();
};

struct TextCase {
  const char* name;
  std::string key;    // under the test's key; UTF-8
  std::string value;  // value name; UTF-8
  std::string text;   // string data without its NUL; UTF-8
};

// Without this, gtest would print a case as raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

// WithParamInterface adds the parameter to a fixture that plain TEST_F tests also use.
class Win32RegistryTextTest : public Win32RegistryTest,
                              public ::testing::WithParamInterface<TextCase> {};

// Key paths, value names and string data reach the system as ANSI text and come back as
// UTF-8, with the size the caller needs for the UTF-8 form.
TEST_P(Win32RegistryTextTest, TextCrossesTheAnsiBoundaryBothWays) {
  const TextCase& c = GetParam();
  const std::wstring wideText = Wide(c.text);
  // All three texts are checked, since a character lost from the key or the value name would break
  // the lookup just as one lost from the data would.
  if (!AnsiPageHolds(Wide(c.key)) || !AnsiPageHolds(Wide(c.value)) || !AnsiPageHolds(wideText)) {
    GTEST_SKIP() << "the ANSI code page " << GetACP() << " lacks a character of this case";
  }
  const RegistryHandle key = Create(c.key);
  ASSERT_NE(key, 0u);
  // The registry counts the terminator in the size of a string, so it is passed as part of the
  // data.
  const auto data = Bytes(c.text + '\0');
  ASSERT_EQ(registry_.RegSetValueEx(key, c.value, kRegSz, data.data(),
                                    static_cast<std::uint32_t>(data.size())),
            kErrorSuccess);

  EXPECT_EQ(StoredText(c.key, c.value), wideText + L'\0');
  std::uint32_t type = 0;
  // The two forms differ in size: "Copia de la compañía" with its NUL is 21 bytes in Windows-1252
  // but 23 in UTF-8, where ñ and í take two each. Reporting the ANSI size would cut the text short
  // here.
  EXPECT_EQ(Query(key, c.value, type), c.text + '\0');
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(registry_.RegCloseKey(key), kErrorSuccess);
}

// gtest accepts only letters, digits and underscores in these names, and each must be unique.
std::string CaseName(const ::testing::TestParamInfo<TextCase>& param) {
  return param.param.name;
}

// In DefaultValue the empty key is the test's own key, and the empty value name means that key's
// default value.
INSTANTIATE_TEST_SUITE_P(
    Texts, Win32RegistryTextTest,
    ::testing::Values(TextCase{"Plain", "\\ConexionDatos", "ADOServer", "SERVIDOR\\SQL2000"},
                      TextCase{"Empty", "\\ConexionDatos", "ADODataSource", ""},
                      TextCase{"Spanish", "\\Configuración", "Año", "Copia de la compañía"},
                      TextCase{"DefaultValue", "", "", "valor"}),
    CaseName);

TEST_F(Win32RegistryTest, CharacterOutsideTheAnsiPageIsNotPreserved) {
  const std::string text = "Ω∑ servidor";
  if (AnsiPageHolds(Wide(text))) GTEST_SKIP() << "code page " << GetACP() << " holds it";
  const RegistryHandle key = Create();
  const auto data = Bytes(text + '\0');
  ASSERT_EQ(registry_.RegSetValueEx(key, "ADOServer", kRegSz, data.data(),
                                    static_cast<std::uint32_t>(data.size())),
            kErrorSuccess);
  // The expected text goes through the same page, substitutes included, so no particular
  // replacement character is assumed. The NUL survives the conversion.
  EXPECT_EQ(StoredText("", "ADOServer"), ThroughAnsiPage(Wide(text + '\0')));
  registry_.RegCloseKey(key);
}

TEST_F(Win32RegistryTest, StringWithoutTerminatorWrittenElsewhereReadsWhole) {
  // Eight characters, 16 bytes, and no NUL.
  StoreWide("ADOServer", REG_SZ, L"SERVIDOR");
  RegistryHandle key = 0;
  ASSERT_EQ(registry_.RegOpenKey(kHkeyCurrentUser, path_, &key), kErrorSuccess);
  std::uint32_t type = 0;
  // The system may add the missing terminator on the way out; no character may be lost.
  const std::string text = Query(key, "ADOServer", type);
  // With no NUL in the text, find returns npos and substr takes everything, so both outcomes are
  // accepted.
  EXPECT_EQ(text.substr(0, text.find('\0')), "SERVIDOR");
  registry_.RegCloseKey(key);
}

TEST_F(Win32RegistryTest, OtherTypesKeepTheirTypeAndBytes) {
  const RegistryHandle key = Create();
  const std::uint8_t dword[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // 0x80 and 0xFE are not valid UTF-8 here, so treating binary data as text would alter them.
  const std::uint8_t binary[] = {0x00, 0x80, 0xFE};
  ASSERT_EQ(registry_.RegSetValueEx(key, "dword", kRegDword, dword, 4), kErrorSuccess);
  ASSERT_EQ(registry_.RegSetValueEx(key, "binary", kRegBinary, binary, 3), kErrorSuccess);
  StoreWide("expand", REG_EXPAND_SZ, std::wstring(L"%TEMP%\\x") + L'\0');
  // The explicit length is needed because the constructor would otherwise stop at the first NUL.
  // The last NUL ends the list.
  StoreWide("multi", REG_MULTI_SZ, std::wstring(L"a\0b\0\0", 5));

  std::uint32_t type = 0;
  EXPECT_EQ(Query(key, "dword", type), std::string(4, '\xFF'));
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(Query(key, "binary", type), std::string("\x00\x80\xFE", 3));
  EXPECT_EQ(type, kRegBinary);
  // The variable reference comes back unexpanded: eight characters and the NUL make 9 bytes.
  EXPECT_EQ(Query(key, "expand", type), std::string("%TEMP%\\x\0", 9));
  EXPECT_EQ(type, kRegExpandSz);
  EXPECT_EQ(Query(key, "multi", type), std::string("a\0b\0\0", 5));
  EXPECT_EQ(type, kRegMultiSz);
  registry_.RegCloseKey(key);
}

TEST_F(Win32RegistryTest, MissingKeyLeavesTheHandleAtZero) {
  RegistryHandle key = 0;
  EXPECT_NE(registry_.RegOpenKey(kHkeyCurrentUser, path_ + "\\nowhere", &key), kErrorSuccess);
  EXPECT_EQ(key, 0u);
}

TEST_F(Win32RegistryTest, MissingValueLeavesTypeAndSizeAlone) {
  const RegistryHandle key = Create();
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The null buffer makes this a size query; type and size start at 0 so that any write to them
  // would show.
  EXPECT_NE(registry_.RegQueryValueEx(key, "ADOProvider", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(size, 0u);
  registry_.RegCloseKey(key);
}

TEST_F(Win32RegistryTest, CreateMakesEveryMissingKeyAboveAndOpensAnExistingOne) {
  const RegistryHandle created = Create("\\a\\b\\c");
  ASSERT_NE(created, 0u);
  registry_.RegCloseKey(created);
  HKEY check = nullptr;
  // Opening the path with the system's own function proves that the keys exist, not merely that
  // the wrapper handed out a number.
  EXPECT_EQ(
      RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path_ + "\\a\\b\\c").c_str(), 0, KEY_READ, &check),
      ERROR_SUCCESS);
  RegCloseKey(check);

  RegistryHandle again = 0;
  EXPECT_EQ(registry_.RegCreateKey(kHkeyCurrentUser, path_ + "\\a\\b\\c", &again), kErrorSuccess);
  EXPECT_NE(again, 0u);
  registry_.RegCloseKey(again);
}

TEST_F(Win32RegistryTest, SmallBufferIsRefusedWithTheSizeNeeded) {
  const RegistryHandle key = Create();
  const auto data = Bytes(std::string("año") + '\0');
  registry_.RegSetValueEx(key, "v", kRegSz, data.data(), static_cast<std::uint32_t>(data.size()));
  std::uint8_t buffer[2] = {};
  std::uint32_t size = sizeof buffer;
  std::uint32_t type = 0;
  EXPECT_EQ(registry_.RegQueryValueEx(key, "v", &type, buffer, &size), ERROR_MORE_DATA);
  // The size reported is that of the UTF-8 form: "año" is 4 bytes, 5 with its NUL, although a
  // single-byte code page needs only 4 in all.
  EXPECT_EQ(size, data.size());
  registry_.RegCloseKey(key);
}

// Handles are 32-bit numbers whatever the width of the system's HKEY; each open key has its
// own, and a closed one no longer reaches any key.
TEST_F(Win32RegistryTest, HandlesAreDistinctNumbersThatCloseForGood) {
  const RegistryHandle first = Create("\\one");
  const RegistryHandle second = Create("\\two");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  // Root constants and handles are passed in the same parameter, so an equal number would be
  // ambiguous.
  EXPECT_NE(first, kHkeyCurrentUser);
  EXPECT_NE(first, kHkeyLocalMachine);

  EXPECT_EQ(registry_.RegCloseKey(first), kErrorSuccess);
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // Query, second close and write must each refuse the closed handle with the same code.
  EXPECT_EQ(registry_.RegQueryValueEx(first, "", &type, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(registry_.RegCloseKey(first), ERROR_INVALID_HANDLE);
  const std::uint8_t byte = 1;
  EXPECT_EQ(registry_.RegSetValueEx(first, "x", kRegBinary, &byte, 1), ERROR_INVALID_HANDLE);
  // Closing the first handle must leave the second one open.
  EXPECT_EQ(registry_.RegCloseKey(second), kErrorSuccess);
}

TEST_F(Win32RegistryTest, OpenKeyServesAsParent) {
  const RegistryHandle parent = Create();
  RegistryHandle child = 0;
  ASSERT_EQ(registry_.RegCreateKey(parent, "hijo", &child), kErrorSuccess);
  RegistryHandle reopened = 0;
  // Reopening by the full path from the root shows that "hijo" was created beneath the parent
  // handle.
  EXPECT_EQ(registry_.RegOpenKey(kHkeyCurrentUser, path_ + "\\hijo", &reopened), kErrorSuccess);
  registry_.RegCloseKey(reopened);
  registry_.RegCloseKey(child);
  registry_.RegCloseKey(parent);
}

// The view flag is combined with the access rights and selects which registry view is searched.
// Any failure to open counts as absence, a denied key included.
bool MachineKeyExists(const std::string& path, REGSAM view) {
  HKEY check = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_READ | view, &check) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(check);
  return true;
}

// What 32-bit programs keep under HKEY_LOCAL_MACHINE\Software lives in the registry's 32-bit
// view on 64-bit Windows; an existing installation's values are found only there.
TEST_F(Win32RegistryTest, MachineValuesLiveInTheThirtyTwoBitView) {
  // Takes the last component of the test's own path: one ending in "\\run1" gives
  // "Software\\torvane-tests\\run1".
  const std::string machinePath = "Software\\torvane-tests\\" + path_.substr(path_.rfind('\\') + 1);
  RegistryHandle key = 0;
  // Creating a key here normally needs an elevated process; without the rights the test fails at
  // this line.
  ASSERT_EQ(registry_.RegCreateKey(kHkeyLocalMachine, machinePath, &key), kErrorSuccess);
  const std::string text = "SERVIDOR";
  EXPECT_EQ(registry_.RegSetValueEx(key, "ADOServer", kRegSz,
                                    reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                    static_cast<std::uint32_t>(text.size() + 1)),
            kErrorSuccess);
  registry_.RegCloseKey(key);

  EXPECT_TRUE(MachineKeyExists(machinePath, KEY_WOW64_32KEY));
  // Holds only where the system keeps two views of Software; with a single one, both lookups would
  // find the key.
  EXPECT_FALSE(MachineKeyExists(machinePath, KEY_WOW64_64KEY));

  RegistryHandle reopened = 0;
  ASSERT_EQ(registry_.RegOpenKey(kHkeyLocalMachine, machinePath, &reopened), kErrorSuccess);
  std::uint32_t type = 0;
  EXPECT_EQ(Query(reopened, "ADOServer", type), text + '\0');
  registry_.RegCloseKey(reopened);
  // The flag names the view the key was created in. Only this last key is deleted; its parent
  // Software\torvane-tests remains.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Wide(machinePath).c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace
}  // namespace torvane::settings
