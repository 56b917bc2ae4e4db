#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace torvane::support {

// Succeeds when every call of `order` was made, each after the one before it; any other
// calls may come between. An order check names only the calls whose order is the behaviour
// (the destination saved before any connection, the values stored after the backup), so that
// a change that keeps the behaviour keeps its tests.
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& calls,
                                          const std::vector<std::string>& order) {
  auto from = calls.begin();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto found = std::find(from, calls.end(), order[i]);
    if (found == calls.end()) {
      const bool earlier = std::find(calls.begin(), from, order[i]) != from;
      auto failure = ::testing::AssertionFailure() << '"' << order[i] << "\" ";
      if (!earlier) return failure << "was never made";
      return failure << "was made only before \"" << order[i - 1] << '"';
    }
    from = found + 1;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace torvane::support
