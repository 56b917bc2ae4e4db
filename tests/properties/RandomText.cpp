/*
 * Mixes quoting-sensitive pieces with printable ASCII into random texts, and escapes texts for
 * failure messages. Each choice draws from one generator, so adding or reordering a draw changes
 * the texts that follow for a given seed.
 */
#include "RandomText.h"

#include <array>
#include <cstdio>

namespace torvane::properties {

namespace {

const std::array<const char*, 34> kPieces = {
    "]", "]]", "[", "'",    "''", "N'",     "\"",   ";",    "{",   "}",      "};", "}}",
    "=", "==", " ", "\t",   "\n", "--",     "/*",   "*/",   "\\",  ",",      ":",  "@",
    "é", "ñ",  "Ñ", "中文", "😀",  "\u00a0", "tcp:", "PWD=", "UID", "Server",
};

}  // namespace

// The bound must be at least 1, since 0 would wrap bound - 1 to the largest size_t.
std::size_t RandomText::Below(std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

std::string RandomText::Next() {
  // A target in bytes, usually 0 to 23; a multi-byte last piece may overshoot it.
  const std::size_t length = Below(50) == 0 ? 500 + Below(4000) : Below(24);
  std::string text;
  while (text.size() < length) {
    if (Below(2) == 0) {
      text += kPieces[Below(kPieces.size())];
    } else {
      text += static_cast<char>(' ' + Below(95));
    }
  }
  if (Below(6) == 0) text.insert(0, std::string(1 + Below(3), ' '));
  if (Below(6) == 0) text.append(std::string(1 + Below(3), Below(2) == 0 ? ' ' : '\t'));
  return text;
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // Where char is signed, 0xc3 would otherwise widen to ffffffc3 and be cut to \xff.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace torvane::properties
