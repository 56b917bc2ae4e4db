/*
 * Turns one benchmark result into a tab-separated line of six columns: figure, ours, peer, peer's
 * result, ratio and goal. The verdict is worked out from the medians, while the result columns
 * show the summaries' text. Columns that do not apply hold a dash, so the column count stays the
 * same.
 */
#include "TableRows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace torvane::bench {

namespace {

std::string Number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

void AddTableRow(const TableRow& row) {
  const bool withPeer = !row.peer.empty();
  const std::string ours = row.ours.ToText() + " " + row.unit;
  const std::string peer = withPeer ? row.peerResult.ToText() + " " + row.unit : "—";
  const double ratio =
      withPeer && row.peerResult.median > 0 ? row.ours.median / row.peerResult.median : 0;
  // A goal such as 1.05× is read against the third decimal.
  const std::string ratioText = withPeer ? Number(ratio, ratio < 2 ? 3 : 2) + "×" : "—";
  // Without a peer the ratio is 0 and would meet any positive limit, so the goal is then read
  // against our median.
  const bool onMedian = row.goalOnMedian || !withPeer;
  std::string goal = "—";
  if (row.goal && row.goalOnDifference) {
    const double more = row.ours.median - row.peerResult.median;
    goal = "≤ +" + Number(*row.goal, 0) + " " + row.unit + " (+" + Number(more, 1) + ")" +
           (more <= *row.goal ? " met" : " MISSED");
  } else if (row.goal) {
    // The unrounded value decides: a ratio of 1.0203 against 1.02 prints as 1.020× and is still
    // MISSED.
    const double measured = onMedian ? row.ours.median : ratio;
    const std::string limit =
        onMedian ? "≤ " + Number(*row.goal, 0) + " " + row.unit : "≤ " + Number(*row.goal, 2) + "×";
    goal = limit + (measured <= *row.goal ? " met" : " MISSED");
  }
  const std::string line = row.figure + "\t" + ours + "\t" + (withPeer ? row.peer : "—") + "\t" +
                           peer + "\t" + ratioText + "\t" + goal + "\n";

  const char* file = std::getenv("TORVANE_BENCH_ROWS");
  if (file == nullptr || *file == '\0') {
    std::fputs(line.c_str(), stdout);
    return;
  }
  std::ofstream out(file, std::ios::app);
  out << line;
}

}  // namespace torvane::bench
