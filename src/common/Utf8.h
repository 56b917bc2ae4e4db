#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// One UTF-8 sequence read at text[offset]. A malformed one (bad lead byte, missing
// continuation, overlong form, surrogate, beyond U+10FFFF) has no code point; its length is
// then the bytes read before it proved malformed, at least one, so that a caller can replace
// or keep them and go on.
struct Utf8Sequence {
  std::optional<char32_t> code;
  std::size_t length;
};

Utf8Sequence DecodeUtf8(std::string_view text, std::size_t offset);

// Appends the code point's UTF-8 form.
void AppendUtf8(char32_t code, std::string& out);

// True when the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The bytes as UTF-8 text: unchanged when they are UTF-8 already, otherwise read as
// Windows-1252, the ANSI code page of the Western European systems this program serves (its
// five unassigned bytes become U+FFFD).
std::string TextFromAnsi(std::string_view bytes);

}  // namespace torvane
