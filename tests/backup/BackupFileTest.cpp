/*
 * Pins the exact text that four functions of the backup module produce: a file name from a local
 * time, a target path, a BACKUP DATABASE statement and an error report. For each function a struct
 * holds inputs and expected output, a parameterized fixture carries it without adding state, and
 * one test body compares whole strings. Spaces, quotes and line breaks are therefore part of the
 * contract.
 */
#include "backup/BackupFile.h"

#include <gtest/gtest.h>

#include "backup/BackupMessages.h"
#include "backup/BackupStatement.h"

namespace torvane::backup {
namespace {

struct FileNameCase {
  LocalDateTime when;
  std::string name;
};

class BackupFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

// The year is padded to four digits and the other pieces to two, with hour and minute run
// together: 2026, 3, 7, 9, 5 gives 2026_03_07_0905, and year 999 gives 0999.
TEST_P(BackupFileNameTest, PadsEveryPieceAndDropsTheTimeSeparator) {
  EXPECT_EQ(BackupFileName(GetParam().when), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, BackupFileNameTest,
    ::testing::Values(FileNameCase{{2026, 3, 7, 9, 5}, "KOTA_Torvane_2026_03_07_0905.bak"},
                      FileNameCase{{2026, 12, 31, 23, 59}, "KOTA_Torvane_2026_12_31_2359.bak"},
                      FileNameCase{{2027, 1, 1, 0, 5}, "KOTA_Torvane_2027_01_01_0005.bak"},
                      FileNameCase{{2027, 1, 1, 0, 0}, "KOTA_Torvane_2027_01_01_0000.bak"},
                      FileNameCase{{999, 10, 10, 12, 30}, "KOTA_Torvane_0999_10_10_1230.bak"}));

struct TargetCase {
  std::string folder;
  std::string target;
};

class TargetPathTest : public ::testing::TestWithParam<TargetCase> {};

// Folder and name are simply concatenated, so the caller's folder must end in its own separator.
// An empty folder yields the bare file name.
TEST_P(TargetPathTest, InsertsNoSeparator) {
  EXPECT_EQ(TargetPath(GetParam().folder, "KOTA_Torvane_2026_03_07_0905.bak"), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TargetPathTest,
    ::testing::Values(TargetCase{"D:\\Copias\\", "D:\\Copias\\KOTA_Torvane_2026_03_07_0905.bak"},
                      TargetCase{"D:\\Copias", "D:\\CopiasKOTA_Torvane_2026_03_07_0905.bak"},
                      TargetCase{"", "KOTA_Torvane_2026_03_07_0905.bak"},
                      TargetCase{"/srv/copias/", "/srv/copias/KOTA_Torvane_2026_03_07_0905.bak"}));

struct StatementCase {
  std::string database;
  std::string path;
  std::string statement;
};

class BackupStatementTest : public ::testing::TestWithParam<StatementCase> {};

// Inside the brackets a closing bracket is doubled and an opening one is left alone, so the name
// ]] becomes []]]]]. Inside the literal a single quote is doubled, while backslashes, semicolons
// and dashes pass unchanged.
TEST_P(BackupStatementTest, QuotesTheNameAsIdentifierAndThePathAsUnicodeLiteral) {
  EXPECT_EQ(BackupStatement(GetParam().database, GetParam().path), GetParam().statement);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BackupStatementTest,
    ::testing::Values(
        StatementCase{"DB1", "D:\\Copias\\a.bak",
                      "BACKUP DATABASE [DB1] TO DISK = N'D:\\Copias\\a.bak'"},
        StatementCase{"a]b", "a.bak", "BACKUP DATABASE [a]]b] TO DISK = N'a.bak'"},
        StatementCase{"]]", "a.bak", "BACKUP DATABASE []]]]] TO DISK = N'a.bak'"},
        StatementCase{"[x", "a.bak", "BACKUP DATABASE [[x] TO DISK = N'a.bak'"},
        StatementCase{"DB1", "D:\\O'Brien\\'';--.bak",
                      "BACKUP DATABASE [DB1] TO DISK = N'D:\\O''Brien\\'''';--.bak'"},
        StatementCase{"DB1]; DROP DATABASE [DB1", "x.bak",
                      "BACKUP DATABASE [DB1]]; DROP DATABASE [DB1] TO DISK = N'x.bak'"},
        StatementCase{"Año", "C:\\Señal\\", "BACKUP DATABASE [Año] TO DISK = N'C:\\Señal\\'"},
        StatementCase{"", "", "BACKUP DATABASE [] TO DISK = N''"}));

struct ReportCase {
  std::int32_t number;
  std::string text;
};

class ErrorReportTextTest : public ::testing::TestWithParam<ReportCase> {};

// The first line ends in a space before its line break, which the expected texts include.
// INT32_MIN is in the table because its magnitude does not fit in a 32-bit signed integer, so
// formatting by negating the number would fail there.
TEST_P(ErrorReportTextTest, WritesTheSignedNumberBetweenDescriptionAndSource) {
  EXPECT_EQ(
      ErrorReportText(Failure(GetParam().number, "No se puede abrir.", "FreeTDS, SQL Server")),
      GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ErrorReportTextTest,
    ::testing::Values(
        ReportCase{-2147467259,
                   "Se obtuvo el siguiente error: \r\nNo se puede abrir. (-2147467259)\r\n"
                   "FreeTDS, SQL Server"},
        ReportCase{3201,
                   "Se obtuvo el siguiente error: \r\nNo se puede abrir. (3201)\r\nFreeTDS, SQL "
                   "Server"},
        ReportCase{
            0, "Se obtuvo el siguiente error: \r\nNo se puede abrir. (0)\r\nFreeTDS, SQL Server"},
        ReportCase{INT32_MIN,
                   "Se obtuvo el siguiente error: \r\nNo se puede abrir. (-2147483648)\r\n"
                   "FreeTDS, SQL Server"}));

}  // namespace
}  // namespace torvane::backup
