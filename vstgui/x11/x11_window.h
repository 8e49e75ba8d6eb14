// SPDX-License-Identifier: MIT
// The frame's window on X11: a child of the host's window on a connection of
// the plug-in's own, drawn through cairo's xcb surface. Everything here runs
// on the thread that opened the editor.
#pragma once

#include <cairo-xcb.h>
#include <xcb/xcb.h>

#include "vstgui/platform_window.h"

class X11Window : public PlatformWindow {
 public:
  static std::unique_ptr<X11Window> create(xcb_window_t parent, long width, long height);
  ~X11Window() override;

  bool isAlive() const override { return alive; }
  void dispatchEvents(WindowEventHandler& handler) override;
  std::uintptr_t nativeHandle() const override { return window; }
  int eventDescriptor() const override { return xcb_get_file_descriptor(connection); }
  void present(cairo_surface_t* image) override;
  int popupList(const PopupRequest& request) override;
  bool resize(long width, long height) override;

  long mouseButtons() override;
  CPoint mouseLocation() override;
  void waitForInput(int milliseconds) override;

 private:
  X11Window(xcb_connection_t* connection, xcb_screen_t* screen);
  bool open(xcb_window_t parent, long width, long height);
  // Events that arrive while a modal loop polls the pointer: only keep the window shown.
  void drainDuringModal();
  void handleStructural(const xcb_generic_event_t* event);

  xcb_connection_t* connection;
  xcb_screen_t* screen;
  xcb_window_t window = 0;
  xcb_visualtype_t* visual = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_surface_t* lastImage = nullptr;
  long width = 0;
  long height = 0;
  bool alive = false;
};

// Maps X's button and modifier state to the toolkit's button word.
long toolkitButtons(std::uint16_t state);
xcb_visualtype_t* findVisual(xcb_screen_t* screen, xcb_visualid_t id);
