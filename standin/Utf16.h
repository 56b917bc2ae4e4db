#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace torvane::standin {

// TDS carries every text as UTF-16LE; the stand-in works in UTF-8 and converts at the wire.
// Malformed input (odd length, lone surrogates) becomes U+FFFD rather than an error, since a
// name is only ever compared or logged.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace torvane::standin
