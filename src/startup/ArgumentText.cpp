/*
 * Turns the command line into one argument text, either from split arguments or by cutting the
 * program's name off a raw line, and tests such a text for the unattended word.
 */
#include "startup/ArgumentText.h"

#include "common/Text.h"

namespace torvane::startup {

std::string ArgumentText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

std::string CommandTail(const std::string& commandLine) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  if (!commandLine.empty() && commandLine.front() == '"') {
    const std::size_t closing = commandLine.find('"', 1);
    // With no closing quote the whole line counts as the name, so the tail is empty.
    i = closing == std::string::npos ? commandLine.size() : closing + 1;
  } else {
    while (i < commandLine.size() && !blank(commandLine[i])) ++i;
  }
  while (i < commandLine.size() && blank(commandLine[i])) ++i;
  return commandLine.substr(i);
}

bool IsEjecucionAutomatica(const std::string& argumentText) {
  return ToUpperLocale(argumentText) == kEjecucionAutomatica;
}

}  // namespace torvane::startup
