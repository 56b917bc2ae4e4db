#include "app/DisplayState.h"

#include <cstdlib>

#ifndef _WIN32
#include <xcb/xcb.h>
#endif

namespace torvane::app {

namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

DisplayState CurrentDisplayState() {
#ifdef _WIN32
  // Windows always has a desktop for the boxes.
  return DisplayState::Available;
#else
  if (IsSet("WAYLAND_DISPLAY")) return DisplayState::Available;
  if (!IsSet("DISPLAY")) return DisplayState::Unnamed;
  // The same connection Qt's X platform opens next (same variable, same authorisation), so
  // what opens here opens there.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened ? DisplayState::Available : DisplayState::Unreachable;
#endif
}

}  // namespace torvane::app
