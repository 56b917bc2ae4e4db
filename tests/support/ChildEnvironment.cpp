/*
 * Prepares the environment strings and pointer arrays for starting a child program.
 */
#include "support/ChildEnvironment.h"

extern char** environ;

namespace torvane::support {

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra,
                                          const std::function<bool(const std::string&)>& kept) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Without an '=' the whole entry counts as the name.
    const std::string name = text.substr(0, text.find('='));
    // Skipping names that extra sets keeps a variable from appearing twice, with two values.
    if (kept(name) && extra.count(name) == 0) entries.push_back(text);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> ExecPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace torvane::support
