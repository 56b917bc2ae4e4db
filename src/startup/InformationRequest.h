#pragma once

#include <optional>
#include <string>

namespace torvane::startup {

// "--help" or "--version" as the whole argument text: the text to print on standard output
// before ending with success, without opening a window or touching a setting. Any other
// argument text keeps its meaning (the unattended word, or an interactive start), so nothing
// else on the command line is an option.
std::optional<std::string> InformationRequest(const std::string& argumentText,
                                              const std::string& applicationName);

}  // namespace torvane::startup
