// Reading a hive file, whatever its shape: the time to parse a hive of one key thousands of
// levels deep, of one key with tens of thousands of values, and of both at once, against a
// flat hive of the same size (many keys of a few values each, the shape real hives have).
// Parsing is linear in the file's size when each ratio stays near 1.

#include <chrono>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Summary.h"
#include "TableRows.h"
#include "common/Failure.h"
#include "settings/HiveText.h"

namespace {

using Clock = std::chrono::steady_clock;
using torvane::settings::kHiveSizeLimit;

const std::string kRoot = "HKEY_LOCAL_MACHINE";
// A deep hive holds a key for every two bytes, a flat one for every seventy: a few times the
// flat hive's time is still linear in the file's size.
constexpr double kGoal = 4.0;
// Just below the limit, so that every shape is read whole.
const std::size_t kSize = kHiveSizeLimit - 4096;

std::string Flat() {
  std::string text = "REGEDIT4\n\n";
  for (int key = 0; text.size() < kSize; ++key) {
    text +=
        "[HKEY_LOCAL_MACHINE\\Software\\Torvane2000_" + std::to_string(key) +
        "\\ConexionDatos]\n\"ADOServer\"=\"SERVIDOR\\\\SQL2019\"\n\"ADODataSource\"=dword:7\n\n";
  }
  return text;
}

std::string Deep(std::size_t valuesRoom) {
  std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE";
  while (text.size() + valuesRoom < kSize) text += "\\k";
  return text + "]\n";
}

std::string Values(std::string text) {
  for (int value = 0; text.size() < kSize; ++value) {
    text += "\"v" + std::to_string(value) + "\"=\"x\"\n";
  }
  return text;
}

double ParseMs(const std::string& text) {
  const auto started = Clock::now();
  const auto document = torvane::settings::ParseHive(text, kRoot);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  if (!document) throw torvane::Failure(1, "a benchmark hive does not parse", "bench");
  return ms;
}

torvane::bench::Summary Time(const std::string& text, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) times.push_back(ParseMs(text));
  return torvane::bench::Summary::Of(times);
}

}  // namespace

int torvane::bench::RunBenchmark(int argc, char** argv) {
  const int runs = RunsArgument(argc, argv, 5);
  const std::string flat = Flat();
  const Summary peer = Time(flat, runs);
  const struct {
    const char* figure;
    std::string text;
  } shapes[] = {
      {"Hive parse, one key many levels deep", Deep(0)},
      {"Hive parse, one key with many values", Values(Deep(kSize))},
      {"Hive parse, a deep key with many values", Values(Deep(kSize / 2))},
  };
  for (const auto& shape : shapes) {
    AddTableRow(
        {std::string(shape.figure) + " (" + std::to_string(shape.text.size() >> 10) + " KiB)", "ms",
         Time(shape.text, runs), "flat hive of the same size", peer, kGoal, false});
  }
  return 0;
}
