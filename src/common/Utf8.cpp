/*
 * Decodes and encodes UTF-8 one code point at a time. The validity check walks a text with the
 * decoder, and the ANSI conversion uses that check to decide whether to re-encode each byte.
 */
#include "common/Utf8.h"

namespace torvane {

namespace {

// Indexed by the byte minus 0x80, for bytes 0x80 to 0x9F only.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

}  // namespace

// The offset must lie inside the text, since the lead byte is read without a check.
Utf8Sequence DecodeUtf8(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(offset);
  if (lead < 0x80) return {lead, 1};
  std::size_t extra = 0;
  char32_t code = 0;
  // The smallest code point that needs this many bytes. C1 81 decodes to 0x41, below 0x80, and is
  // refused as overlong.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1Fu;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0Fu;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return {std::nullopt, 1};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < extra; ++k, ++length) {
    const std::size_t at = offset + length;
    // The byte that fails is not counted in the length, so the caller reads it again as a lead: in
    // E2 41 the first step takes one byte and the next yields "A".
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return {std::nullopt, length};
    code = (code << 6) | (byte(at) & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < minimum || code > 0x10FFFF || surrogate) return {std::nullopt, length};
  return {code, length};
}

// The code point is not checked here: a surrogate or a value above 0x10FFFF would give malformed
// output.
void AppendUtf8(char32_t code, std::string& out) {
  const auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence sequence = DecodeUtf8(text, i);
    if (!sequence.code) return false;
    i += sequence.length;
  }
  return true;
}

std::string TextFromAnsi(std::string_view bytes) {
  // Decided for the text as a whole: a single malformed byte makes every byte count as
  // Windows-1252, including those that formed valid sequences.
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Outside the table's range the byte is its own code point: 0xE9 becomes U+00E9, written C3
    // A9.
    AppendUtf8(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char32_t{byte}, out);
  }
  return out;
}

}  // namespace torvane
