// SPDX-License-Identifier: MIT
#include "vstgui/win32/win32_window.h"

#include <windowsx.h>

#include <mutex>

#include "vstgui/cdrawcontext.h"
#include "vstgui/module.h"

namespace {

constexpr wchar_t kClassName[] = L"VeltrisEditorFrame";

// The class is registered while any frame window exists and unregistered with
// the last one, so that no class outlives the module whose procedure it names.
std::mutex classMutex;
int windowsOfClass = 0;

bool acquireClass() {
  std::lock_guard<std::mutex> lock(classMutex);
  if (windowsOfClass == 0) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &Win32Window::windowProc;
    windowClass.hInstance = static_cast<HINSTANCE>(moduleInstance);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  ++windowsOfClass;
  return true;
}

void releaseClass() {
  std::lock_guard<std::mutex> lock(classMutex);
  if (--windowsOfClass == 0) UnregisterClassW(kClassName, static_cast<HINSTANCE>(moduleInstance));
}

bool down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// Windows 10's per-monitor DPI calls, looked up at run time: the DLL also
// loads on systems without them, which then have one DPI for every screen.
using DpiForWindow = UINT(WINAPI*)(HWND);
using WindowDpiContext = HANDLE(WINAPI*)(HWND);
using ThreadDpiContext = HANDLE(WINAPI*)(HANDLE);
constexpr UINT kDpiChanged = 0x02E0;             // WM_DPICHANGED, to top-level windows
constexpr UINT kDpiChangedAfterParent = 0x02E3;  // WM_DPICHANGED_AFTERPARENT, to children
constexpr double kBaseDpi = 96.0;

template <typename Function>
Function user32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                           : nullptr;
}

// The DPI of the screen `window` is on, or the system's where that cannot be asked.
UINT dpiOf(HWND window) {
  static const auto forWindow = user32Function<DpiForWindow>("GetDpiForWindow");
  if (forWindow != nullptr && window != nullptr) {
    const UINT dpi = forWindow(window);
    if (dpi > 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Creates the windows of one scope with the DPI awareness of `parent`, whatever
// the thread's: a child of other awareness than its parent is refused unless
// the host made its window for mixed hosting, and none can host a per-monitor
// aware child in an unaware parent. In a per-monitor aware host the editor's
// window is per-monitor aware, draws at its screen's DPI and hears of moves.
class ParentAwarenessScope {
 public:
  explicit ParentAwarenessScope(HWND parent) {
    static const auto ofWindow = user32Function<WindowDpiContext>("GetWindowDpiAwarenessContext");
    static const auto setContext = user32Function<ThreadDpiContext>("SetThreadDpiAwarenessContext");
    if (ofWindow == nullptr || setContext == nullptr) return;
    HANDLE context = ofWindow(parent);
    if (context == nullptr) return;
    previous_ = setContext(context);
    if (previous_ != nullptr) restore_ = setContext;
  }
  ~ParentAwarenessScope() {
    if (restore_ != nullptr) restore_(previous_);
  }
  ParentAwarenessScope(const ParentAwarenessScope&) = delete;
  ParentAwarenessScope& operator=(const ParentAwarenessScope&) = delete;

 private:
  ThreadDpiContext restore_ = nullptr;
  HANDLE previous_ = nullptr;
};

long modifierButtons() {
  long buttons = 0;
  if (down(VK_SHIFT)) buttons |= 8;
  if (down(VK_CONTROL)) buttons |= 16;
  if (down(VK_MENU)) buttons |= 32;
  return buttons;
}

}  // namespace

long toolkitButtonsFromMessage(WPARAM keys) {
  long buttons = 0;
  if ((keys & MK_LBUTTON) != 0) buttons |= 1;
  if ((keys & MK_MBUTTON) != 0) buttons |= 2;
  if ((keys & MK_RBUTTON) != 0) buttons |= 4;
  if ((keys & MK_SHIFT) != 0) buttons |= 8;
  if ((keys & MK_CONTROL) != 0) buttons |= 16;
  // Mouse messages do not carry Alt; ask for it.
  if (down(VK_MENU)) buttons |= 32;
  return buttons;
}

double systemScale(void* parent) {
  HWND window = static_cast<HWND>(parent);
  return roundedScale(static_cast<double>(dpiOf(window != nullptr && IsWindow(window) ? window : nullptr)) / kBaseDpi);
}

std::unique_ptr<PlatformWindow> createPlatformWindow(void* parent, long width, long height) {
  return Win32Window::create(static_cast<HWND>(parent), width, height);
}

std::unique_ptr<Win32Window> Win32Window::create(HWND parent, long width, long height) {
  // A handle that is not a window makes the editor refuse rather than draw nowhere.
  if (parent == nullptr || IsWindow(parent) == FALSE) return nullptr;
  if (!acquireClass()) return nullptr;
  // From here the object holds the class, and its destructor gives it up, also
  // when the window is not made (a hook may refuse it).
  std::unique_ptr<Win32Window> frameWindow(new Win32Window);
  frameWindow->width = width;
  frameWindow->height = height;
  ParentAwarenessScope awareness(parent);
  HWND window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                static_cast<int>(width), static_cast<int>(height), parent, nullptr,
                                static_cast<HINSTANCE>(moduleInstance), frameWindow.get());
  if (window == nullptr) return nullptr;
  return frameWindow;
}

Win32Window::~Win32Window() {
  if (window != nullptr && alive) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  releaseClass();
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The first message: the window learns its object, and the object its window.
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window = window;
    self->alive = true;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->onMessage(message, wParam, lParam);
}

LRESULT Win32Window::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the image covers the window
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      long buttons = toolkitButtonsFromMessage(wParam);
      // Only the button of this message counts as pressed; others held are still reported.
      if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) buttons |= 1;
      if (message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK) buttons |= 2;
      if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) buttons |= 4;
      pressed(Press{CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), buttons});
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The position is on the screen; a turn with the pointer elsewhere
      // (the wheel follows the focus) belongs to the parent.
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client{};
      if (ScreenToClient(window, &point) == FALSE || GetClientRect(window, &client) == FALSE ||
          PtInRect(&client, point) == FALSE) {
        return DefWindowProcW(window, message, wParam, lParam);
      }
      // Finer wheels send parts of WHEEL_DELTA; the frame adds them up.
      const long delta = GET_WHEEL_DELTA_WPARAM(wParam) * kWheelNotch / WHEEL_DELTA;
      const long buttons = toolkitButtonsFromMessage(GET_KEYSTATE_WPARAM(wParam));
      if (handler != nullptr) handler->windowWheelTurned(CPoint(point.x, point.y), delta, buttons);
      return 0;
    }
    case kDpiChanged:
    case kDpiChangedAfterParent: {
      // Moved to a screen of another DPI: the frame redraws at its scale,
      // resizing this window, and the owner asks the host for the room.
      const UINT dpi = message == kDpiChanged ? HIWORD(wParam) : dpiOf(window);
      if (handler != nullptr && dpi > 0) handler->windowScaleChanged(static_cast<double>(dpi) / kBaseDpi);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kKeepAliveTimer && popupKeepAlive != nullptr && *popupKeepAlive) (*popupKeepAlive)();
      return 0;
    case WM_DESTROY:
      // With the host's window, for example: from here on nothing is drawn or asked of it.
      alive = false;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void Win32Window::paint() {
  PAINTSTRUCT paintStruct;
  HDC dc = BeginPaint(window, &paintStruct);
  if (dc != nullptr && lastImage != nullptr) {
    BitBlt(dc, 0, 0, static_cast<int>(lastImage->width), static_cast<int>(lastImage->height), lastImage->dc, 0, 0,
           SRCCOPY);
  }
  EndPaint(window, &paintStruct);
}

void Win32Window::pressed(const Press& press) {
  // The press goes to the views at once, as Windows delivers it: a drag's loop
  // then starts while the button is still down.
  if (handler != nullptr) {
    handler->windowButtonPressed(press.where, press.buttons);
  } else {
    pendingPresses.push_back(press);
  }
}

void Win32Window::dispatchEvents(WindowEventHandler& eventHandler) {
  handler = &eventHandler;
  // Hosts pump their thread's messages; this serves the window also for a host that only idles.
  MSG message;
  while (alive && PeekMessageW(&message, window, 0, 0, PM_REMOVE) != FALSE) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::vector<Press> presses;
  presses.swap(pendingPresses);
  for (const Press& press : presses) {
    if (alive) handler->windowButtonPressed(press.where, press.buttons);
  }
}

bool Win32Window::resize(long w, long h) {
  if (!alive || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return SetWindowPos(window, nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

void Win32Window::present(NativeImage image) {
  lastImage = image;
  if (!alive || image == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  BitBlt(dc, 0, 0, static_cast<int>(image->width), static_cast<int>(image->height), image->dc, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
  ValidateRect(window, nullptr);
}

long Win32Window::mouseButtons() {
  long buttons = modifierButtons();
  // GetAsyncKeyState reports the physical buttons; with swapped buttons the primary one is the right.
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  if (down(swapped ? VK_RBUTTON : VK_LBUTTON)) buttons |= 1;
  if (down(VK_MBUTTON)) buttons |= 2;
  if (down(swapped ? VK_LBUTTON : VK_RBUTTON)) buttons |= 4;
  return buttons;
}

CPoint Win32Window::mouseLocation() {
  POINT point{};
  if (!alive || GetCursorPos(&point) == FALSE || ScreenToClient(window, &point) == FALSE) return CPoint(0, 0);
  return CPoint(point.x, point.y);
}

void Win32Window::waitForInput(int milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds), QS_ALLINPUT);
  // Only this window's messages: the host's could close the editor, and with
  // it the control whose loop is running. The host does its own work in
  // audioMasterIdle, which the loop's idle sends.
  MSG message;
  while (alive && PeekMessageW(&message, window, 0, 0, PM_REMOVE) != FALSE) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
