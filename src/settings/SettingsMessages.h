#pragma once

namespace torvane::settings {

// The text of a per-user value that could not be saved, followed by its section, "\" and key.
inline constexpr const char* kSaveFailed = "No se pudo guardar la configuraci\u00f3n ";

}  // namespace torvane::settings
