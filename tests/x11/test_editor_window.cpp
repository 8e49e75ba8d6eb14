// SPDX-License-Identifier: MIT
// The editor in real X11 windows: a parent made the way a host makes it, the
// editor's child inside it, and what becomes of it when parents go away.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/validate/host_display.h"
#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;

// Parents made the way the validator makes them, and a look at their pixels.
struct HostDisplay : validate::HostDisplay {
  HostDisplay() : connection(static_cast<xcb_connection_t*>(system())) {
    EXPECT_TRUE(available()) << "no X server at " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
  }

  xcb_window_t makeParent(int width = 300, int height = 60) {
    return static_cast<xcb_window_t>(validate::HostDisplay::makeParent(width, height));
  }
  std::vector<xcb_window_t> children(xcb_window_t parent) {
    std::vector<xcb_window_t> kids;
    for (Window kid : validate::HostDisplay::children(parent)) kids.push_back(static_cast<xcb_window_t>(kid));
    return kids;
  }

  // 0xRRGGBB of one pixel of a window.
  std::uint32_t pixel(xcb_window_t window, int x, int y) {
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), 1, 1, ~0u),
                            nullptr);
    if (image == nullptr) return 0xFFFFFFFFu;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_image_data(image), 4);
    std::free(image);
    return value & 0xFFFFFF;
  }

  xcb_connection_t* connection;
};

void* asHandle(xcb_window_t window) { return validate::HostDisplay::handle(window); }

void idle(vsthost::Plugin& plugin, int times) {
  for (int i = 0; i < times; ++i) plugin.dispatch(vst2::effEditIdle);
}

TEST(EditorWindow, EmbedsAChildOfTheEditorsSizeAndDrawsTheStrip) {
  HostDisplay host;
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const xcb_window_t parent = host.makeParent();
  ASSERT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(parent)), 1);
  idle(*plugin, 3);
  const auto kids = host.children(parent);
  ASSERT_EQ(kids.size(), 1u);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(host.connection, xcb_get_geometry(host.connection, kids[0]), nullptr);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->width, 255);
  EXPECT_EQ(geometry->height, 30);
  EXPECT_EQ(geometry->x, 0);
  EXPECT_EQ(geometry->y, 0);
  std::free(geometry);
  // The panel's grey-green inside the rim, and the white field of the gain box.
  const std::uint32_t panel = host.pixel(kids[0], 3, 15);
  EXPECT_GT((panel >> 8) & 0xFF, panel & 0xFF) << std::hex << panel;
  EXPECT_EQ(host.pixel(kids[0], 36, 8), 0xFFFFFFu);
  plugin->dispatch(vst2::effEditClose);
  EXPECT_TRUE(host.children(parent).empty());
}

TEST(EditorWindow, SurvivesItsParentBeingDestroyedFirst) {
  HostDisplay host;
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  for (int cycle = 0; cycle < 3; ++cycle) {
    const xcb_window_t parent = host.makeParent();
    ASSERT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(parent)), 1);
    idle(*plugin, 2);
    xcb_destroy_window(host.connection, parent);
    xcb_flush(host.connection);
    plugin->setParameter(0, 0.8f);
    idle(*plugin, 5);
    plugin->dispatch(vst2::effEditClose);
  }
  const xcb_window_t parent = host.makeParent();
  EXPECT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(parent)), 1);
  plugin->dispatch(vst2::effEditClose);
}

TEST(EditorWindow, RefusesAParentThatIsNotAWindow) {
  HostDisplay host;
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const xcb_window_t bogus = xcb_generate_id(host.connection);
  EXPECT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(bogus)), 0);
  plugin->dispatch(vst2::effEditIdle);
  plugin->dispatch(vst2::effEditClose);
  const xcb_window_t parent = host.makeParent();
  EXPECT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(parent)), 1);
  plugin->dispatch(vst2::effEditClose);
}

TEST(EditorWindow, OpensAndClosesManyTimesWithoutLeavingWindows) {
  HostDisplay host;
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const xcb_window_t parent = host.makeParent();
  for (int cycle = 0; cycle < 50; ++cycle) {
    ASSERT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(parent)), 1) << cycle;
    idle(*plugin, 1);
    plugin->dispatch(vst2::effEditClose);
  }
  EXPECT_TRUE(host.children(parent).empty());
}

// Runs a shell script of xdotool steps in the background and idles the given
// plug-ins from this thread (the one that opened their editors) until the
// script has finished, however slow the machine is.
void runPointerScript(const std::string& steps, std::initializer_list<vsthost::Plugin*> plugins) {
  std::string pattern = (std::filesystem::temp_directory_path() / "veltris-pointer-XXXXXX").string();
  char* marker = pattern.data();
  const int fd = mkstemp(marker);
  ASSERT_GE(fd, 0);
  close(fd);
  std::remove(marker);
  const std::string command = "(" + steps + "; touch '" + std::string(marker) + "') >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int i = 0; i < 1000 && access(marker, F_OK) != 0; ++i) {
    for (vsthost::Plugin* plugin : plugins) idle(*plugin, 1);
    usleep(30000);
  }
  EXPECT_EQ(access(marker, F_OK), 0) << "the pointer script did not finish";
  // A last few idles take up what the final steps did.
  for (int i = 0; i < 5; ++i) {
    for (vsthost::Plugin* plugin : plugins) idle(*plugin, 1);
    usleep(30000);
  }
  std::remove(marker);
}
}  // namespace

namespace {

// Several instances at once, each in a parent of its own at a known place on
// the screen, idled from this thread while xdotool moves the real pointer.
TEST(EditorWindow, ARealPointerChoosesABandAndDragsItsGain) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  HostDisplay host;
  auto dragged = loadVeltris();
  auto reference = loadVeltris();
  ASSERT_TRUE(dragged && reference);
  reference->setParameter(0, 0.75f);  // band 1, shown at opening: "10.0 dB"
  const xcb_window_t first = host.makeParent();
  ASSERT_EQ(dragged->dispatch(vst2::effEditOpen, 0, 0, asHandle(first)), 1);
  const xcb_window_t second = host.makeParent();
  const std::uint32_t lower[] = {300};
  xcb_configure_window(host.connection, second, XCB_CONFIG_WINDOW_Y, lower);
  host.sync();
  ASSERT_EQ(reference->dispatch(vst2::effEditOpen, 0, 0, asHandle(second)), 1);
  idle(*dragged, 2);
  idle(*reference, 2);
  dragged->clearCalls();

  // The selector at (6..28, 4..26); its list opens below it with rows of 18
  // pixels, so band 4 sits at y = 26 + 1 + 3 * 18 + 9. Then the gain box
  // (32..86) is dragged 100 pixels to the right.
  runPointerScript(
      "xdotool mousemove 17 15 click 1 && sleep 0.4 && xdotool mousemove 17 90 click 1 && sleep 0.4 && "
      "xdotool mousemove 59 15 mousedown 1 && sleep 0.2 && "
      "for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative 10 0; sleep 0.05; done && "
      "sleep 0.2 && xdotool mouseup 1",
      {dragged.get(), reference.get()});

  EXPECT_FLOAT_EQ(dragged->getParameter(9), 0.75f);
  std::vector<vsthost::HostCall> edits;
  for (const auto& call : dragged->calls()) {
    if (call.opcode == vst2::audioMasterAutomate || call.opcode == vst2::audioMasterBeginEdit ||
        call.opcode == vst2::audioMasterEndEdit) {
      edits.push_back(call);
    }
  }
  // The band choice (begin and end of 44), then the drag of parameter 9.
  ASSERT_GE(edits.size(), 5u);
  EXPECT_EQ(edits[0].opcode, vst2::audioMasterBeginEdit);
  EXPECT_EQ(edits[0].index, 44);
  EXPECT_EQ(edits[1].opcode, vst2::audioMasterEndEdit);
  EXPECT_EQ(edits[2].opcode, vst2::audioMasterBeginEdit);
  EXPECT_EQ(edits[2].index, 9);
  EXPECT_EQ(edits.back().opcode, vst2::audioMasterEndEdit);
  EXPECT_EQ(edits.back().index, 9);
  float last = 0.5f;
  for (std::size_t i = 3; i + 1 < edits.size(); ++i) {
    EXPECT_EQ(edits[i].opcode, vst2::audioMasterAutomate);
    EXPECT_EQ(edits[i].index, 9);
    EXPECT_GE(edits[i].opt, last);
    last = edits[i].opt;
  }
  EXPECT_FLOAT_EQ(last, 0.75f);

  // The dragged box reads like the other instance's "10.0 dB".
  const auto kids = host.children(first);
  const auto referenceKids = host.children(second);
  ASSERT_EQ(kids.size(), 1u);
  ASSERT_EQ(referenceKids.size(), 1u);
  int differing = 0;
  for (int y = 6; y < 24; ++y) {
    for (int x = 32; x < 86; ++x) differing += host.pixel(kids[0], x, y) != host.pixel(referenceKids[0], x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
  dragged->dispatch(vst2::effEditClose);
  reference->dispatch(vst2::effEditClose);
}

}  // namespace

namespace {

TEST(EditorWindow, TheBandListClosesOnEscapeOrAClickOutsideWithoutChoosing) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  HostDisplay host;
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const xcb_window_t parent = host.makeParent();
  ASSERT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(parent)), 1);
  idle(*plugin, 2);
  plugin->clearCalls();
  runPointerScript(
      "xdotool mousemove 17 15 click 1 && sleep 0.4 && xdotool key Escape && sleep 0.4 && "
      "xdotool mousemove 59 15 mousedown 1 && sleep 0.1 && xdotool mousemove_relative 40 0 && sleep 0.2 && "
      "xdotool mouseup 1 && sleep 0.3 && "
      "xdotool mousemove 17 15 click 1 && sleep 0.4 && xdotool mousemove 500 400 click 1 && sleep 0.4 && "
      "xdotool mousemove 59 15 mousedown 1 && sleep 0.1 && xdotool mousemove_relative 40 0 && sleep 0.2 && "
      "xdotool mouseup 1",
      {plugin.get()});
  std::vector<vst2::int32> edited;
  for (const auto& call : plugin->calls()) {
    if (call.opcode == vst2::audioMasterBeginEdit) edited.push_back(call.index);
  }
  // Each dismissal closed the list without choosing a band, so the press that
  // follows it starts a drag of band 1's gain (an open list would take that
  // press as a click outside instead).
  EXPECT_EQ(edited, (std::vector<vst2::int32>{0, 0}));
  EXPECT_FLOAT_EQ(plugin->getParameter(0), 0.7f);
  plugin->dispatch(vst2::effEditClose);
}

}  // namespace

namespace {

int openSockets() {
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    char link[64];
    char target[256];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n > 0 && std::strncmp(target, "socket:", 7) == 0) ++count;
  }
  return count;
}

TEST(EditorWindow, ClosingTheEffectWithTheEditorOpenHandsBackTheWindowAndConnection) {
  HostDisplay host;
  const int baseline = openSockets();
  {
    auto plugin = loadVeltris();
    ASSERT_TRUE(plugin);
    const xcb_window_t parent = host.makeParent();
    ASSERT_EQ(plugin->dispatch(vst2::effEditOpen, 0, 0, asHandle(parent)), 1);
    idle(*plugin, 2);
    EXPECT_EQ(openSockets(), baseline + 1) << "the editor's own display connection";
    plugin->close();
    EXPECT_EQ(openSockets(), baseline);
    EXPECT_TRUE(host.children(parent).empty());
  }
}

}  // namespace
