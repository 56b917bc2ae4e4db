#pragma once

#include <string>
#include <string_view>

namespace torvane {

// Upper-cases UTF-8 text by the user's locale (the C library's LC_CTYPE, which the program
// takes from the environment at start).
std::string ToUpperLocale(const std::string& text);

// Lower-cases the ASCII letters and nothing else. The names compared with it (ODBC keywords,
// provider and driver names, section names) are ASCII, and must compare the same in every
// locale: a Turkish one would lower-case "I" to a dotless "\u0131".
std::string AsciiLower(std::string_view text);

// Space, tab, carriage return and line feed: the blanks that connection strings and the
// credentials file ignore around their names and values.
bool IsBlank(char c);

// The text without the blanks at its ends.
std::string_view TrimBlanks(std::string_view text);

// The text with each carriage return and line feed made a lone line feed. Only the program's
// own compositions break lines with both, so that where a report is written out line by line
// no text of a server's or an operator's can pass for a line of the program's own.
std::string LineFeedsOnly(std::string text);

// Equal but for the letter case of A to Z, in every locale.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace torvane
