// SPDX-License-Identifier: MIT
#include "host/tests/fake_editor.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fakeeditor {

struct Editor {
  vst2::AEffect* effect = nullptr;
  vst2::HostCallback host = nullptr;
  void (*setValue)(vst2::AEffect*, float) = nullptr;
  vst2::ERect rect{0, 0, kHeight, kWidth};
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = 0;
  xcb_gcontext_t square = 0;
  std::thread::id thread;
  int idles = 0;
};

namespace {

// A host that idles or closes from another thread than the one that opened
// the editor breaks the editor's toolkit; make that impossible to miss.
void requireOpeningThread(const Editor& editor, const char* call) {
  if (std::this_thread::get_id() == editor.thread) return;
  std::fprintf(stderr, "fake editor: %s from another thread than effEditOpen\n", call);
  std::abort();
}

void paint(Editor& editor) {
  const xcb_rectangle_t square{kSquareLeft, kSquareTop, kSquareSize, kSquareSize};
  xcb_poly_fill_rectangle(editor.connection, editor.window, editor.square, 1, &square);
  xcb_flush(editor.connection);
}

void click(Editor& editor) {
  editor.host(editor.effect, vst2::audioMasterBeginEdit, 0, 0, nullptr, 0.f);
  editor.setValue(editor.effect, kClickValue);
  editor.host(editor.effect, vst2::audioMasterAutomate, 0, 0, nullptr, kClickValue);
  editor.host(editor.effect, vst2::audioMasterEndEdit, 0, 0, nullptr, 0.f);
}

vst2::intptr open(Editor& editor, void* parent) {
  if (editor.connection) return 0;
  editor.connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(editor.connection)) {
    xcb_disconnect(editor.connection);
    editor.connection = nullptr;
    return 0;
  }
  editor.thread = std::this_thread::get_id();
  editor.idles = 0;
  xcb_connection_t* c = editor.connection;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  editor.window = xcb_generate_id(c);
  const std::uint32_t values[] = {kBackground, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, editor.window,
                    static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(parent)), 0, 0, kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  editor.square = xcb_generate_id(c);
  const std::uint32_t colour[] = {kSquare};
  xcb_create_gc(c, editor.square, editor.window, XCB_GC_FOREGROUND, colour);
  xcb_map_window(c, editor.window);
  xcb_flush(c);
  return 1;
}

void idle(Editor& editor) {
  requireOpeningThread(editor, "effEditIdle");
  ++editor.idles;
  while (xcb_generic_event_t* event = xcb_poll_for_event(editor.connection)) {
    const int type = event->response_type & 0x7f;
    std::free(event);
    if (type == XCB_EXPOSE) paint(editor);
    if (type == XCB_BUTTON_PRESS) click(editor);
  }
}

void close(Editor& editor) {
  if (!editor.connection) return;
  requireOpeningThread(editor, "effEditClose");
  std::fprintf(stderr, "fake editor: closed after %d idles\n", editor.idles);
  xcb_destroy_window(editor.connection, editor.window);
  xcb_disconnect(editor.connection);
  editor.connection = nullptr;
}

}  // namespace

Editor* create(vst2::AEffect* effect, vst2::HostCallback host, void (*setValue)(vst2::AEffect*, float)) {
  auto* editor = new Editor;
  editor->effect = effect;
  editor->host = host;
  editor->setValue = setValue;
  return editor;
}

void destroy(Editor* editor) {
  close(*editor);
  delete editor;
}

vst2::intptr dispatch(Editor* editor, vst2::int32 opcode, void* ptr) {
  switch (opcode) {
    case vst2::effEditGetRect:
      *static_cast<vst2::ERect**>(ptr) = &editor->rect;
      return 1;
    case vst2::effEditOpen:
      return open(*editor, ptr);
    case vst2::effEditClose:
      close(*editor);
      return 1;
    case vst2::effEditIdle:
      if (editor->connection) idle(*editor);
      return 1;
    default:
      return 0;
  }
}

}  // namespace fakeeditor
