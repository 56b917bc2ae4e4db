#pragma once

namespace torvane::bench {

// The benchmark itself; the shared main() runs it and turns a failure into exit status 1,
// after the unwinding has ended the servers and displays it started.
int RunBenchmark(int argc, char** argv);

}  // namespace torvane::bench
