/*
 * Changes letter case, trims and compares UTF-8 text. Upper-casing decodes whole code points and
 * follows the locale; the other helpers look only for ASCII bytes, which never occur inside a
 * multi-byte sequence, so other characters stay intact.
 */
#include "common/Text.h"

#include <cwctype>

#include "common/Utf8.h"

namespace torvane {

namespace {

char32_t Upper(char32_t code) {
  // ASCII bypasses the locale: "i" becomes "I" even in a Turkish one.
  if (code < 0x80) return (code >= 'a' && code <= 'z') ? code - 0x20 : code;
  // A 16-bit wchar_t cannot hold codes above U+FFFF, so they are returned unchanged instead of
  // being cut short.
  if (sizeof(wchar_t) == 2 && code > 0xFFFF) return code;
  return static_cast<char32_t>(std::towupper(static_cast<std::wint_t>(code)));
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
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result points into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

std::string LineFeedsOnly(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

}  // namespace torvane
