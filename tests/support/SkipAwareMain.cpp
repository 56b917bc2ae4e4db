#include <gtest/gtest.h>

// The main of the executables that CTest runs as one entry for several cases. When every case
// that ran was skipped (no root, no X server), the entry ends with status 77, its
// SKIP_RETURN_CODE, so CTest shows "Skipped" and never "Passed" for a check that did not run.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (result == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0) {
    return 77;
  }
  return result;
}
