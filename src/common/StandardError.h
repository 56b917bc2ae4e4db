#pragma once

#include <string>

#include "common/HostTypes.h"

namespace torvane {

// True when standard error is the systemd journal's stream: JOURNAL_STREAM names the device
// and inode of our standard error. The journal then reads a "<N>" at the start of each line as
// that line's syslog priority.
bool StandardErrorIsJournal();

// The texts come with Windows line breaks; on this platform a lone line feed is the break that
// terminals, logs and Qt's labels all show as one.
std::string UnixLineBreaks(const std::string& text);

// The text as a terminal or a log may show it: its line breaks (carriage return and line feed,
// the only ones the program's own texts compose) made line feeds, and every other control
// character written out, so that a server's text can neither start a line that looks like the
// program's own nor send escape sequences or bells: "\x1B" for a byte below 0x20 or 0x7F,
// "\u009B" for a C1 character. Characters that change how the text around them shows
// without showing themselves are written out the same way ("\u202E" for a right-to-left
// override, "\u2028" for a line separator, "\U000E0041" beyond U+FFFF), so that a server's
// text cannot make a line read otherwise than it is. Bytes that are not UTF-8 pass unchanged.
std::string EscapedForTerminal(const std::string& text);

// "<title>: <text>" and a final line feed, the text escaped as above. For the journal every
// line starts with the priority of the icon: err, warning or info.
std::string StandardErrorText(const std::string& title, const std::string& text, MessageIcon icon,
                              bool journal);

// Writes that text to standard error, with the priorities when standard error is the journal.
void WriteToStandardError(const std::string& title, const std::string& text, MessageIcon icon);

}  // namespace torvane
