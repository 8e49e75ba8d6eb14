// SPDX-License-Identifier: MIT
// The toolkit's frame in a real X11 window, driven the way a host's run loop
// drives an editor it embeds: by the window the frame names and by the
// descriptor that turns readable when the window's input arrives.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/validate/host_display.h"
#include "vstgui/cframe.h"

namespace {

struct Press {
  CPoint where;
  long buttons;
  bool operator==(const Press& o) const { return where == o.where && buttons == o.buttons; }
};

// A view over the whole frame that only notes what reaches it.
class PressRecorder : public CView {
 public:
  PressRecorder(const CRect& area, std::vector<Press>& record) : CView(area), presses(record) {}
  void draw(CDrawContext*) override {}
  void mouse(CDrawContext*, CPoint& where, long buttons) override { presses.push_back({where, buttons}); }

 private:
  std::vector<Press>& presses;
};

struct Display : validate::HostDisplay {
  Display() : connection(static_cast<xcb_connection_t*>(system())) {
    EXPECT_TRUE(available()) << "no X server at " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
  }

  std::pair<int, int> size(Window window) {
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window)), nullptr);
    if (g == nullptr) return {0, 0};
    const std::pair<int, int> result(g->width, g->height);
    std::free(g);
    return result;
  }

  // A press as the server would report it, sent straight to the window.
  void press(Window window, int x, int y, std::uint8_t button, std::uint16_t state) {
    xcb_button_press_event_t event{};
    event.response_type = XCB_BUTTON_PRESS;
    event.detail = button;
    event.event = static_cast<xcb_window_t>(window);
    event.event_x = static_cast<std::int16_t>(x);
    event.event_y = static_cast<std::int16_t>(y);
    event.state = state;
    event.same_screen = 1;
    char bytes[32] = {};
    std::memcpy(bytes, &event, sizeof event);
    xcb_send_event(connection, 0, static_cast<xcb_window_t>(window), XCB_EVENT_MASK_BUTTON_PRESS, bytes);
    sync();
  }

  xcb_connection_t* connection;
};

bool readable(int descriptor, int milliseconds) {
  pollfd watched{descriptor, POLLIN, 0};
  return poll(&watched, 1, milliseconds) == 1 && (watched.revents & POLLIN) != 0;
}

const CRect kStrip(0, 0, 255, 30);

TEST(FrameWindow, NamesTheWindowItMadeAndTheDescriptorItsInputArrivesOn) {
  CFrame inMemory(kStrip, nullptr, nullptr);
  EXPECT_EQ(inMemory.getNativeWindow(), 0u);
  EXPECT_EQ(inMemory.getEventDescriptor(), -1);

  Display host;
  const auto parent = host.makeParent(300, 60);
  {
    CFrame frame(kStrip, validate::HostDisplay::handle(parent), nullptr);
    ASSERT_TRUE(frame.isValid());
    host.sync();
    EXPECT_EQ(host.children(parent), std::vector<validate::HostDisplay::Window>{frame.getNativeWindow()});
    EXPECT_EQ(host.size(frame.getNativeWindow()), std::make_pair(255, 30));
    // The frame's own connection, not the host's.
    const int descriptor = frame.getEventDescriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_NE(fcntl(descriptor, F_GETFD), -1);
    EXPECT_NE(descriptor, xcb_get_file_descriptor(host.connection));
  }
  host.sync();
  EXPECT_TRUE(host.children(parent).empty());
  host.destroy(parent);
}

// What a host's descriptor callback does: wait for the descriptor, run one
// round, and find the press handled and nothing more left to read.
TEST(FrameWindow, OneRoundPerReadableDescriptorHandsOnEachPress) {
  Display host;
  const auto parent = host.makeParent(300, 60);
  std::vector<Press> presses;
  CFrame frame(kStrip, validate::HostDisplay::handle(parent), nullptr);
  ASSERT_TRUE(frame.isValid());
  frame.addView(new PressRecorder(kStrip, presses));
  host.sync();
  frame.idle();  // the map's exposure
  const int descriptor = frame.getEventDescriptor();

  struct Case {
    int x, y;
    std::uint8_t button;
    std::uint16_t state;
    long buttons;
  };
  const Case cases[] = {
      {10, 5, 1, 0, kLButton},
      {200, 20, 3, XCB_MOD_MASK_SHIFT, kRButton | kShift},
      {254, 29, 2, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, kMButton | kControl | kAlt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << int(c.button) << " at " << c.x << "," << c.y);
    presses.clear();
    EXPECT_FALSE(readable(descriptor, 0)) << "input left over from the round before";
    host.press(frame.getNativeWindow(), c.x, c.y, c.button, c.state);
    ASSERT_TRUE(readable(descriptor, 2000));
    frame.idle();
    EXPECT_EQ(presses, (std::vector<Press>{{CPoint(c.x, c.y), c.buttons}}));
  }
  // A round with nothing there returns at once and hands on nothing.
  presses.clear();
  frame.idle();
  EXPECT_TRUE(presses.empty());
}

}  // namespace
