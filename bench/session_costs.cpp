// SPDX-License-Identifier: MIT
#include "session_costs.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/cli/cli_support.h"
#include "host/cli/embedded_editor.h"
#include "host/cli/x11_window.h"
#include "host/lib/plugin.h"
#include "peer_settings.h"
#include "subjects.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 != 0 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

vsthost::HostConfig quietHost() {
  vsthost::HostConfig config;
  config.sampleRateAnswer = kSampleRate;
  config.blockSizeAnswer = 1024;
  config.recordCalls = false;
  return config;
}

// Whether any pixel of a strip through the middle of the window is not the
// background: the editor has drawn.
bool stripDrawn(const veltris_cli::X11Connection& x, xcb_window_t window, int width, int height) {
  const int rows = std::min(height, 32);
  const auto cookie =
      xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, static_cast<std::int16_t>((height - rows) / 2),
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), 0x00ffffffu);
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(x.get(), cookie, nullptr),
                                                                     &std::free);
  if (!reply) return false;
  const std::uint8_t* data = xcb_get_image_data(reply.get());
  const int length = xcb_get_image_data_length(reply.get());
  return std::any_of(data, data + length, [](std::uint8_t byte) { return byte != 0; });
}

// The window or, where an editor draws in a child window of another depth
// (whose pixels the parent's image leaves undefined), any of its children.
bool drawn(const veltris_cli::X11Connection& x, xcb_window_t window, int width, int height) {
  if (stripDrawn(x, window, width, height)) return true;
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr), &std::free);
  if (!tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), children[i]), nullptr), &std::free);
    if (geometry && geometry->width > 0 && geometry->height > 0 &&
        stripDrawn(x, children[i], geometry->width, geometry->height)) {
      return true;
    }
  }
  return false;
}

}  // namespace

double instantiationMs(const std::string& path, int cycles, std::string& why) {
  // One instance holds the library, so each cycle measures the plug-in, not the loader.
  auto keep = vsthost::Plugin::load(path, why, quietHost());
  if (!keep) return -1.0;
  std::vector<double> times;
  for (int i = 0; i < cycles; ++i) {
    const auto start = Clock::now();
    auto plugin = vsthost::Plugin::load(path, why, quietHost());
    if (!plugin) return -1.0;
    plugin->open();
    plugin->setSampleRate(kSampleRate);
    plugin->resume();
    times.push_back(msSince(start));
    plugin->close();
  }
  return median(times);
}

double editorOpenMs(const std::string& path, int cycles, std::string& why) {
  if (std::getenv("DISPLAY") == nullptr) {
    why = "no X display";
    return -1.0;
  }
  try {
    auto keep = vsthost::Plugin::load(path, why, quietHost());
    if (!keep) return -1.0;
    veltris_cli::X11Connection x;
    std::vector<double> times;
    for (int i = 0; i < cycles; ++i) {
      auto plugin = vsthost::Plugin::load(path, why, quietHost());
      if (!plugin) return -1.0;
      plugin->open();
      plugin->setSampleRate(kSampleRate);
      plugin->resume();
      // Some editors give their size only once open: they get a window of
      // a common size.
      veltris_cli::EditorSize size{1024, 640};
      try {
        size = veltris_cli::editorSize(*plugin, path);
      } catch (const veltris_cli::ToolError&) {
      }
      veltris_cli::HostWindow window(x, {size.width, size.height, "veltris_bench", false});
      window.map();
      x.sync();
      const auto start = Clock::now();
      {
        veltris_cli::EmbeddedEditor editor(*plugin, window.id(), path);
        // An editor that gave no size before opening may give it now; the
        // window takes it, as hosts do.
        try {
          const veltris_cli::EditorSize opened = veltris_cli::editorSize(*plugin, path);
          if (opened.width != size.width || opened.height != size.height) {
            size = opened;
            const std::uint32_t extent[] = {static_cast<std::uint32_t>(size.width),
                                            static_cast<std::uint32_t>(size.height)};
            xcb_configure_window(x.get(), window.id(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, extent);
          }
        } catch (const veltris_cli::ToolError&) {
        }
        bool shown = false;
        while (!shown && msSince(start) < 10000.0) {
          editor.idle();
          x.sync();
          shown = drawn(x, window.id(), size.width, size.height);
        }
        if (!shown) {
          why = "the editor drew nothing within 10 s";
          return -1.0;
        }
        times.push_back(msSince(start));
      }
      plugin->close();
    }
    return median(times);
  } catch (const veltris_cli::ToolError& error) {
    why = error.what();
    return -1.0;
  }
}

InstanceCost instancesInTurn(const std::string& path, int count, int rounds, std::string& why) {
  constexpr int kBlock = 64;
  constexpr int kBlocks = 256;  // 16384 frames per instance and round
  std::vector<std::unique_ptr<Subject>> instances;
  for (int i = 0; i < count; ++i) {
    auto subject = pluginSubject("Veltris", path, true, why);
    if (!subject || !setUpVeltris(*subject->plugin, why) || !settle(*subject, why)) return {-1.0, -1.0};
    instances.push_back(std::move(subject));
  }
  // Every track has buffers of its own, as in a session.
  std::vector<std::vector<float>> buffers(4 * static_cast<std::size_t>(count), std::vector<float>(kBlock));
  unsigned state = 11;
  for (auto& buffer : buffers) {
    for (float& sample : buffer) {
      state = state * 1664525u + 1013904223u;
      sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
  }
  auto time = [&](int n) {
    const auto start = Clock::now();
    for (int b = 0; b < kBlocks; ++b) {
      for (int i = 0; i < n; ++i) {
        float* in[2] = {buffers[4 * i].data(), buffers[4 * i + 1].data()};
        float* out[2] = {buffers[4 * i + 2].data(), buffers[4 * i + 3].data()};
        instances[static_cast<std::size_t>(i)]->process(in, out, kBlock);
      }
    }
    return msSince(start) * 1e6 / (static_cast<double>(kBlocks) * kBlock * n);
  };
  std::vector<double> alone, inTurn;
  for (int r = 0; r < rounds; ++r) {
    alone.push_back(time(1));
    inTurn.push_back(time(count));
  }
  return {median(alone), median(inTurn)};
}

}  // namespace bench
