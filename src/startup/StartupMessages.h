#pragma once

namespace torvane::startup {

// Appended to the installation heading for an installation other than 0, followed by its
// number and ")".
inline constexpr const char* kInstallationMark = " (Instalaci\u00f3n #";

}  // namespace torvane::startup
