// SPDX-License-Identifier: MIT
// The host's windows on Windows: top-level windows of this process for
// parents, as a host makes them, with this thread's messages pumped.
#include <windows.h>

#include "host/validate/host_display.h"

namespace validate {
namespace {

constexpr wchar_t kParentClass[] = L"VeltrisValidateParent";

HWND hwnd(HostDisplay::Window window) { return reinterpret_cast<HWND>(window); }

bool registerParentClass() {
  WNDCLASSEXW parentClass{};
  parentClass.cbSize = sizeof parentClass;
  parentClass.lpfnWndProc = DefWindowProcW;
  parentClass.hInstance = GetModuleHandleW(nullptr);
  parentClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  parentClass.lpszClassName = kParentClass;
  return RegisterClassExW(&parentClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND createParent(int width, int height) {
  return CreateWindowExW(0, kParentClass, L"veltris validate", WS_POPUP | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Shown without being activated: under wine without a window manager, a
// window that was ever active takes two seconds to disappear again, waiting
// for a manager's answer that never comes.
void show(HWND window) {
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

LRESULT CALLBACK refuseCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK countOwnWindow(HWND window, LPARAM count) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == GetCurrentProcessId()) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

HostDisplay::HostDisplay() {
  // Without a display driver (wine without X) no window can be made at all.
  if (!registerParentClass()) return;
  HWND probe = createParent(16, 16);
  if (probe == nullptr) return;
  DestroyWindow(probe);
  available_ = true;
  sync();
}

HostDisplay::~HostDisplay() {
  refuseNewWindows(false);
  sync();
}

std::vector<void*> HostDisplay::notWindows() {
  // Odd, so no window ever has it; a number from a confused host.
  return {reinterpret_cast<void*>(std::uintptr_t{0x12345})};
}

bool HostDisplay::refuseNewWindows(bool refuse) {
  if (refuse && system_ == nullptr) {
    system_ = SetWindowsHookExW(WH_CBT, refuseCreation, nullptr, GetCurrentThreadId());
  } else if (!refuse && system_ != nullptr) {
    UnhookWindowsHookEx(static_cast<HHOOK>(system_));
    system_ = nullptr;
  }
  return !refuse || system_ != nullptr;
}

void HostDisplay::sync() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

HostDisplay::Window HostDisplay::makeParent(int width, int height) {
  if (!available_) return 0;
  HWND window = createParent(width, height);
  if (window != nullptr) show(window);
  sync();
  return reinterpret_cast<Window>(window);
}

void HostDisplay::destroy(Window window) {
  if (window == 0 || IsWindow(hwnd(window)) == FALSE) return;
  DestroyWindow(hwnd(window));
  sync();
}

std::vector<HostDisplay::Window> HostDisplay::children(Window parent) {
  std::vector<Window> result;
  if (parent == 0 || IsWindow(hwnd(parent)) == FALSE) return result;
  for (HWND child = GetWindow(hwnd(parent), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    result.push_back(reinterpret_cast<Window>(child));
  }
  return result;
}

int HostDisplay::topLevelCount() {
  int count = 0;
  EnumWindows(countOwnWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

void HostDisplay::drag(Window window, int x, int y, int dy) {
  const auto at = [](int px, int py) {
    return static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(px), static_cast<WORD>(py)));
  };
  PostMessageW(hwnd(window), WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
  for (int step = 1; step <= 4; ++step) PostMessageW(hwnd(window), WM_MOUSEMOVE, MK_LBUTTON, at(x, y - dy * step / 4));
  PostMessageW(hwnd(window), WM_LBUTTONUP, 0, at(x, y - dy));
}

}  // namespace validate
