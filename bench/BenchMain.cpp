#include "BenchMain.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  try {
    return torvane::bench::RunBenchmark(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}
