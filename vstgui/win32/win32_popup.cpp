// SPDX-License-Identifier: MIT
// The option menu's list as a Win32 pop-up menu under the control.
#include "vstgui/win32/gdi_text.h"
#include "vstgui/win32/win32_window.h"

namespace {
constexpr UINT kKeepAliveMilliseconds = 40;
}  // namespace

int Win32Window::popupList(const PopupRequest& request) {
  if (!alive || request.entries.empty()) return -1;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return -1;
  for (std::size_t i = 0; i < request.entries.size(); ++i) {
    // Command 0 means "nothing chosen" to TrackPopupMenu, so entries count from 1.
    const UINT flags = MF_STRING | (static_cast<int>(i) == request.current ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuW(menu, flags, i + 1, vstgui::win32::widen(request.entries[i].c_str()).c_str());
  }
  POINT anchor{static_cast<LONG>(request.anchor.left), static_cast<LONG>(request.anchor.bottom)};
  ClientToScreen(window, &anchor);
  // The menu's own loop runs until the user chooses; the timer keeps the editor and host going meanwhile.
  popupKeepAlive = &request.keepAlive;
  SetTimer(window, kKeepAliveTimer, kKeepAliveMilliseconds, nullptr);
  const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                                     anchor.x, anchor.y, 0, window, nullptr);
  if (alive) KillTimer(window, kKeepAliveTimer);
  popupKeepAlive = nullptr;
  DestroyMenu(menu);
  return chosen > 0 && static_cast<std::size_t>(chosen) <= request.entries.size() ? static_cast<int>(chosen) - 1 : -1;
}
