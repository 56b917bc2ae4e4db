#include "common/StandardError.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "common/Utf8.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace torvane {

namespace {

// C1 controls, and the characters that change how text around them shows without showing
// themselves: Unicode's format characters (category Cf: bidirectional overrides and isolates
// that can make a line read backwards, zero-width spaces and joiners, the byte order mark,
// invisible operators, tags) and the line and paragraph separators, which some terminals and
// log viewers take for line breaks.
bool IsHiddenFormatting(char32_t code) {
  constexpr struct {
    char32_t first;
    char32_t last;
  } kRanges[] = {
      {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
      {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
      {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},
      {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const auto& range : kRanges) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

// The syslog priorities that journald reads from a "<N>" line prefix.
char Priority(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return '3';
    case MessageIcon::Warning:
      return '4';
    case MessageIcon::Information:
      return '6';
  }
  return '6';
}

}  // namespace

bool StandardErrorIsJournal() {
#ifdef _WIN32
  return false;
#else
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  // "<device>:<inode>", both decimal. A child that inherited the variable but not the stream
  // (its standard error redirected to a file or a terminal) sees another inode.
  char* end = nullptr;
  const unsigned long long device = std::strtoull(stream, &end, 10);
  // strtoull leaves end at the start when it read no digits, so an empty number is refused on
  // either side of the colon.
  if (end == stream || *end != ':') return false;
  const char* inodeText = end + 1;
  const unsigned long long inode = std::strtoull(inodeText, &end, 10);
  if (end == inodeText || *end != '\0') return false;
  struct stat info {};
  if (::fstat(STDERR_FILENO, &info) != 0) return false;
  return static_cast<unsigned long long>(info.st_dev) == device &&
         static_cast<unsigned long long>(info.st_ino) == inode;
#endif
}

std::string UnixLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops only a carriage return that a line feed follows; a lone one stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string EscapedForTerminal(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto hex = [&](char32_t code, int digits, std::string& out) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      out += kDigits[(code >> shift) & 0xF];
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      i += 2;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      hex(byte, 2, out);
      ++i;
    } else if (byte < 0x80) {
      out += text[i++];
    } else {
      const Utf8Sequence sequence = DecodeUtf8(text, i);
      if (sequence.code && IsHiddenFormatting(*sequence.code)) {
        out += *sequence.code > 0xFFFF ? "\\U" : "\\u";
        hex(*sequence.code, *sequence.code > 0xFFFF ? 8 : 4, out);
      } else {
        out.append(text, i, sequence.length);
      }
      i += sequence.length;
    }
  }
  return out;
}

std::string StandardErrorText(const std::string& title, const std::string& text, MessageIcon icon,
                              bool journal) {
  // After escaping, the only line feeds left come from carriage return and line feed pairs, so the
  // loop below can split on them.
  const std::string whole = EscapedForTerminal(title + ": " + text);
  if (!journal) return whole + "\n";
  const std::string prefix = std::string("<") + Priority(icon) + ">";
  std::string out;
  std::string_view rest = whole;
  // Title "T" and text "a\r\nb" with the error icon give "<3>T: a\n<3>b\n". The last piece has no
  // line feed after it: end is then npos, substr takes all that remains, and the loop stops.
  for (;;) {
    const std::size_t end = rest.find('\n');
    out += prefix;
    out += rest.substr(0, end);
    out += '\n';
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

void WriteToStandardError(const std::string& title, const std::string& text, MessageIcon icon) {
  std::cerr << StandardErrorText(title, text, icon, StandardErrorIsJournal()) << std::flush;
}

}  // namespace torvane
