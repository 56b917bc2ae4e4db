#pragma once

#include <string>

namespace torvane {

// Upper-cases UTF-8 text by the user's locale (the C library's LC_CTYPE, which the program
// takes from the environment at start).
std::string ToUpperLocale(const std::string& text);

// The messages come with Windows line breaks; on this platform a lone line feed is the break
// that terminals, logs and Qt's labels all show as one.
std::string UnixLineBreaks(const std::string& text);

}  // namespace torvane
