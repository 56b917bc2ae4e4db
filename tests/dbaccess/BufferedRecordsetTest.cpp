/*
 * Walks a small in-memory result of two rows the way a caller would: test for the end, read fields
 * by name, move on, close. The last test provokes a failure at each stage and compares its number
 * with the ADO error constants.
 */
#include "dbaccess/BufferedRecordset.h"

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/AdoErrors.h"

namespace torvane::dbaccess {
namespace {

BufferedRecordset Databases() {
  return BufferedRecordset({"DATABASE_NAME", "DATABASE_SIZE", "REMARKS"},
                           {{"master", "6016", std::nullopt}, {"Torvane2k", "8192", ""}});
}

// Returns 0 when the operation succeeds. Only Failure is caught, so an exception of another type
// escapes and fails the test.
std::int32_t NumberOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

TEST(BufferedRecordsetTest, ReadsForwardWithNamesInAnyCaseAndNullsKept) {
  BufferedRecordset rows = Databases();
  ASSERT_FALSE(rows.Eof());
  EXPECT_EQ(rows.Field("database_name"), "master");
  EXPECT_EQ(rows.Field("Database_Size"), "6016");
  // A null must come back as no value, distinct from the empty text that the second row holds in
  // this column.
  EXPECT_EQ(rows.Field("REMARKS"), std::nullopt);
  rows.MoveNext();
  ASSERT_FALSE(rows.Eof());
  EXPECT_EQ(rows.Field("DATABASE_NAME"), "Torvane2k");
  EXPECT_EQ(rows.Field("remarks"), "");
  rows.MoveNext();
  EXPECT_TRUE(rows.Eof());
}

TEST(BufferedRecordsetTest, AnEmptyResultIsAtItsEndAtOnce) {
  BufferedRecordset rows({"DATABASE_NAME"}, {});
  EXPECT_TRUE(rows.Eof());
}

TEST(BufferedRecordsetTest, FailsAsAdoDoesWithoutACurrentRowAnUnknownNameOrWhenClosed) {
  BufferedRecordset rows = Databases();
  // The first row is still current here, so only the unknown name can be the cause; the two moves
  // that follow pass both rows.
  EXPECT_EQ(NumberOf([&] { rows.Field("OWNER"); }), kErrorItemNotFound);
  rows.MoveNext();
  rows.MoveNext();
  EXPECT_EQ(NumberOf([&] { rows.Field("DATABASE_NAME"); }), kErrorNoCurrentRecord);
  EXPECT_EQ(NumberOf([&] { rows.MoveNext(); }), kErrorNoCurrentRecord);
  rows.Close();
  EXPECT_EQ(NumberOf([&] { rows.Eof(); }), kErrorObjectClosed);
  EXPECT_EQ(NumberOf([&] { rows.Close(); }), kErrorObjectClosed);
}

}  // namespace
}  // namespace torvane::dbaccess
