/*
 * Turns a title, a text and an icon into the bytes written to standard error. The text is escaped
 * first and only then split into lines, each of which gets a priority when the stream is the
 * journal. The journal test runs afresh on every write, and the formatting itself takes its result
 * as a parameter, so it depends on no environment.
 */
#include "common/StandardError.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace torvane {

namespace {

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
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Must come before the control character test, which would write both bytes out. A lone line
    // feed does fall through to that test and becomes "\x0A".
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      const auto code = static_cast<unsigned char>(text[i + 1]);
      out += "\\u00";
      out += kDigits[code >> 4];
      out += kDigits[code & 0xF];
      ++i;
    } else {
      out += text[i];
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
