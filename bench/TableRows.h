#pragma once

#include <optional>
#include <string>

#include "Summary.h"

namespace torvane::bench {

// One line of the table that bench/run prints after every benchmark has run.
struct TableRow {
  std::string figure;
  std::string unit;  // "ms", "MB"
  Summary ours;
  std::string peer;  // empty: a figure of ours alone
  Summary peerResult;
  // The ratio ours/peer must stay at or below this, or with goalOnMedian our median itself
  // (a limit of ours alone, such as memory, where the peer is shown for comparison only), or
  // with goalOnDifference our median less the peer's.
  std::optional<double> goal;
  bool goalOnMedian = false;
  // The goal bounds how much our median exceeds the peer's, in the row's unit.
  bool goalOnDifference = false;
};

// Appends the row to the file named by $TORVANE_BENCH_ROWS (one tab-separated line), so that
// the benchmark programs' figures end up in one table; without the variable, prints it.
void AddTableRow(const TableRow& row);

}  // namespace torvane::bench
