/*
 * Listens on its own X connection for windows being mapped directly under the root window and
 * reports when one with the wanted title appears. The constructor subscribes once, so maps that
 * happen between two waits stay queued and are examined by the next WaitForWindow. That loop
 * drains queued events first and sleeps only when none are left.
 */
#include "WindowMapWatch.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace torvane::bench {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  // libxcb returns replies in malloc'ed memory that the caller must release with free.
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

WindowMapWatch::WindowMapWatch(const std::string& display) {
  int screenNumber = 0;
  connection_ = xcb_connect(display.c_str(), &screenNumber);
  if (xcb_connection_has_error(connection_) != 0) {
    // xcb_connect returns an object even on failure, and the destructor does not run when the
    // constructor throws, so it is released here.
    xcb_disconnect(connection_);
    throw std::runtime_error("cannot connect to display " + display);
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // The display text may name a screen: ":5.1" gives screenNumber 1, and one step reaches that
  // screen's root.
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, screens.data->root, XCB_CW_EVENT_MASK, &events);
  utf8String_ = Atom(connection_, "UTF8_STRING");
  netWmName_ = Atom(connection_, "_NET_WM_NAME");
  xcb_flush(connection_);
}

WindowMapWatch::~WindowMapWatch() {
  xcb_disconnect(connection_);
}

std::string WindowMapWatch::Title(unsigned int window) {
  for (const auto& [property, type] : {std::pair{netWmName_, utf8String_},
                                       std::pair{static_cast<unsigned int>(XCB_ATOM_WM_NAME),
                                                 static_cast<unsigned int>(XCB_ATOM_STRING)}}) {
    // The length counts 32-bit units, so up to 4096 bytes of title are read. A property of another
    // type yields no value, and the loop moves on to the older WM_NAME.
    const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
    if (reply && xcb_get_property_value_length(reply.get()) > 0) {
      return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }
  }
  return {};
}

std::optional<std::chrono::steady_clock::time_point> WindowMapWatch::WaitForWindow(
    const std::string& title, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
        xcb_poll_for_event(connection_), &std::free);
    if (!event) {
      if (xcb_connection_has_error(connection_) != 0) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
      // The result needs no check: after data, a time-out or a signal, the loop looks for events
      // again and recomputes the time left.
      poll(&readable, 1, static_cast<int>(left.count()));
      continue;
    }
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
    // Taken before Title asks the server, so that round trip does not count towards the measured
    // time.
    const auto now = std::chrono::steady_clock::now();
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
    if (map->override_redirect == 0 && Title(map->window) == title) return now;
  }
}

}  // namespace torvane::bench
