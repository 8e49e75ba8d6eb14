// SPDX-License-Identifier: MIT
#include "vstgui/win32/gdi_text.h"

#include "vstgui/cdrawcontext.h"

namespace vstgui::win32 {

std::wstring widen(const char* text) {
  if (text == nullptr || *text == '\0') return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (length <= 1) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  return wide;
}

HFONT createToolkitFont(long pixelSize, long face) {
  // A negative height asks for the em size, not the cell size.
  return CreateFontW(-static_cast<int>(pixelSize), 0, 0, 0, (face & kBoldFace) != 0 ? FW_BOLD : FW_NORMAL,
                     (face & kItalicFace) != 0 ? TRUE : FALSE, (face & kUnderlineFace) != 0 ? TRUE : FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, L"Tahoma");
}

}  // namespace vstgui::win32
