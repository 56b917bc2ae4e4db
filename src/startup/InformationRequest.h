#pragma once

#include <optional>
#include <string>

namespace torvane::startup {

// Where the text of --help goes: its layout differs between them.
enum class InformationSurface { Terminal, MessageBox };

// "--help" or "--version" as the whole argument text: the text to show before ending with
// success, without opening a window or touching a setting. Any other argument text keeps its
// meaning (the unattended word, or an interactive start), so nothing else on the command line
// is an option.
std::optional<std::string> InformationRequest(const std::string& argumentText,
                                              const std::string& applicationName,
                                              InformationSurface surface);

}  // namespace torvane::startup
