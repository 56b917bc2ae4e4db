#pragma once

namespace torvane::app {

enum class DisplayState {
  // A window can be opened.
  Available,
  // The session names no display at all (cron, systemd timers).
  Unnamed,
  // DISPLAY names an X display that cannot be opened: the server is gone or refuses us.
  Unreachable,
};

// Asked before Qt starts: Qt's X platform ends the program with an abort when it cannot open
// the display it is given, which would leave a scheduler with a crash instead of a backup.
DisplayState CurrentDisplayState();

}  // namespace torvane::app
