// SPDX-License-Identifier: MIT
// The host's side of the display: parent windows for editors, made the way
// a host makes them, and a look at what the plug-in left in them. An X
// display on Linux (x_host.cpp), Win32 windows on Windows (win_host.cpp).
#pragma once

#include <cstdint>
#include <vector>

namespace validate {

class HostDisplay {
 public:
  // An X window id or an HWND, whichever the system has.
  using Window = std::uintptr_t;

  // Connects to the display; available() is false when there is none.
  HostDisplay();
  ~HostDisplay();
  HostDisplay(const HostDisplay&) = delete;
  HostDisplay& operator=(const HostDisplay&) = delete;

  bool available() const { return available_; }
  Window makeParent(int width = 320, int height = 80);
  void destroy(Window window);
  std::vector<Window> children(Window parent);
  // Top-level windows (on Windows, this process's): a plug-in's stray windows show here.
  int topLevelCount();
  // A click with a drag, sent to the window under the parent at (x, y).
  void drag(Window window, int x, int y, int dy);
  // Waits until the display has seen every request, and (on Windows) hands
  // this thread's queued messages to their windows.
  void sync();

  static void* handle(Window window) { return reinterpret_cast<void*>(window); }
  // The X connection (an xcb_connection_t*) on Linux, for a test's own look
  // at pixels and geometry; null on Windows.
  void* system() const { return system_; }

  // Handles that name no window, for a parent. Empty on X: a toolkit built
  // on Xlib exits on the error, so no host hands one over there.
  static std::vector<void*> notWindows();
  // While on, the system refuses to make any window on this thread, as it
  // does when the desktop heap or the handle quota runs out. False where it
  // cannot be done.
  bool refuseNewWindows(bool refuse);

 private:
  bool available_ = false;
  // X: the connection and its screen. Windows: the hook refusing new windows.
  void* system_ = nullptr;
  void* screen_ = nullptr;
};

}  // namespace validate
