#include "host/validate/x_host.h"

#include <cstdlib>
#include <cstring>

namespace validate {

XHost::XHost() {
  if (!std::getenv("DISPLAY")) return;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
}

XHost::~XHost() {
  if (connection_) xcb_disconnect(connection_);
}

void XHost::sync() {
  if (!connection_) return;
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

xcb_window_t XHost::makeParent(int width, int height) {
  if (!connection_) return 0;
  const xcb_window_t window = xcb_generate_id(connection_);
  const std::uint32_t values[] = {screen_->black_pixel};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 0, 0,
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(connection_, window);
  // The window must exist before the plug-in's own connection asks for it.
  sync();
  return window;
}

void XHost::destroy(xcb_window_t window) {
  if (!connection_ || window == 0) return;
  xcb_destroy_window(connection_, window);
  sync();
}

std::vector<xcb_window_t> XHost::children(xcb_window_t parent) {
  std::vector<xcb_window_t> result;
  if (!connection_) return result;
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr);
  if (!tree) return result;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  result.assign(kids, kids + xcb_query_tree_children_length(tree));
  std::free(tree);
  return result;
}

int XHost::topLevelCount() {
  if (!connection_) return 0;
  return static_cast<int>(children(screen_->root).size());
}

void XHost::drag(xcb_window_t window, int x, int y, int dy) {
  if (!connection_) return;
  const auto send = [&](std::uint8_t type, int atY, std::uint8_t detail, std::uint16_t state) {
    xcb_button_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = type;
    event.detail = detail;
    event.event = window;
    event.root = screen_->root;
    event.child = XCB_NONE;
    event.event_x = static_cast<std::int16_t>(x);
    event.event_y = static_cast<std::int16_t>(atY);
    event.root_x = event.event_x;
    event.root_y = event.event_y;
    event.state = state;
    event.same_screen = 1;
    const std::uint32_t mask = type == XCB_BUTTON_PRESS     ? XCB_EVENT_MASK_BUTTON_PRESS
                               : type == XCB_BUTTON_RELEASE ? XCB_EVENT_MASK_BUTTON_RELEASE
                                                            : XCB_EVENT_MASK_BUTTON_MOTION |
                                                                  XCB_EVENT_MASK_POINTER_MOTION;
    xcb_send_event(connection_, 0, window, mask, reinterpret_cast<const char*>(&event));
  };
  send(XCB_BUTTON_PRESS, y, 1, 0);
  for (int step = 1; step <= 4; ++step) send(XCB_MOTION_NOTIFY, y - dy * step / 4, 0, XCB_BUTTON_MASK_1);
  send(XCB_BUTTON_RELEASE, y - dy, 1, XCB_BUTTON_MASK_1);
  xcb_flush(connection_);
}

}  // namespace validate
