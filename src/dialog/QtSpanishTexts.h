#pragma once

class QCoreApplication;

namespace torvane::dialog {

// Qt's own texts (the message box's button, the folder dialog) in Spanish whatever the user's
// locale, since the window around them is Spanish: "Aceptar" where Qt would write "OK". The
// catalogue comes with Qt (Debian's qt6-translations-l10n); without it Qt keeps English.
// Returns whether the catalogue was found.
bool InstallSpanishQtTexts(QCoreApplication& application);

}  // namespace torvane::dialog
