#include <gtest/gtest.h>

#include "standin/TsqlTokenizer.h"

namespace torvane::standin {
namespace {

TEST(TsqlTokenizer, Placeholder) {
  EXPECT_EQ(TokenizeTsql("a").size(), 1u);
}

}  // namespace
}  // namespace torvane::standin
