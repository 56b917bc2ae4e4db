#pragma once

#include <string>

#include "common/Failure.h"

namespace torvane::backup {

inline constexpr const char* kBackupSucceeded = "Copia de base de datos exitosa";

// "Se obtuvo el siguiente error: ", CR LF, description, " (", number, ")", CR LF, source.
std::string ErrorReportText(const Failure& failure);

}  // namespace torvane::backup
