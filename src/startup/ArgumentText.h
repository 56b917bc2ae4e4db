#pragma once

#include <string>

namespace torvane::startup {

// The word that asks for a run without the operator, as a scheduler passes it.
inline constexpr const char* kEjecucionAutomatica = "EJECUCIONAUTOMATICA";

// Everything after the program's own name as one text: the arguments joined by one blank,
// nothing trimmed.
std::string ArgumentText(int argc, const char* const* argv);

// True when the argument text, upper-cased by the user's locale, is exactly the word.
bool IsEjecucionAutomatica(const std::string& argumentText);

}  // namespace torvane::startup
