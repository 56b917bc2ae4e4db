/*
 * Holds the main() that starts a benchmark: it checks the SSRP targets first and returns 2 without
 * running anything if they are refused; an exception gives 1.
 */
#include "BenchMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "support/LoopbackSsrpGuard.h"

int torvane::bench::RunsArgument(int argc, char** argv, int fallback) {
  // Text that is not a number counts as 0 and so gives one run.
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

int main(int argc, char** argv) {
  if (const auto unsafe = torvane::support::UnsafeSsrpTargets()) {
    std::fprintf(stderr, "refusing to run server discovery: %s\n", unsafe->c_str());
    return 2;
  }
  try {
    return torvane::bench::RunBenchmark(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}
