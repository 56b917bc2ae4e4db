#include "settings/HiveText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/RegistryApi.h"

namespace torvane::settings {
namespace {

const std::string kMachine = "HKEY_LOCAL_MACHINE";

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Sz(const std::string& text) {
  auto data = Bytes(text);
  data.push_back(0);
  return data;
}

HiveDocument Parse(const std::string& text) {
  auto document = ParseHive(text, kMachine);
  EXPECT_TRUE(document.has_value()) << text;
  return document.value_or(HiveDocument(kMachine));
}

// What regedit itself exports, with its CRLF line ends and a long binary value broken over
// lines, reads as the values it holds.
TEST(HiveText, ReadsWhatRegeditExports) {
  const std::string exported =
      "REGEDIT4\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Torvane2000_001]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Torvane2000_001\\ConexionDatos]\r\n"
      "\"ADOProvider\"=\"Microsoft OLE DB Provider for SQL Server\"\r\n"
      "\"ADOServer\"=dword:0000000a\r\n"
      "\"Ruta\"=\"C:\\\\Copias \\\"diarias\\\"\"\r\n"
      "@=\"por defecto\"\r\n"
      "\"Lista\"=hex(7):61,00,62,00,00,00\r\n"
      "\"Datos\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
      "  17,18,19\r\n\r\n";
  const HiveDocument document = Parse(exported);
  const std::vector<std::string> key = {"Software", "Torvane2000_001", "ConexionDatos"};

  EXPECT_TRUE(document.HasKey({"Software", "Torvane2000_001"}));
  EXPECT_EQ(document.FindValue(key, "ADOProvider")->data,
            Sz("Microsoft OLE DB Provider for SQL Server"));
  EXPECT_EQ(document.FindValue(key, "ADOServer")->type, kRegDword);
  EXPECT_EQ(document.FindValue(key, "ADOServer")->data, (std::vector<std::uint8_t>{10, 0, 0, 0}));
  EXPECT_EQ(document.FindValue(key, "Ruta")->data, Sz("C:\\Copias \"diarias\""));
  EXPECT_EQ(document.FindValue(key, "")->data, Sz("por defecto"));
  EXPECT_EQ(document.FindValue(key, "Lista")->type, kRegMultiSz);
  EXPECT_EQ(document.FindValue(key, "Lista")->data, Bytes(std::string("a\0b\0\0\0", 6)));
  EXPECT_EQ(document.FindValue(key, "Datos")->type, kRegBinary);
  EXPECT_EQ(document.FindValue(key, "Datos")->data.size(), 26u);
  EXPECT_EQ(document.FindValue(key, "Datos")->data.back(), 0x19);
}

TEST(HiveText, WritesTheFormThatAPersonReads) {
  HiveDocument document(kMachine);
  const std::vector<std::string> key = {"Software", "Torvane2000_001", "ConexionDatos"};
  document.SetValue(key, "ADOServer", kRegSz, Sz("C:\\Datos \"A\""));
  document.SetValue(key, "ADODataSource", kRegDword, {0xff, 0xff, 0xff, 0xff});
  document.SetValue(key, "SinFin", kRegSz, Bytes("abc"));
  document.SetValue(key, "Expandible", kRegExpandSz, Sz("%TEMP%"));
  document.SetValue({}, "EnLaRaiz", kRegSz, Sz("ñandú"));

  EXPECT_EQ(FormatHive(document),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE]\n"
            "\"EnLaRaiz\"=\"ñandú\"\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Torvane2000_001\\ConexionDatos]\n"
            "\"ADOServer\"=\"C:\\\\Datos \\\"A\\\"\"\n"
            "\"ADODataSource\"=dword:ffffffff\n"
            "\"SinFin\"=hex(1):61,62,63\n"
            "\"Expandible\"=hex(2):25,54,45,4d,50,25,00\n\n");
}

// Data that a quoted string cannot carry exactly goes out in hex and comes back byte for byte.
TEST(HiveText, EveryValueSurvivesTheRoundTrip) {
  HiveDocument document(kMachine);
  const std::vector<std::string> key = {"Clave ]con[ corchetes ", "Sub"};
  document.SetValue(key, "dos NUL", kRegSz, Bytes(std::string("a\0b\0", 4)));
  document.SetValue(key, "salto", kRegSz, Sz("línea 1\r\nlínea 2"));
  document.SetValue(key, "no UTF-8", kRegSz, Sz("\xe1\xff"));
  document.SetValue(key, "vacío", kRegSz, {});
  document.SetValue(key, "dword corto", kRegDword, {1, 2});
  document.SetValue(key, "qword", 11, std::vector<std::uint8_t>(8, 0x7f));
  document.SetValue(key, "tipo grande", 0xfedcba98u, std::vector<std::uint8_t>(300, 0xab));
  document.SetValue(key, "\"comillas\" y \\barras\\", kRegSz, Sz("\t tabulado"));
  document.SetValue(key, "@", kRegSz, Sz("arroba"));

  const auto back = ParseHive(FormatHive(document), kMachine);
  ASSERT_TRUE(back.has_value()) << FormatHive(document);
  EXPECT_EQ(*back, document);
}

// Names compare without regard to case and keep the case they were created in, across the
// accented letters of the Western code page too.
TEST(HiveText, SectionsAndValuesDifferingInCaseAreOne) {
  const HiveDocument document = Parse(
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Configuración]\n"
      "\"Destino\"=\"uno\"\n\n"
      "[hkey_local_machine\\SOFTWARE\\CONFIGURACIÓN]\n"
      "\"DESTINO\"=\"dos\"\n");

  EXPECT_EQ(FormatHive(document),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Configuración]\n"
            "\"Destino\"=\"dos\"\n\n");
}

// regedit reads and writes REGEDIT4 files in the ANSI code page; text in them that is not
// UTF-8 is Windows-1252, and is read as such (names too), while UTF-8 text stays as it is.
TEST(HiveText, TextThatIsNotUtf8IsReadAsWindows1252) {
  const HiveDocument document = Parse(
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Configuraci\xF3n]\n"
      "\"Servidor\"=\"Espa\xF1\x61 \x80\"\n"
      "\"A\xF1o\"=\"ya en UTF-8: a\xC3\xB1o\"\n");
  const std::vector<std::string> key = {"Software", "Configuración"};

  ASSERT_NE(document.FindValue(key, "Servidor"), nullptr);
  EXPECT_EQ(document.FindValue(key, "Servidor")->data, Sz("España €"));
  ASSERT_NE(document.FindValue(key, "Año"), nullptr);
  EXPECT_EQ(document.FindValue(key, "Año")->data, Sz("ya en UTF-8: año"));
}

// Whatever bytes a string value holds, they are stored and read back unchanged.
TEST(HiveText, StoredBytesThatAreNotTextComeBackUnchanged) {
  HiveDocument document(kMachine);
  const std::vector<std::uint8_t> latin1 = {'E', 's', 'p', 'a', 0xF1, 'a', 0};
  document.SetValue({"Software"}, "Servidor", kRegSz, latin1);

  const auto back = ParseHive(FormatHive(document), kMachine);

  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->FindValue({"Software"}, "Servidor")->data, latin1);
}

// However deep the keys and however many the values, every one is read, and what is written
// reads back the same; a deep key is written as one section, not one per level.
TEST(HiveText, DeepKeysAndManyValuesReadAndWriteWhole) {
  std::vector<std::string> deep;
  std::string section = "[HKEY_LOCAL_MACHINE";
  for (int level = 0; level < 20000; ++level) {
    deep.push_back("k" + std::to_string(level % 7));
    section += "\\" + deep.back();
  }
  std::string text = "REGEDIT4\n\n" + section + "]\n";
  for (int value = 0; value < 20000; ++value) {
    text += "\"v" + std::to_string(value) + "\"=dword:0000000" + std::to_string(value % 10) + "\n";
  }

  const HiveDocument document = Parse(text);

  ASSERT_TRUE(document.HasKey(deep));
  ASSERT_NE(document.FindValue(deep, "V19999"), nullptr);
  EXPECT_EQ(document.FindValue(deep, "v19999")->data, (std::vector<std::uint8_t>{9, 0, 0, 0}));
  const std::string formatted = FormatHive(document);
  EXPECT_EQ(formatted.size(), text.size() + 1);
  EXPECT_EQ(ParseHive(formatted, kMachine), document);
}

// A hive larger than the limit is refused whole, so that no file can make reading it costly.
TEST(HiveText, AHiveLargerThanTheLimitIsRefused) {
  std::string text = "REGEDIT4\n";
  text += std::string(kHiveSizeLimit - text.size() - 1, ';') + "\n";
  ASSERT_EQ(text.size(), kHiveSizeLimit);
  EXPECT_TRUE(ParseHive(text, kMachine).has_value());
  text += "\n";
  EXPECT_FALSE(ParseHive(text, kMachine).has_value());
}

TEST(HiveText, EmptyFileIsAnEmptyHive) {
  const auto document = ParseHive("", kMachine);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(*document, HiveDocument(kMachine));
}

TEST(HiveText, CommentsBlankLinesAndByteOrderMarkAreIgnored) {
  const HiveDocument document = Parse(
      "\xEF\xBB\xBFREGEDIT4\n; copia de la máquina A\n\n  [HKEY_LOCAL_MACHINE\\A]  \n"
      "; otra nota\n\"v\" = dword:1\n");
  EXPECT_EQ(document.FindValue({"A"}, "v")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

class HiveTextRefuses : public ::testing::TestWithParam<const char*> {};

// Anything that is not wholly understood refuses the whole file, so that a damaged hive is
// never taken for a smaller one and written back without what it held.
TEST_P(HiveTextRefuses, TheWholeFile) {
  EXPECT_FALSE(ParseHive(GetParam(), kMachine).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, HiveTextRefuses,
    ::testing::Values("no header\n", "REGEDIT5\n", "Windows Registry Editor Version 5.00\n",
                      "REGEDIT4\n\"v\"=\"before any section\"\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\\\Software]\n",
                      "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\Software]\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=-\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"unterminated\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"bad \\n escape\"\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"text\" trailing\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:123456789\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex:0g\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex:123\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex:01,,02\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex(:01\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex(7)01\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\nv=\"unquoted name\"\n",
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"\n"));

}  // namespace
}  // namespace torvane::settings
