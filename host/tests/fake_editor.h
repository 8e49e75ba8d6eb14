// SPDX-License-Identifier: MIT
// A tiny editor for the fake plug-in, so the host's embedding is tested
// without the real one: an xcb child window inside the host's window, a
// solid background with a square painted on every expose, and a click that
// reports an edit of parameter 0 the way a real editor's drag does.
#pragma once

#include "vst2/aeffect.h"

namespace fakeeditor {

constexpr vst2::int16 kWidth = 120;
constexpr vst2::int16 kHeight = 40;
constexpr unsigned kBackground = 0x3366cc;
constexpr unsigned kSquare = 0xcc3333;
constexpr int kSquareLeft = 10, kSquareTop = 10, kSquareSize = 20;
// What a click sets parameter 0 to.
constexpr float kClickValue = 0.75f;

struct Editor;

Editor* create(vst2::AEffect* effect, vst2::HostCallback host, void (*setValue)(vst2::AEffect*, float));
void destroy(Editor* editor);
// effEditGetRect, effEditOpen, effEditClose and effEditIdle.
vst2::intptr dispatch(Editor* editor, vst2::int32 opcode, void* ptr);

}  // namespace fakeeditor
