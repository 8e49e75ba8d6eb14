// SPDX-License-Identifier: MIT
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "host/validate/host_display.h"

namespace validate {
namespace {

xcb_window_t xid(HostDisplay::Window window) { return static_cast<xcb_window_t>(window); }
xcb_connection_t* asConnection(void* connection) { return static_cast<xcb_connection_t*>(connection); }
xcb_screen_t* asScreen(void* screen) { return static_cast<xcb_screen_t*>(screen); }

}  // namespace

HostDisplay::HostDisplay() {
  if (!std::getenv("DISPLAY")) return;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  system_ = connection;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  available_ = true;
}

HostDisplay::~HostDisplay() {
  if (system_) xcb_disconnect(asConnection(system_));
}

std::vector<void*> HostDisplay::notWindows() { return {}; }

bool HostDisplay::refuseNewWindows(bool) { return false; }

void HostDisplay::sync() {
  if (!system_) return;
  std::free(xcb_get_input_focus_reply(asConnection(system_), xcb_get_input_focus(asConnection(system_)), nullptr));
}

HostDisplay::Window HostDisplay::makeParent(int width, int height) {
  if (!system_) return 0;
  xcb_connection_t* connection = asConnection(system_);
  xcb_screen_t* screen = asScreen(screen_);
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {screen->black_pixel};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL, values);
  xcb_map_window(connection, window);
  // The window must exist before the plug-in's own connection asks for it.
  sync();
  return window;
}

void HostDisplay::destroy(Window window) {
  if (!system_ || window == 0) return;
  xcb_destroy_window(asConnection(system_), xid(window));
  sync();
}

std::vector<HostDisplay::Window> HostDisplay::children(Window parent) {
  std::vector<Window> result;
  if (!system_) return result;
  xcb_connection_t* connection = asConnection(system_);
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, xid(parent)), nullptr);
  if (!tree) return result;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  result.assign(kids, kids + xcb_query_tree_children_length(tree));
  std::free(tree);
  return result;
}

int HostDisplay::topLevelCount() {
  if (!system_) return 0;
  return static_cast<int>(children(asScreen(screen_)->root).size());
}

void HostDisplay::drag(Window target, int x, int y, int dy) {
  if (!system_) return;
  xcb_connection_t* connection = asConnection(system_);
  xcb_screen_t* screen = asScreen(screen_);
  const xcb_window_t window = xid(target);
  const auto send = [&](std::uint8_t type, int atY, std::uint8_t detail, std::uint16_t state) {
    xcb_button_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = type;
    event.detail = detail;
    event.event = window;
    event.root = screen->root;
    event.child = XCB_NONE;
    event.event_x = static_cast<std::int16_t>(x);
    event.event_y = static_cast<std::int16_t>(atY);
    event.root_x = event.event_x;
    event.root_y = event.event_y;
    event.state = state;
    event.same_screen = 1;
    const std::uint32_t mask = type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS
                               : type == XCB_BUTTON_RELEASE
                                   ? XCB_EVENT_MASK_BUTTON_RELEASE
                                   : XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_POINTER_MOTION;
    xcb_send_event(connection, 0, window, mask, reinterpret_cast<const char*>(&event));
  };
  send(XCB_BUTTON_PRESS, y, 1, 0);
  for (int step = 1; step <= 4; ++step) send(XCB_MOTION_NOTIFY, y - dy * step / 4, 0, XCB_BUTTON_MASK_1);
  send(XCB_BUTTON_RELEASE, y - dy, 1, XCB_BUTTON_MASK_1);
  xcb_flush(connection);
}

}  // namespace validate
