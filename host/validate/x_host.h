// The host's side of an X display: parent windows for editors, made the way
// a host makes them, and a look at what the plug-in left in them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace validate {

class XHost {
public:
  // Connects to $DISPLAY; available() is false when there is none.
  XHost();
  ~XHost();
  XHost(const XHost&) = delete;
  XHost& operator=(const XHost&) = delete;

  bool available() const { return connection_ != nullptr; }
  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t makeParent(int width = 320, int height = 80);
  void destroy(xcb_window_t window);
  std::vector<xcb_window_t> children(xcb_window_t parent);
  // Top-level windows on the screen: a plug-in's stray windows show here.
  int topLevelCount();
  // A click with a drag, sent to the window under the parent at (x, y).
  void drag(xcb_window_t window, int x, int y, int dy);
  void sync();

  static void* handle(xcb_window_t window) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
  }

private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

}  // namespace validate
