#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/HiveText.h"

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
