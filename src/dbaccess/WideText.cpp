/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, with a faster path for leading
 * ASCII.
 */
#include "dbaccess/WideText.h"

#include "common/Utf8.h"

namespace torvane::dbaccess {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::u16string ToUtf16(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Sequence sequence = DecodeUtf8(utf8, i);
    i += sequence.length;
    const char32_t code = sequence.code.value_or(kReplacement);
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0x200, give 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  // A server's names are mostly ASCII, one byte a unit: copied as they are until the first
  // unit that is not.
  std::string out(utf16.size(), '\0');
  std::size_t i = 0;
  for (; i < utf16.size() && utf16[i] < 0x80; ++i) out[i] = static_cast<char>(utf16[i]);
  if (i == utf16.size()) return out;
  // Drops the zero filler after the ASCII prefix, since AppendUtf8 adds at the end of the string.
  out.resize(i);
  for (; i < utf16.size(); ++i) {
    char32_t code = utf16[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      // A surrogate without its partner, such as a high one ending the text, encodes no character.
      code = kReplacement;
    }
    AppendUtf8(code, out);
  }
  return out;
}

}  // namespace torvane::dbaccess
