#include "common/Text.h"

#include <cwctype>

namespace torvane {

namespace {

// Decodes one UTF-8 sequence at text[i]; a malformed byte stands for itself so that no
// input is lost on the way through.
char32_t Decode(const std::string& text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length <= 1 || i + length > text.size()) {
    ++i;
    return length == 1 ? lead : 0xDC00u + lead;
  }
  char32_t code = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xDC00u + lead;
    }
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  i += length;
  return code;
}

void Encode(char32_t code, std::string& out) {
  if (code >= 0xDC80u && code <= 0xDCFFu) {
    out += static_cast<char>(code - 0xDC00u);
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

char32_t Upper(char32_t code) {
  if (code < 0x80) return (code >= 'a' && code <= 'z') ? code - 0x20 : code;
  if (code >= 0xDC80u && code <= 0xDCFFu) return code;
  if (sizeof(wchar_t) == 2 && code > 0xFFFF) return code;
  return static_cast<char32_t>(std::towupper(static_cast<std::wint_t>(code)));
}

}  // namespace

std::string ToUpperLocale(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) Encode(Upper(Decode(text, i)), out);
  return out;
}

}  // namespace torvane
