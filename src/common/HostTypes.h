#pragma once

namespace torvane {

// Mouse pointer values as the dialog's host operations take them.
enum class Pointer { Default = 0, Busy = 11 };

// Message box icon kinds, with the standard Windows style values.
enum class MessageIcon { Error = 16, Warning = 48, Information = 64 };

}  // namespace torvane
