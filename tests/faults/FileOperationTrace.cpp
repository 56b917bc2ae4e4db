#include "FileOperationTrace.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace torvane::faults {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTracedCalls =
    "trace=%file,write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2";

std::optional<std::string> Strace() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / "strace";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

// A quoted argument from its opening quote on, with strace's escapes undone; `at` ends past
// its closing quote.
std::string Unquote(const std::string& text, std::size_t& at) {
  std::string value;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\' || at + 1 >= text.size()) {
      value += text[at];
      continue;
    }
    const char escaped = text[++at];
    switch (escaped) {
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'r':
        value += '\r';
        break;
      case 'x':
        value += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
        at += 2;
        break;
      default:
        if (escaped >= '0' && escaped <= '7') {
          std::size_t digits = 1;
          while (digits < 3 && text[at + digits] >= '0' && text[at + digits] <= '7') ++digits;
          value += static_cast<char>(std::stoi(text.substr(at, digits), nullptr, 8));
          at += digits - 1;
        } else {
          value += escaped;
        }
    }
  }
  ++at;
  return value;
}

// A line such as `fsync(5</tmp/x/.hive.Ab12Cd>) = 0` or `rename("/a", "/b") = 0`; signals,
// exits and anything else strace notes are not calls.
std::optional<TracedCall> ParseCall(const std::string& line) {
  const std::size_t open = line.find('(');
  const std::size_t end = line.rfind(") = ");
  if (open == std::string::npos || open == 0 || end == std::string::npos || end < open) {
    return std::nullopt;
  }
  TracedCall call;
  call.name = line.substr(0, open);
  for (const char c : call.name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
  }
  call.result = line.substr(end + 4);
  // The *at calls name a file by a folder's descriptor and a name relative to it: such a name
  // is joined to the folder's path.
  const bool relativeToFolders = call.name.ends_with("at") || call.name.ends_with("at2");
  std::optional<fs::path> folder;
  for (std::size_t at = open + 1; at < end; ++at) {
    const bool argumentStart = line[at - 1] == '(' || line[at - 1] == ' ';
    if (argumentStart && std::isdigit(static_cast<unsigned char>(line[at]))) {
      std::size_t digits = at;
      while (digits < end && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
      if (line[digits] != '<') continue;
      const std::size_t close = line.find('>', digits);
      const fs::path descriptor = line.substr(digits + 1, close - digits - 1);
      if (at == open + 1) call.descriptor = descriptor;
      folder = descriptor;
      at = close;
    } else if (line[at] == '"') {
      std::string text = Unquote(line, at);
      --at;
      if (relativeToFolders && folder && !text.empty() && text.front() != '/') {
        text = (*folder / text).string();
      }
      call.strings.push_back(std::move(text));
      folder.reset();
    } else if (line[at] == ',' && line[at - 1] != '>') {
      // A folder's descriptor names the folder of the argument right after it only.
      folder.reset();
    }
  }
  return call;
}

}  // namespace

std::optional<std::string> TracingUnavailable() {
  const auto strace = Strace();
  if (!strace) return "strace is not installed";
  // The program itself, not some other, for it makes itself non-dumpable at start: the tracer
  // still follows it, but reading its memory (the paths, the data) then takes CAP_SYS_PTRACE,
  // and without it strace prints addresses where the strings were. The trace goes to standard
  // error, the program's text to standard output.
  ProgramLaunch probe;
  probe.program = *strace;
  probe.arguments = {"-qq", "-e", "trace=write", BuiltProgram(), "--version"};
  const ProgramOutcome outcome = RunProgram(probe);
  if (outcome.exitStatus != 0) {
    return "strace cannot trace a program here (ptrace not permitted?): " + outcome.err;
  }
  if (outcome.err.find("write(1, \"") != std::string::npos) return std::nullopt;
  if (outcome.err.find("write(1, 0x") != std::string::npos) {
    return "strace cannot read the program's memory: the program makes itself non-dumpable "
           "(PR_SET_DUMPABLE 0), which only a tracer with CAP_SYS_PTRACE (root) may read";
  }
  return "strace showed no write of the program's --version text: " + outcome.err;
}

ProgramLaunch Traced(ProgramLaunch launch, const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<std::string> arguments{"-ff",
                                     "-qq",
                                     "-y",
                                     "-s",
                                     "64",
                                     "-e",
                                     kTracedCalls,
                                     "-o",
                                     (folder / "thread").string(),
                                     launch.program.empty() ? BuiltProgram() : launch.program};
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  launch.arguments = std::move(arguments);
  launch.program = Strace().value_or("strace");
  // The leak checker stops the program's threads with ptrace, which a traced program refuses.
  launch.environment.emplace("ASAN_OPTIONS", "detect_leaks=0");
  return launch;
}

std::vector<ThreadTrace> ReadTraces(const fs::path& folder) {
  std::vector<ThreadTrace> traces;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    ThreadTrace trace;
    for (std::string line; std::getline(in, line);) {
      if (auto call = ParseCall(line)) trace.push_back(std::move(*call));
    }
    traces.push_back(std::move(trace));
  }
  return traces;
}

}  // namespace torvane::faults
