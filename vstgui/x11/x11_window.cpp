// SPDX-License-Identifier: MIT
#include "vstgui/x11/x11_window.h"

#include <poll.h>

#include <cstdlib>

namespace {

constexpr std::uint8_t kEventTypeMask = 0x7f;  // without the "sent by another client" bit

template <typename Reply>
struct FreeOnExit {
  Reply* reply;
  ~FreeOnExit() { std::free(reply); }
};

xcb_screen_t* screenWithRoot(xcb_connection_t* connection, xcb_window_t root) {
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0; xcb_screen_next(&it)) {
    if (it.data->root == root) return it.data;
  }
  return nullptr;
}

}  // namespace

long toolkitButtons(std::uint16_t state) {
  long buttons = 0;
  if ((state & XCB_BUTTON_MASK_1) != 0) buttons |= 1;
  if ((state & XCB_BUTTON_MASK_2) != 0) buttons |= 2;
  if ((state & XCB_BUTTON_MASK_3) != 0) buttons |= 4;
  if ((state & XCB_MOD_MASK_SHIFT) != 0) buttons |= 8;
  if ((state & XCB_MOD_MASK_CONTROL) != 0) buttons |= 16;
  if ((state & XCB_MOD_MASK_1) != 0) buttons |= 32;
  return buttons;
}

xcb_visualtype_t* findVisual(xcb_screen_t* screen, xcb_visualid_t id) {
  for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0; xcb_depth_next(&depth)) {
    for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0; xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id == id) return visual.data;
    }
  }
  return nullptr;
}

std::unique_ptr<PlatformWindow> createPlatformWindow(void* parent, long width, long height) {
  return X11Window::create(static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(parent)), width, height);
}

std::unique_ptr<X11Window> X11Window::create(xcb_window_t parent, long width, long height) {
  if (parent == 0) return nullptr;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    return nullptr;
  }
  std::unique_ptr<X11Window> window(new X11Window(connection, nullptr));
  if (!window->open(parent, width, height)) return nullptr;
  return window;
}

X11Window::X11Window(xcb_connection_t* xcb, xcb_screen_t* xcbScreen) : connection(xcb), screen(xcbScreen) {}

bool X11Window::open(xcb_window_t parent, long w, long h) {
  // The parent decides screen, depth and visual; a window id that is not a
  // window makes the editor refuse rather than draw nowhere.
  FreeOnExit<xcb_get_geometry_reply_t> geometry{
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, parent), nullptr)};
  FreeOnExit<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, parent), nullptr)};
  if (geometry.reply == nullptr || attributes.reply == nullptr ||
      attributes.reply->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
    return false;
  }
  screen = screenWithRoot(connection, geometry.reply->root);
  if (screen == nullptr) return false;
  visual = findVisual(screen, attributes.reply->visual);
  if (visual == nullptr) return false;

  width = w;
  height = h;
  window = xcb_generate_id(connection);
  const std::uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK;
  const std::uint32_t values[] = {
      XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_void_cookie_t created = xcb_create_window_checked(
      connection, geometry.reply->depth, window, parent, 0, 0, static_cast<std::uint16_t>(w),
      static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, attributes.reply->visual, mask, values);
  if (xcb_generic_error_t* error = xcb_request_check(connection, created)) {
    std::free(error);
    return false;
  }
  xcb_map_window(connection, window);
  surface = cairo_xcb_surface_create(connection, window, visual, static_cast<int>(w), static_cast<int>(h));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  xcb_flush(connection);
  alive = true;
  return true;
}

X11Window::~X11Window() {
  if (surface != nullptr) {
    // cairo keeps per-connection state that must end before the connection
    // does; a later connection at the same address would otherwise meet it.
    cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (device != nullptr) {
      cairo_device_finish(device);
      cairo_device_destroy(device);
    }
  }
  // A window that died with its parent is gone already; asking again only
  // earns an error event that nobody reads.
  if (window != 0 && alive) xcb_destroy_window(connection, window);
  // A round trip, not a flush: the host may look at its window's children as
  // soon as the close returns, and the server must have done the destroy by then.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
}

void X11Window::handleStructural(const xcb_generic_event_t* event) {
  if ((event->response_type & kEventTypeMask) == XCB_DESTROY_NOTIFY) {
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    if (destroyed->window == window) alive = false;
  }
}

void X11Window::dispatchEvents(WindowEventHandler& handler) {
  bool exposed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
    const std::uint8_t type = event->response_type & kEventTypeMask;
    bool pressed = false;
    long wheel = 0;
    CPoint where;
    long buttons = 0;
    if (type == XCB_EXPOSE) {
      exposed = true;
    } else if (type == XCB_BUTTON_PRESS) {
      const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
      where = CPoint(press->event_x, press->event_y);
      if (press->detail >= 1 && press->detail <= 3) {
        static const long kButtonBits[] = {0, 1, 2, 4};
        pressed = true;
        buttons = toolkitButtons(press->state) | kButtonBits[press->detail];
      } else if (press->detail == 4 || press->detail == 5) {
        // One press of button 4 (away from the user) or 5 is one notch; 6 and 7 turn sideways.
        wheel = press->detail == 4 ? kWheelNotch : -kWheelNotch;
        buttons = toolkitButtons(press->state);
      }
    } else {
      handleStructural(event);
    }
    std::free(event);
    if (pressed && alive) handler.windowButtonPressed(where, buttons);
    if (wheel != 0 && alive) handler.windowWheelTurned(where, wheel, buttons);
  }
  if (xcb_connection_has_error(connection) != 0) alive = false;
  if (exposed && alive) handler.windowExposed();
}

bool X11Window::resize(long w, long h) {
  if (!alive || surface == nullptr || w <= 0 || h <= 0 || w > 32767 || h > 32767) return false;
  const std::uint32_t values[] = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  cairo_xcb_surface_set_size(surface, static_cast<int>(w), static_cast<int>(h));
  width = w;
  height = h;
  xcb_flush(connection);
  return true;
}

void X11Window::present(cairo_surface_t* image) {
  lastImage = image;
  if (!alive || surface == nullptr) return;
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  xcb_flush(connection);
}

long X11Window::mouseButtons() {
  if (!alive) return 0;
  FreeOnExit<xcb_query_pointer_reply_t> pointer{
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr)};
  return pointer.reply != nullptr ? toolkitButtons(pointer.reply->mask) : 0;
}

CPoint X11Window::mouseLocation() {
  if (!alive) return CPoint(0, 0);
  FreeOnExit<xcb_query_pointer_reply_t> pointer{
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr)};
  return pointer.reply != nullptr ? CPoint(pointer.reply->win_x, pointer.reply->win_y) : CPoint(0, 0);
}

void X11Window::waitForInput(int milliseconds) {
  pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
  poll(&descriptor, 1, milliseconds);
  drainDuringModal();
}

void X11Window::drainDuringModal() {
  bool exposed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
    if ((event->response_type & kEventTypeMask) == XCB_EXPOSE) exposed = true;
    handleStructural(event);
    std::free(event);
  }
  if (xcb_connection_has_error(connection) != 0) alive = false;
  if (exposed && lastImage != nullptr) present(lastImage);
}
