#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings/HiveText.h"

// A hive's shape (keys many levels deep, keys with many values) shows its cost only in
// inputs far larger than libFuzzer's default of 4 KB, and a parse that takes long is a fault
// as much as a crash: both are this fuzzer's defaults, which flags on the command line
// override.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char maxLen[] = "-max_len=262144";
  static char timeout[] = "-timeout=10";
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.insert(arguments.begin() + 1, {maxLen, timeout});
  arguments.push_back(nullptr);
  *argc += 2;
  *argv = arguments.data();
  return 0;
}

// Whatever the bytes, parsing returns; and whatever it accepts, formatting writes back as a
// text that parses to the same document and formats to the same text again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string root = "HKEY_LOCAL_MACHINE";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto document = torvane::settings::ParseHive(bytes, root);
  if (!document) return 0;
  const std::string text = torvane::settings::FormatHive(*document);
  const auto again = torvane::settings::ParseHive(text, root);
  if (!again || !(*again == *document)) std::abort();
  if (torvane::settings::FormatHive(*again) != text) std::abort();
  return 0;
}
