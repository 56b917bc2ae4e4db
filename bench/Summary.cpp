/*
 * Reduces a series of measurements to its median, minimum and maximum and formats them as text.
 */
#include "Summary.h"

#include <algorithm>
#include <cstdio>

namespace torvane::bench {

Summary Summary::Of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An even count has two middle values: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
  const double median =
      values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.front(), values.back()};
}

std::string Summary::ToText(int decimals) const {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f (%.*f–%.*f)", decimals, median, decimals, min, decimals,
                max);
  return text;
}

}  // namespace torvane::bench
