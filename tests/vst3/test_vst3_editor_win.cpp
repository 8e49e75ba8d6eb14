// The editor as a VST 3 view in a real Win32 window (under wine in the
// suite): attached to a host window as an HWND, its own timer idling it
// while the host's thread pumps messages, gone with removed().
#include <gtest/gtest.h>
#include <windows.h>

#include "host/validate/host_display.h"
#include "vst3_fixture.h"

namespace vst3host {
namespace {

// Dispatches this thread's messages for a while, as a host's GUI thread does.
void pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  while (GetTickCount() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
}

TEST(Vst3EditorWindows, OpensInTheHostsWindowAndCloses) {
  validate::HostDisplay display;
  // Wine shows windows only with an X server (the suite's vst3_editor run has one).
  if (!display.available()) GTEST_SKIP() << "no display";
  auto instance = newInstance();
  ASSERT_NE(instance, nullptr);
  vst3::IPlugView* view = instance->controller->createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), vst3::kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), vst3::kResultFalse);
  const auto parent = display.makeParent(300, 60);
  EXPECT_NE(view->attached(validate::HostDisplay::handle(parent), "X11EmbedWindowID"), vst3::kResultOk);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(view->attached(validate::HostDisplay::handle(parent), "HWND"), vst3::kResultOk);
    display.sync();
    const auto children = display.children(parent);
    ASSERT_EQ(children.size(), 1u);
    RECT area{};
    GetClientRect(reinterpret_cast<HWND>(children[0]), &area);
    EXPECT_EQ(area.right - area.left, 255);
    EXPECT_EQ(area.bottom - area.top, 30);
    // A value the host sets while the editor idles on its timer.
    instance->controller->setParamNormalized(0, 0.25 * round);
    pump(150);
    ASSERT_EQ(view->removed(), vst3::kResultOk);
    display.sync();
    EXPECT_TRUE(display.children(parent).empty());
  }
  pump(100);  // no timer of a closed editor may fire
  view->release();
  display.destroy(parent);
}

}  // namespace
}  // namespace vst3host
