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

bool IsEjecucionAutomatica(const std::string& argumentText) {
  return ToUpperLocale(argumentText) == kEjecucionAutomatica;
}

}  // namespace torvane::startup
