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

// "<title>: <text>" and a final line feed, the text's line breaks made line feeds. For the
// journal every line starts with the priority of the icon: err, warning or info.
std::string StandardErrorText(const std::string& title, const std::string& text, MessageIcon icon,
                              bool journal);

// Writes that text to standard error, with the priorities when standard error is the journal.
void WriteToStandardError(const std::string& title, const std::string& text, MessageIcon icon);

}  // namespace torvane
