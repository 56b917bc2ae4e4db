#pragma once

#include <string>
#include <string_view>

namespace torvane {

// Upper-cases UTF-8 text by the user's locale (the C library's LC_CTYPE, which the program
// takes from the environment at start).
std::string ToUpperLocale(const std::string& text);

// Lower-cases the letters A to Z only, whatever the locale: keywords of protocols and files
// are ASCII and keep their meaning in every language (in Turkish, "I" is not the capital of
// "i", so the C library's tolower leaves it as it is).
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace torvane
