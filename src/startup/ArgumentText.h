#pragma once

#include <string>

namespace torvane::startup {

// The word that asks for a run without the operator, as a scheduler passes it.
inline constexpr const char* kEjecucionAutomatica = "EJECUCIONAUTOMATICA";

// Everything after the program's own name as one text: the arguments joined by one blank,
// nothing trimmed.
std::string ArgumentText(int argc, const char* const* argv);

// The argument text of a whole Windows command line: what follows the program's name, taken
// off as the system's own parser does (a name in quotes ends at the closing quote, any other
// at the first blank or tab), and the blanks after it. The rest stays as it was, quotes and
// trailing blanks included.
std::string CommandTail(const std::string& commandLine);

// True when the argument text, upper-cased by the user's locale, is exactly the word.
bool IsEjecucionAutomatica(const std::string& argumentText);

}  // namespace torvane::startup
