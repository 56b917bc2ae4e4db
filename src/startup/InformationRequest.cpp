/*
 * Matches the whole argument text against two options and answers with a template whose fields in
 * braces are filled in. The comparison is exact: "--help" followed by a blank gives std::nullopt.
 */
#include "startup/InformationRequest.h"

#include <string_view>
#include <utility>

#include "startup/ArgumentText.h"
#include "startup/StartupMessages.h"

namespace torvane::startup {

namespace {

std::string Filled(std::string_view text, const std::string& applicationName) {
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"{programa}", applicationName},
      {"{palabra}", kEjecucionAutomatica},
      {"{version}", TORVANE_VERSION},
      {"{documentacion}", TORVANE_DOC_DIR},
  };
  std::string filled;
  // One pass from left to right: inserted values go straight to the result and are not searched
  // again, so a program name containing "{version}" stays literal.
  while (!text.empty()) {
    bool replaced = false;
    for (const auto& [field, value] : fields) {
      if (text.substr(0, field.size()) == field) {
        filled += value;
        text.remove_prefix(field.size());
        replaced = true;
        break;
      }
    }
    // Text that starts no known field, a lone brace included, is copied one char at a time.
    if (!replaced) {
      filled += text.front();
      text.remove_prefix(1);
    }
  }
  return filled;
}

}  // namespace

std::optional<std::string> InformationRequest(const std::string& argumentText,
                                              const std::string& applicationName,
                                              InformationSurface surface) {
  if (argumentText == "--version") return Filled(kVersionText, applicationName);
  if (argumentText != "--help") return std::nullopt;
  return Filled(surface == InformationSurface::Terminal ? kTerminalHelp : kBoxHelp,
                applicationName);
}

}  // namespace torvane::startup
