#pragma once

#include <string>
#include <vector>

namespace torvane::bench {

// The middle, the fastest and the slowest of a series of repeated measurements.
struct Summary {
  double median = 0;
  double min = 0;
  double max = 0;

  static Summary Of(std::vector<double> values);
  // "12.3 (11.9–14.0)"
  std::string ToText(int decimals = 1) const;
};

}  // namespace torvane::bench
