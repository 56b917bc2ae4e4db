#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::settings {

// Key and value names compare as the registry compares them: without regard to letter case.
// Two names are the same when their folded forms are equal.
std::string FoldName(std::string_view name);

// Splits a key path at its backslashes. An empty path names the key itself; a path with an
// empty component (leading or doubled backslash) or a control character is refused. One
// trailing backslash is tolerated, as the registry tolerates it.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path);

// A value name that the hive file can hold: no control characters, which a REGEDIT4 line
// cannot carry.
bool IsStorableValueName(std::string_view name);

}  // namespace torvane::settings
