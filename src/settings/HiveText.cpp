#include "settings/HiveText.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/Utf8.h"
#include "settings/RegistryApi.h"
#include "settings/RegistryNames.h"

namespace torvane::settings {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// regedit breaks long hex lines near 80 columns; so do we, so that the file stays readable.
constexpr std::size_t kHexLineLimit = 76;

// regedit's files space their lines with spaces and tabs only: a line's own break has been
// taken off by then, and any other control character is damage, not a blank.
bool IsSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipSpacesAndTabs(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view DropTrailingSpacesAndTabs(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
  return DropTrailingSpacesAndTabs(SkipSpacesAndTabs(text));
}

// Only `text` is folded, so `prefix` must be given in folded form already, as the capitals of
// "DWORD:" are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && FoldName(text.substr(0, prefix.size())) == prefix;
}

// The lines are views into `text`, without their LF or CR LF. Text that ends in a line break gives
// one more, empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refuses empty text, so a missing number is never read as 0. Callers pass at most 8 for
// maxDigits, which is what fits in 32 bits without losing the upper digits.
std::optional<std::uint32_t> ParseHexNumber(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    number = (number << 4) | static_cast<std::uint32_t>(digit);
  }
  return number;
}

// A quoted name or string as regedit writes it: backslash and double quote escaped with a
// backslash, nothing else. On success `text` is left just past the closing quote. Text that
// is not UTF-8 was written by another program in the ANSI code page, as regedit writes
// REGEDIT4 files, and is read as such.
std::optional<std::string> ParseQuoted(std::string_view& text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return TextFromAnsi(out);
    }
    if (c == '\\') {
      // A backslash before any other character, or at the end of the line, makes the whole text
      // unreadable instead of being kept as it is.
      if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) return std::nullopt;
      out += text[++i];
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  if (TrimSpacesAndTabs(text).empty()) return bytes;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view token = TrimSpacesAndTabs(text.substr(0, comma));
    if (comma == std::string_view::npos) {
      if (token.empty() && !bytes.empty()) return bytes;
      const auto byte = ParseHexNumber(token, 2);
      if (!byte) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(*byte));
      return bytes;
    }
    const auto byte = ParseHexNumber(token, 2);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*byte));
    text.remove_prefix(comma + 1);
  }
}

class Parser {
 public:
  Parser(std::string_view bytes, const std::string& rootName)
      : lines_(SplitLines(bytes)), document_(rootName) {}

  std::optional<HiveDocument> Run() {
    bool seenHeader = false;
    for (next_ = 0; next_ < lines_.size();) {
      const std::string_view line = SkipSpacesAndTabs(lines_[next_++]);
      if (DropTrailingSpacesAndTabs(line).empty() || line.front() == ';') continue;
      if (!seenHeader) {
        if (DropTrailingSpacesAndTabs(line) != kHeader) return std::nullopt;
        seenHeader = true;
      } else if (line.front() == '[') {
        if (!Section(DropTrailingSpacesAndTabs(line))) return std::nullopt;
      } else if (line.front() == '"' || line.front() == '@') {
        if (!Value(line)) return std::nullopt;
      } else {
        return std::nullopt;
      }
    }
    if (!seenHeader) return std::nullopt;
    return std::move(document_);
  }

 private:
  bool Section(std::string_view line) {
    if (line.size() < 2 || line.back() != ']') return false;
    const std::string decoded = TextFromAnsi(line.substr(1, line.size() - 2));
    const std::string_view inner = decoded;
    const std::size_t slash = inner.find('\\');
    // The root's name is compared without regard to case. A section of another root fails the
    // parse instead of being skipped, as the document could not hold it.
    if (FoldName(inner.substr(0, slash)) != FoldName(document_.rootName())) return false;
    auto path = SplitKeyPath(slash == std::string_view::npos ? std::string_view()
                                                             : inner.substr(slash + 1));
    if (!path) return false;
    // Key 0 is the root, and each part leads one level down from there. With no parts the root
    // itself becomes the current key.
    current_ = 0;
    for (const std::string& part : *path) current_ = document_.OpenSubkey(current_, part);
    inSection_ = true;
    return true;
  }

  bool Value(std::string_view line) {
    if (!inSection_) return false;
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else {
      auto quoted = ParseQuoted(line);
      if (!quoted || !IsStorableValueName(*quoted)) return false;
      name = std::move(*quoted);
    }
    line = SkipSpacesAndTabs(line);
    if (line.empty() || line.front() != '=') return false;
    line = SkipSpacesAndTabs(line.substr(1));

    if (!line.empty() && line.front() == '"') {
      auto text = ParseQuoted(line);
      if (!text || !TrimSpacesAndTabs(line).empty()) return false;
      std::vector<std::uint8_t> data(text->begin(), text->end());
      data.push_back(0);
      document_.SetValue(current_, name, kRegSz, std::move(data));
      return true;
    }
    if (StartsWithNoCase(line, "DWORD:")) {
      const auto number = ParseHexNumber(TrimSpacesAndTabs(line.substr(6)), 8);
      if (!number) return false;
      std::vector<std::uint8_t> data(4);
      for (std::size_t i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(*number >> (8 * i));
      document_.SetValue(current_, name, kRegDword, std::move(data));
      return true;
    }
    if (!StartsWithNoCase(line, "HEX")) return false;
    line.remove_prefix(3);
    std::uint32_t type = kRegBinary;
    if (!line.empty() && line.front() == '(') {
      const std::size_t close = line.find(')');
      if (close == std::string_view::npos) return false;
      const auto number = ParseHexNumber(line.substr(1, close - 1), 8);
      if (!number) return false;
      type = *number;
      line.remove_prefix(close + 1);
    }
    if (line.empty() || line.front() != ':') return false;
    line.remove_prefix(1);
    auto bytes = ParseHexBytes(Continued(line));
    if (!bytes) return false;
    document_.SetValue(current_, name, type, std::move(*bytes));
    return true;
  }

  // Joins the lines that a trailing backslash carries on.
  std::string Continued(std::string_view first) {
    std::string joined;
    std::string_view part = DropTrailingSpacesAndTabs(first);
    while (!part.empty() && part.back() == '\\') {
      part.remove_suffix(1);
      joined += part;
      if (next_ >= lines_.size()) return joined;
      part = TrimSpacesAndTabs(lines_[next_++]);
    }
    joined += part;
    return joined;
  }

  // Views into the text given to the constructor, which must therefore outlive the parser.
  std::vector<std::string_view> lines_;
  // The first line not yet taken, shared by Run and Continued.
  std::size_t next_ = 0;
  HiveDocument document_;
  HiveDocument::KeyId current_ = 0;
  // Set by the first section line. Until then `current_` is the root merely by default, and value
  // lines are refused.
  bool inSection_ = false;
};

// REG_SZ data that a quoted string can carry: UTF-8 text without line breaks or other
// control characters (tabs aside), followed by exactly one NUL.
bool IsQuotableText(const HiveValue& value) {
  const auto& data = value.data;
  if (value.type != kRegSz || data.empty() || data.back() != 0) return false;
  const std::size_t size = data.size() - 1;
  for (std::size_t i = 0; i < size; ++i) {
    // The quoted form has no escape for a line break, so one inside the text would cut the value
    // in two when read back. An inner NUL is caught here too.
    if ((data[i] < 0x20 && data[i] != '\t') || data[i] == 0x7F) return false;
  }
  // Other bytes must go out as hex: in quotes, ParseQuoted would take them for ANSI text and
  // return different bytes.
  return IsUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), size));
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes exactly `digits` digits, highest first, padded with zeros: 10 in 2 digits is "0a". Higher
// digits that do not fit are dropped.
void AppendHex(std::string& out, std::uint32_t number, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += kHexDigits[(number >> shift) & 0xF];
}

void AppendValue(std::string& out, const HiveValue& value) {
  const std::size_t lineStart = out.size();
  if (value.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, value.name);
  }
  out += '=';
  // The order of the cases matters only for readability; whatever fits neither short form, such as
  // a DWORD whose data is not 4 bytes long, goes out as hex with its type and bytes intact.
  if (IsQuotableText(value)) {
    AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                       value.data.size() - 1));
  } else if (value.type == kRegDword && value.data.size() == 4) {
    const std::uint32_t number = static_cast<std::uint32_t>(value.data[0]) |
                                 static_cast<std::uint32_t>(value.data[1]) << 8 |
                                 static_cast<std::uint32_t>(value.data[2]) << 16 |
                                 static_cast<std::uint32_t>(value.data[3]) << 24;
    out += "dword:";
    AppendHex(out, number, 8);
  } else {
    if (value.type == kRegBinary) {
      out += "hex:";
    } else {
      out += "hex(";
      // Finds the fewest digits that hold the type: 7 takes one, 0x10 takes two. Stopping at 8
      // also keeps the shift below the 32 bits of the type.
      int digits = 1;
      while (digits < 8 && (value.type >> (4 * digits)) != 0) ++digits;
      AppendHex(out, value.type, digits);
      out += "):";
    }
    // Counts from the start of the line, so the name takes its share of the width. After "@=hex:"
    // (6 columns) each byte with its comma adds 3, and the 24th reaches 78 and breaks the line.
    std::size_t column = out.size() - lineStart;
    for (std::size_t i = 0; i < value.data.size(); ++i) {
      AppendHex(out, value.data[i], 2);
      column += 2;
      // The last byte gets neither a comma nor a line break after it.
      if (i + 1 == value.data.size()) break;
      out += ',';
      ++column;
      if (column > kHexLineLimit) {
        out += "\\\n  ";
        // The two blanks of the indentation just written.
        column = 2;
      }
    }
  }
  out += '\n';
}

}  // namespace

std::optional<HiveDocument> ParseHive(std::string_view bytes, const std::string& rootName) {
  if (bytes.size() > kHiveSizeLimit) return std::nullopt;
  // Tested before the byte order mark is dropped: a file that holds only the mark has no header
  // and is refused, not taken for an empty hive.
  if (bytes.empty()) return HiveDocument(rootName);
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  return Parser(bytes, rootName).Run();
}

// A key is written when it holds values or has no subkeys; the others are implied by the
// sections of their subkeys, which name them, so that a deep key takes one line, not one per
// level.
std::string FormatHive(const HiveDocument& document) {
  std::string out(kHeader);
  out += "\n\n";
  document.ForEachKey([&](const std::vector<std::string_view>& path,
                          const std::vector<HiveValue>& values, bool hasSubkeys) {
    // A root without values is left out even when it has no subkeys, since a new document starts
    // with its root. An empty document is thus the header alone.
    if (values.empty() && (hasSubkeys || path.empty())) return;
    out += '[';
    out += document.rootName();
    for (const std::string_view part : path) {
      out += '\\';
      out += part;
    }
    out += "]\n";
    for (const HiveValue& value : values) AppendValue(out, value);
    out += '\n';
  });
  return out;
}

}  // namespace torvane::settings
