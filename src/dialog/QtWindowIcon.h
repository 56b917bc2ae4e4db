#pragma once

#include <QIcon>

namespace torvane::dialog {

// The window's 16x16 icon: a database drum with a green arrow into it, in the 16 colours of
// the standard VGA palette.
QIcon QtWindowIcon();

}  // namespace torvane::dialog
