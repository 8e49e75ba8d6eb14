// SPDX-License-Identifier: MIT
// The frame's window on Windows: a child of the host's window, of a class of
// its own registered with the module's handle, painted from the frame's
// image with BitBlt. Everything here runs on the thread that opened the editor.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "vstgui/platform_window.h"

class Win32Window : public PlatformWindow {
 public:
  static std::unique_ptr<Win32Window> create(HWND parent, long width, long height);
  ~Win32Window() override;

  bool isAlive() const override { return alive; }
  void dispatchEvents(WindowEventHandler& handler) override;
  std::uintptr_t nativeHandle() const override { return reinterpret_cast<std::uintptr_t>(window); }
  // Messages come through the thread's queue, not a descriptor.
  int eventDescriptor() const override { return -1; }
  void present(NativeImage image) override;
  int popupList(const PopupRequest& request) override;
  bool resize(long width, long height) override;

  long mouseButtons() override;
  CPoint mouseLocation() override;
  void waitForInput(int milliseconds) override;

  // The window class's procedure, for the class registration.
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Press {
    CPoint where;
    long buttons;
  };

  Win32Window() = default;
  LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  void pressed(const Press& press);

  HWND window = nullptr;
  GdiImage* lastImage = nullptr;
  long width = 0;
  long height = 0;
  bool alive = false;
  // Known from the first dispatch on; presses before it wait for it.
  WindowEventHandler* handler = nullptr;
  std::vector<Press> pendingPresses;
  const std::function<void()>* popupKeepAlive = nullptr;
  static constexpr UINT_PTR kKeepAliveTimer = 1;
};

// The toolkit's button word from the state Windows reports with a mouse message.
long toolkitButtonsFromMessage(WPARAM keys);
