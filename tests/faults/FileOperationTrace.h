#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ProgramProcess.h"

namespace torvane::faults {

// One system call as strace shows it with -y: its name, the file behind its first argument
// when that is a descriptor, its quoted arguments (paths, data) and its result.
struct TracedCall {
  std::string name;
  std::filesystem::path descriptor;
  std::vector<std::string> strings;
  std::string result;
};

// The calls that one thread made, in the order it made them.
using ThreadTrace = std::vector<TracedCall>;

// Why the built program's calls cannot be read from a trace here (strace missing, ptrace not
// permitted, its memory closed to this user), or nothing.
std::optional<std::string> TracingUnavailable();

// The launch run under strace, which writes one trace per thread into `folder`: the calls
// that name a file, the writes and the syncs.
ProgramLaunch Traced(ProgramLaunch launch, const std::filesystem::path& folder);

std::vector<ThreadTrace> ReadTraces(const std::filesystem::path& folder);

}  // namespace torvane::faults
