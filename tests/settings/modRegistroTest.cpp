/*
 * Pins down how modRegistro types, stores and reads back registry values, working on test hives
 * instead of the system's registry. Most tests build a modRegistro over the fixture's hive with a
 * chosen locale, write through EscribirValor, and then look twice: at the hive's REGEDIT4 text,
 * which shows the stored type, and at LeerValor, which shows what a caller gets. Others plant hive
 * text first, so that reading is tested on data that did not come from EscribirValor. The last two
 * tests use MemoryRegistry, which counts open handles and can be told to refuse operations.
 */
#include "settings/modRegistro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

#include "HiveFixture.h"
#include "common/ApplicationName.h"
#include "common/Failure.h"
#include "support/MemoryRegistry.h"

namespace torvane::settings {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The path leaves out the root, which goes into every call as a separate argument, so the same
// path can be tried under the machine and the user root.
const std::string kKey = "Software\\Torvane2000_001\\ConexionDatos";
// The decimal separator comes first and the thousands separator second: here "2.5" is two and a
// half, while "2,5" is 25.
const NumberLocale kPointDecimal{U'.', U','};
// The same two signs swapped: "1.234" reads as 1234, and "3,5" as three and a half, which is
// stored as 4.
const NumberLocale kPointThousands{U',', U'.'};

// The hive line and the value read back are given separately because the hive text escapes
// backslashes: SERVIDOR\\SQL in the file comes back with a single one. The name becomes part of
// the test's name, so it must be unique in its table and hold no blanks or punctuation.
struct TypingCase {
  std::string name;
  std::string written;
  NumberLocale locale;
  std::string storedLine;  // the value's line in the hive file
  RegistryValue readBack;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would appear as a dump of bytes.
std::ostream& operator<<(std::ostream& out, const TypingCase& c) {
  return out << c.name;
}

class TypingTest : public testing::HiveFixture, public ::testing::WithParamInterface<TypingCase> {};

// A value is stored as a number exactly when the user's locale reads it as one and it holds
// at most one "."; it then comes back as that number, and everything else as trimmed text.
TEST_P(TypingTest, StoresAndReadsBack) {
  const TypingCase& c = GetParam();
  const modRegistro registro(hive_, c.locale);

  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", c.written);

  // The line breaks on both sides force a match of the whole line, so a longer line that merely
  // contains the expected text does not pass.
  EXPECT_THAT(MachineText(), HasSubstr("\n" + c.storedLine + "\n"));
  // The comparison covers the kind of value as well: the number 12345 and the text "12345" are
  // different RegistryValues.
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), c.readBack);
}

// Numbers appear as eight hex digits in two's complement: 12345 is 00003039 and -2 is fffffffe.
// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range
// check, which lets 2147483647.4 in as 2147483647. "1.234.567" stays text because of its second
// point, although the locale could read it as a number. "1e400" does not fit a double, so it
// counts as text and raises no overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, TypingTest,
    ::testing::Values(
        TypingCase{"Digits", "12345", kPointDecimal, "\"ADOServer\"=dword:00003039", 12345},
        TypingCase{"LeadingZeros", "007", kPointDecimal, "\"ADOServer\"=dword:00000007", 7},
        TypingCase{"Ipv4Address", "192.168.1.10", kPointDecimal, "\"ADOServer\"=\"192.168.1.10\"",
                   std::string("192.168.1.10")},
        TypingCase{"HalfDownToEven", "2.5", kPointDecimal, "\"ADOServer\"=dword:00000002", 2},
        TypingCase{"HalfUpToEven", "3.5", kPointDecimal, "\"ADOServer\"=dword:00000004", 4},
        TypingCase{"NegativeHalfToEven", "-2.5", kPointDecimal, "\"ADOServer\"=dword:fffffffe", -2},
        TypingCase{"PointAsThousands", "1.234", kPointThousands, "\"ADOServer\"=dword:000004d2",
                   1234},
        TypingCase{"CommaAsDecimal", "3,5", kPointThousands, "\"ADOServer\"=dword:00000004", 4},
        TypingCase{"SecondPointMakesText", "1.234.567", kPointThousands,
                   "\"ADOServer\"=\"1.234.567\"", std::string("1.234.567")},
        TypingCase{"ThousandsSeparatorBetweenAnyDigits", "2,5", kPointDecimal,
                   "\"ADOServer\"=dword:00000019", 25},
        TypingCase{"InnerBlankMakesText", "12 34", kPointDecimal, "\"ADOServer\"=\"12 34\"",
                   std::string("12 34")},
        TypingCase{"SurroundingBlanksOfText", "  SERVIDOR\\SQL  ", kPointDecimal,
                   "\"ADOServer\"=\"SERVIDOR\\\\SQL\"", std::string("SERVIDOR\\SQL")},
        TypingCase{"SurroundingBlanksOfNumber", "  42 ", kPointDecimal,
                   "\"ADOServer\"=dword:0000002a", 42},
        TypingCase{"OnlySpacesAreTrimmed", "\tA\t", kPointDecimal, "\"ADOServer\"=\"\tA\t\"",
                   std::string("\tA\t")},
        TypingCase{"EmptyText", "", kPointDecimal, "\"ADOServer\"=\"\"", std::string()},
        TypingCase{"Exponent", "1e3", kPointDecimal, "\"ADOServer\"=dword:000003e8", 1000},
        TypingCase{"Largest", "2147483647", kPointDecimal, "\"ADOServer\"=dword:7fffffff",
                   2147483647},
        TypingCase{"Smallest", "-2147483648", kPointDecimal, "\"ADOServer\"=dword:80000000",
                   INT32_MIN},
        TypingCase{"RoundsIntoRange", "2147483647.4", kPointDecimal, "\"ADOServer\"=dword:7fffffff",
                   2147483647},
        TypingCase{"TooLargeForADoubleIsText", "1e400", kPointDecimal, "\"ADOServer\"=\"1e400\"",
                   std::string("1e400")},
        TypingCase{"NonAscii", "Servidor de José", kPointDecimal,
                   "\"ADOServer\"=\"Servidor de José\"", std::string("Servidor de José")}),
    [](const auto& test) { return test.param.name; });

class OverflowTest : public testing::HiveFixture,
                     public ::testing::WithParamInterface<std::string> {};

// A number outside the signed 32-bit range raises the overflow failure and writes nothing for
// that value, while what was written before it stays.
TEST_P(OverflowTest, RaisesAndWritesNothingForTheValue) {
  const modRegistro registro(hive_, kPointDecimal);
  // Two values are in place before the failing write: a neighbour, and an older content of the
  // very value that fails. A routine that cleared the value before converting the new one would
  // lose "antes" and be caught below.
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOProvider", "SQLOLEDB");
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "antes");

  try {
    registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", GetParam());
    // FAIL returns from the test, so the two reads after the try block run only once a Failure has
    // been caught.
    FAIL() << "no failure for " << GetParam();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kOverflowNumber);
    EXPECT_EQ(failure.description(), "Desbordamiento");
    EXPECT_EQ(failure.source(), ApplicationName());
  }
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue("antes"));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOProvider"), RegistryValue("SQLOLEDB"));
}

// The first two lie one step outside either end of the range. The fractions are inside or near it
// until they are rounded: 2147483647.5 goes to the even neighbour 2147483648, and -2147483648.6 to
// -2147483649, both out of range.
INSTANTIATE_TEST_SUITE_P(OutOfRange, OverflowTest,
                         ::testing::Values("2147483648", "-2147483649", "99999999999",
                                           "2147483647.5", "-2147483648.6", "1e10"));

using modRegistroTest = testing::HiveFixture;

TEST_F(modRegistroTest, NothingStoredYetReadsEmpty) {
  const modRegistro registro(hive_, kPointDecimal);
  EXPECT_FALSE(registro.ExisteClave(kHkeyLocalMachine, "Software\\Torvane2000_001"));
  for (const char* name : {"ADOProvider", "ADOServer", "ADODataSource"}) {
    // A missing key is no failure. The result is the same empty text that a stored empty string
    // gives, so a caller cannot tell the two apart by LeerValor alone.
    EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, name), RegistryValue(""));
  }
}

TEST_F(modRegistroTest, MissingValueOfAnExistingKeyReadsEmpty) {
  const modRegistro registro(hive_, kPointDecimal);
  // Here the key is found and only the value is missing, whereas in the test above neither exists.
  registro.CrearClave(kHkeyLocalMachine, kKey);
  EXPECT_TRUE(registro.ExisteClave(kHkeyLocalMachine, kKey));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue(""));
}

TEST_F(modRegistroTest, CrearClaveCreatesTheKeysAboveAndWritesNoValue) {
  const modRegistro registro(hive_, kPointDecimal);
  registro.CrearClave(kHkeyLocalMachine, kKey);
  // The second call meets a key that already exists; it must neither fail nor add a second section
  // to the text compared below.
  registro.CrearClave(kHkeyLocalMachine, kKey);

  EXPECT_TRUE(registro.ExisteClave(kHkeyLocalMachine, "Software\\Torvane2000_001"));
  // The keys above are implied by the section that names the key.
  EXPECT_EQ(MachineText(),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Torvane2000_001\\ConexionDatos]\n\n");
}

// The line goes into the hive text as it stands, so it has to follow REGEDIT4 syntax: hex(n) gives
// the registry type number and then the raw bytes, which allows data of odd types and lengths.
struct PlantedCase {
  std::string name;
  std::string line;
  RegistryValue readBack;
};

std::ostream& operator<<(std::ostream& out, const PlantedCase& c) {
  return out << c.name;
}

class PlantedValueTest : public testing::HiveFixture,
                         public ::testing::WithParamInterface<PlantedCase> {};

// Values that another program or an administrator put into the hive.
TEST_P(PlantedValueTest, ReadsAsThePartSays) {
  // The bracketed section ties the planted line to kKey under the machine root, where the read
  // below looks for it.
  PlantMachine("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + kKey + "]\n" + GetParam().line + "\n");
  const modRegistro registro(hive_, kPointDecimal);
  // The name asked for is the same for every row, which is what makes the row planted as
  // "adoserver" a test of matching without regard to case.
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), GetParam().readBack);
}

// Expandable, multiple and binary values read as empty text, whatever their bytes hold. String
// data ends at its first 00 byte, or at the end of the data if there is none. A DWORD is taken as
// signed, so ffffffff is -1, and one with five bytes of data reads as empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, PlantedValueTest,
    ::testing::Values(
        PlantedCase{"ExpandSz", "\"ADOServer\"=hex(2):25,54,45,4d,50,25,00", std::string()},
        PlantedCase{"MultiSz", "\"ADOServer\"=hex(7):61,00,62,00,00,00", std::string()},
        PlantedCase{"Binary", "\"ADOServer\"=hex:01,02,03,04", std::string()},
        PlantedCase{"StringWithoutNul", "\"ADOServer\"=hex(1):53,52,56", std::string("SRV")},
        PlantedCase{"StringUpToTheFirstNul", "\"ADOServer\"=hex(1):41,00,42,00", std::string("A")},
        PlantedCase{"EmptyStringData", "\"ADOServer\"=hex(1):", std::string()},
        PlantedCase{"DwordAllBitsSet", "\"ADOServer\"=dword:ffffffff", -1},
        PlantedCase{"DwordTooLong", "\"ADOServer\"=hex(4):01,00,00,00,00", std::string()},
        PlantedCase{"NameInOtherCase", "\"adoserver\"=\"x\"", std::string("x")}),
    [](const auto& test) { return test.param.name; });

// The flag speaks of the read alone: the write has to succeed in every row, even where the text is
// too long to be read back.
struct PositionCase {
  std::string name;
  std::string text;
  bool overflows;
};

std::ostream& operator<<(std::ostream& out, const PositionCase& c) {
  return out << c.name;
}

// Takes a string rather than a char because "ñ" needs more than one byte in UTF-8; the count is
// therefore one of characters, not of bytes.
std::string Repeat(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

class NulPositionTest : public testing::HiveFixture,
                        public ::testing::WithParamInterface<PositionCase> {};

// Text positions are signed 16-bit numbers: a NUL at a character position above 32,767 is the
// overflow failure; text without any NUL is read whole, however long.
TEST_P(NulPositionTest, OverflowsOnlyPastTheLastPosition) {
  const PositionCase& c = GetParam();
  const modRegistro registro(hive_, kPointDecimal);
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", c.text);
  if (c.overflows) {
    EXPECT_THROW(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), Failure);
  } else {
    EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue(c.text));
  }
}

// The stored text is followed by a NUL, whose position, counted from 1, is the length plus one.
// After 32,766 characters it stands at 32,767, the last position that fits; after 32,767 it stands
// at 32,768 and overflows. The "ñ" rows have the same limits although they take up more bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, NulPositionTest,
    ::testing::Values(PositionCase{"NulAtLastPosition", Repeat("x", 32766), false},
                      PositionCase{"NulPastLastPosition", Repeat("x", 32767), true},
                      PositionCase{"CountsCharactersNotBytes", Repeat("ñ", 32766), false},
                      PositionCase{"WideCharactersPastLastPosition", Repeat("ñ", 32767), true}),
    [](const auto& test) { return test.param.name; });

// The bytes are planted because EscribirValor would not do here: the NUL after its text would
// stand at position 40,001 and make the read overflow.
TEST_F(modRegistroTest, LongStringWithoutNulReadsWhole) {
  const std::string text = Repeat("y", 40000);
  std::string hex;
  // Commas go between the bytes only, so the first one is added without.
  for (std::size_t i = 0; i < text.size(); ++i) hex += i == 0 ? "79" : ",79";
  PlantMachine("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + kKey + "]\n\"ADOServer\"=hex(1):" + hex +
               "\n");
  const modRegistro registro(hive_, kPointDecimal);
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue(text));
}

// Installation number 0 keeps its values under the bare product key, apart from those of
// installation 1.
TEST_F(modRegistroTest, InstallationsKeepTheirOwnValues) {
  const modRegistro registro(hive_, kPointDecimal);
  registro.EscribirValor(kHkeyLocalMachine, "Software\\Torvane2000\\ConexionDatos", "ADOServer",
                         "CERO");
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "UNO");

  // Section and value line are matched as one piece, which shows that the value lies directly
  // under the bare product key.
  EXPECT_THAT(MachineText(),
              HasSubstr("[HKEY_LOCAL_MACHINE\\Software\\Torvane2000\\ConexionDatos]\n"
                        "\"ADOServer\"=\"CERO\"\n"));
  EXPECT_EQ(
      registro.LeerValor(kHkeyLocalMachine, "Software\\Torvane2000\\ConexionDatos", "ADOServer"),
      RegistryValue("CERO"));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue("UNO"));
}

TEST_F(modRegistroTest, RewritingReplacesTypeAndKeepsTheNamesFirstCase) {
  const modRegistro registro(hive_, kPointDecimal);
  // The first write stores a number, so the second has to replace the type along with the content.
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "12");
  // Key and value are named in other letter case and must still hit the existing entry instead of
  // adding a new one.
  registro.EscribirValor(kHkeyLocalMachine, "SOFTWARE\\torvane2000_001\\conexiondatos", "adoserver",
                         "SRV");

  EXPECT_THAT(MachineText(), HasSubstr("\n\"ADOServer\"=\"SRV\"\n"));
  EXPECT_THAT(MachineText(), Not(HasSubstr("adoserver")));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue("SRV"));
}

TEST_F(modRegistroTest, MachineAndUserRootsAreSeparate) {
  const modRegistro registro(hive_, kPointDecimal);
  registro.EscribirValor(kHkeyCurrentUser, kKey, "ADOServer", "DEL USUARIO");
  EXPECT_FALSE(registro.ExisteClave(kHkeyLocalMachine, kKey));
  EXPECT_THAT(UserText(), HasSubstr("[HKEY_CURRENT_USER\\" + kKey + "]\n"));
}

// The routines keep no state: each closes the handle it opened, on a failure too.
TEST(modRegistroHandles, EveryRoutineClosesItsHandle) {
  support::MemoryRegistry memory;
  const modRegistro registro(memory, kPointDecimal);
  registro.CrearClave(kHkeyLocalMachine, kKey);
  // Prepares the failing read below: the NUL after 32,767 characters is one position too far.
  registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", std::string(32767, 'x'));
  EXPECT_TRUE(registro.ExisteClave(kHkeyLocalMachine, kKey));
  EXPECT_THROW(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), Failure);
  // 1e12 fits a double but not 32 bits, so this call leaves through the overflow failure.
  EXPECT_THROW(registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "1e12"), Failure);
  // Counted once at the end, so a handle left open by any call above, returning or throwing, shows
  // up here.
  EXPECT_EQ(memory.OpenHandles(), 0u);
}

// Refusals stay silent: the caller cannot tell them from success.
TEST(modRegistroRefusals, AreSilentAndChangeNothing) {
  support::MemoryRegistry memory;
  // Put into the registry directly, before refusals are switched on, so that there is a value to
  // lose.
  memory.PutString(kHkeyLocalMachine, kKey, "ADOServer", "antes");
  memory.RefuseCreates(true);
  memory.RefuseWrites(true);
  const modRegistro registro(memory, kPointDecimal);

  EXPECT_NO_THROW(registro.CrearClave(kHkeyLocalMachine, "Software\\Otra"));
  EXPECT_NO_THROW(registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "después"));
  // A number after the text, so that both kinds of write meet the refusal.
  EXPECT_NO_THROW(registro.EscribirValor(kHkeyLocalMachine, kKey, "ADOServer", "7"));
  EXPECT_FALSE(memory.HasKey(kHkeyLocalMachine, "Software\\Otra"));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue("antes"));

  // Opens are refused only now, because the read just above still has to find "antes". From here
  // on a refused open looks like a missing key, though key and value are still there.
  memory.RefuseOpens(true);
  EXPECT_FALSE(registro.ExisteClave(kHkeyLocalMachine, kKey));
  EXPECT_EQ(registro.LeerValor(kHkeyLocalMachine, kKey, "ADOServer"), RegistryValue(""));
  EXPECT_EQ(memory.OpenHandles(), 0u);
}

}  // namespace
}  // namespace torvane::settings
