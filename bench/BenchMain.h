#pragma once

namespace torvane::bench {

// The benchmark itself. The shared main() runs it only when server discovery is pointed at
// loopback, and turns a failure into exit status 1 after the unwinding has ended the servers
// and displays the benchmark started.
int RunBenchmark(int argc, char** argv);

// The number of runs per case that the first argument gives (at least 1), or the fallback.
int RunsArgument(int argc, char** argv, int fallback);

}  // namespace torvane::bench
