#include "common/Text.h"

#include <cwctype>

#include "common/Utf8.h"

namespace torvane {

namespace {

char32_t Upper(char32_t code) {
  if (code < 0x80) return (code >= 'a' && code <= 'z') ? code - 0x20 : code;
  if (sizeof(wchar_t) == 2 && code > 0xFFFF) return code;
  return static_cast<char32_t>(std::towupper(static_cast<std::wint_t>(code)));
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

}  // namespace

std::string ToUpperLocale(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence sequence = DecodeUtf8(text, i);
    if (sequence.code) {
      AppendUtf8(Upper(*sequence.code), out);
    } else {
      // Bytes that are no UTF-8 pass through unchanged, so that no input is lost.
      out.append(text, i, sequence.length);
    }
    i += sequence.length;
  }
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace torvane
