// SPDX-License-Identifier: MIT
// The pop-up list of an option menu: an override-redirect window under the
// control that holds the pointer and keyboard until the user chooses or
// cancels.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "vstgui/x11/x11_window.h"

namespace {

constexpr std::uint8_t kEventTypeMask = 0x7f;
constexpr xcb_keysym_t kEscape = 0xff1b;
constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr int kRowPadding = 6;
constexpr int kSidePadding = 8;

xcb_keysym_t keysymOf(xcb_connection_t* connection, xcb_keycode_t code) {
  xcb_get_keyboard_mapping_reply_t* mapping =
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, code, 1), nullptr);
  if (mapping == nullptr) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
  const xcb_keysym_t first = xcb_get_keyboard_mapping_keysyms_length(mapping) > 0 ? syms[0] : 0;
  std::free(mapping);
  return first;
}

struct Layout {
  int border;
  int rowHeight;
  int width;
  int height;
};

// The list's pixel sizes at the frame's scale; at 1x exactly the constants.
int scaled(double pixels, const PopupRequest& request) { return static_cast<int>(std::lround(pixels * request.scale)); }

double fontPixels(const PopupRequest& request) { return static_cast<double>(request.fontSize) * request.scale; }

Layout measure(const PopupRequest& request) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, fontPixels(request));
  double widest = 0;
  for (const std::string& entry : request.entries) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, entry.c_str(), &extents);
    widest = std::max(widest, extents.x_advance);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  Layout layout{};
  layout.border = std::max(1, scaled(1, request));
  layout.rowHeight = scaled(static_cast<double>(request.fontSize + kRowPadding), request);
  layout.width =
      std::max(static_cast<int>(request.anchor.width()), static_cast<int>(widest) + 2 * scaled(kSidePadding, request));
  layout.height = layout.rowHeight * static_cast<int>(request.entries.size()) + 2 * layout.border;
  return layout;
}

void paintList(cairo_surface_t* surface, const PopupRequest& request, const Layout& layout, int highlighted) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, fontPixels(request));
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  const double border = layout.border;
  for (std::size_t i = 0; i < request.entries.size(); ++i) {
    const double top = border + static_cast<double>(i) * layout.rowHeight;
    const bool lit = static_cast<int>(i) == highlighted;
    if (lit) {
      cairo_set_source_rgb(cr, 0.16, 0.32, 0.60);
      cairo_rectangle(cr, border, top, layout.width - 2 * border, layout.rowHeight);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, lit ? 1 : 0, lit ? 1 : 0, lit ? 1 : 0);
    const double baseline = top + (layout.rowHeight - (font.ascent + font.descent)) / 2.0 + font.ascent;
    cairo_move_to(cr, scaled(kSidePadding, request), std::round(baseline));
    cairo_show_text(cr, request.entries[i].c_str());
  }
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, border);
  cairo_rectangle(cr, border / 2.0, border / 2.0, layout.width - border, layout.height - border);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

}  // namespace

int X11Window::popupList(const PopupRequest& request) {
  if (!alive || request.entries.empty()) return -1;
  const Layout layout = measure(request);

  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      connection,
      xcb_translate_coordinates(connection, window, screen->root, static_cast<std::int16_t>(request.anchor.left),
                                static_cast<std::int16_t>(request.anchor.bottom)),
      nullptr);
  if (origin == nullptr) return -1;
  int x = origin->dst_x;
  int y = origin->dst_y;
  std::free(origin);
  // Open upward where the list would leave the screen.
  if (y + layout.height > screen->height_in_pixels) y -= layout.height + static_cast<int>(request.anchor.height());
  x = std::max(0, std::min(x, screen->width_in_pixels - layout.width));
  y = std::max(0, y);

  xcb_visualtype_t* rootVisual = findVisual(screen, screen->root_visual);
  if (rootVisual == nullptr) return -1;
  const xcb_window_t popup = xcb_generate_id(connection);
  const std::uint32_t values[] = {screen->white_pixel, 1,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                      XCB_EVENT_MASK_KEY_PRESS};
  xcb_create_window(connection, screen->root_depth, popup, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(layout.width),
                    static_cast<std::uint16_t>(layout.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_map_window(connection, popup);
  cairo_surface_t* listSurface = cairo_xcb_surface_create(connection, popup, rootVisual, layout.width, layout.height);
  xcb_flush(connection);

  // The grab fails until the window is viewable; a few tries cover the map.
  bool grabbed = false;
  for (int attempt = 0; attempt < 50 && !grabbed; ++attempt) {
    xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, popup,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    grabbed = grab != nullptr && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    if (!grabbed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::free(xcb_grab_keyboard_reply(
      connection, xcb_grab_keyboard(connection, 1, popup, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr));

  auto rowAt = [&](int px, int py) {
    if (px < 0 || px >= layout.width || py < layout.border || py >= layout.height - layout.border) return -1;
    const int row = (py - layout.border) / layout.rowHeight;
    return row < static_cast<int>(request.entries.size()) ? row : -1;
  };

  int highlighted = request.current;
  int choice = -1;
  bool done = !grabbed;
  bool openingPressHeld = (mouseButtons() & 1) != 0;
  auto lastKeepAlive = std::chrono::steady_clock::now();
  paintList(listSurface, request, layout, highlighted);
  xcb_flush(connection);
  while (!done && alive) {
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&descriptor, 1, 10);
    bool repaint = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const std::uint8_t type = event->response_type & kEventTypeMask;
      if (type == XCB_EXPOSE) {
        repaint = true;
      } else if (type == XCB_MOTION_NOTIFY) {
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        const int row = rowAt(motion->event_x, motion->event_y);
        if (row >= 0 && row != highlighted) {
          highlighted = row;
          repaint = true;
        }
      } else if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
        const int row = rowAt(button->event_x, button->event_y);
        if (type == XCB_BUTTON_RELEASE && openingPressHeld) {
          // The press that opened the list ends here: over an entry it chooses
          // it, elsewhere the list stays open for a click.
          openingPressHeld = false;
          if (row >= 0) {
            choice = row;
            done = true;
          }
        } else if (type == XCB_BUTTON_PRESS && button->detail >= 1 && button->detail <= 3) {
          choice = row;
          done = true;
        }
      } else if (type == XCB_KEY_PRESS) {
        const xcb_keysym_t sym = keysymOf(connection, reinterpret_cast<const xcb_key_press_event_t*>(event)->detail);
        if (sym == kEscape) {
          choice = -1;
          done = true;
        } else if (sym == kReturn) {
          choice = highlighted;
          done = true;
        }
      } else {
        handleStructural(event);
      }
      std::free(event);
    }
    if (repaint) {
      paintList(listSurface, request, layout, highlighted);
      xcb_flush(connection);
    }
    const auto now = std::chrono::steady_clock::now();
    if (request.keepAlive && now - lastKeepAlive > std::chrono::milliseconds(40)) {
      lastKeepAlive = now;
      request.keepAlive();
    }
    if (xcb_connection_has_error(connection) != 0) alive = false;
  }

  xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
  xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
  cairo_surface_finish(listSurface);
  cairo_surface_destroy(listSurface);
  xcb_destroy_window(connection, popup);
  xcb_flush(connection);
  return choice;
}
