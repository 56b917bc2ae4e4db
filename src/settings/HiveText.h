#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/HiveDocument.h"

namespace torvane::settings {

// The largest hive file that is read or written; a larger one is refused whole, so that
// whatever a file holds, reading it takes bounded time and memory.
inline constexpr std::size_t kHiveSizeLimit = std::size_t{4} << 20;

// The hive file's text: REGEDIT4, UTF-8 (text that is not UTF-8 is read as Windows-1252, as
// regedit reads it), one root per file. Parsing refuses (nullopt) any
// text it cannot read whole, so that a damaged file is never taken for a smaller one; a text
// of zero bytes is an empty hive. Formatting always gives text that parses back to the same
// document.
std::optional<HiveDocument> ParseHive(std::string_view bytes, const std::string& rootName);
std::string FormatHive(const HiveDocument& document);

}  // namespace torvane::settings
