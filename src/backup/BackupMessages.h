#pragma once

#include <string>

#include "common/Failure.h"

namespace torvane::backup {

// Every text of the backup run.

inline constexpr const char* kBackupSucceeded = "Copia de base de datos exitosa";
inline constexpr const char* kErrorReportHeading = "Se obtuvo el siguiente error: ";

// How far the server has come with the backup, in the dialog's message label and the journal:
// "Copia en curso: 40 %".
std::string ProgressText(int percent);

// A verification setting other than yes or no; the value follows.
inline constexpr const char* kVerifyValueText =
    "TORVANE_VERIFY_BACKUP admite yes (comprobar la copia con CHECKSUM y RESTORE VERIFYONLY) "
    "o no, y no ";

// The line an unattended success leaves in a log: the success message and the file's path.
std::string UnattendedSuccessText(const std::string& target);

// "Se obtuvo el siguiente error: ", CR LF, description, " (", number, ")", CR LF, source.
std::string ErrorReportText(const Failure& failure);

}  // namespace torvane::backup
