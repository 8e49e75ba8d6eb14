// veltris render IN OUT on Windows: the same processing as the Linux tool's
// render (silence first so settings have settled, latency taken off the
// front), with WAV files only.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/cli/cli_support.h"
#include "host/cli/commands.h"
#include "host/cli/plugin_session.h"
#include "host/lib/audio_file.h"

namespace veltris_cli {
namespace {

// As in the Linux tool: Veltris refreshes every 10000 samples and then glides
// its output gain, so this much silence lets the file hear the settings from
// its first sample on.
constexpr std::size_t kSettleFrames = 20000;
constexpr double kSettleSeconds = 1.0;

using RenderOptions = RenderFiles;

// Runs `frames` of `source` (silence past its end or when null) through the
// plug-in in blocks and hands each block's output to `sink`.
template <typename Sink>
void runThrough(vsthost::Plugin& plugin, std::size_t block, const vsthost::StereoAudio* source,
                std::size_t frames, Sink&& sink) {
  const vst2::AEffect& e = *plugin.effect();
  const auto pins = static_cast<std::size_t>(std::max({e.numInputs, e.numOutputs, 2}));
  std::vector<std::vector<float>> in(pins, std::vector<float>(block)), out(pins, std::vector<float>(block));
  std::vector<float*> inPointers, outPointers;
  for (std::size_t c = 0; c < pins; ++c) {
    inPointers.push_back(in[c].data());
    outPointers.push_back(out[c].data());
  }
  for (std::size_t start = 0; start < frames; start += block) {
    const std::size_t count = std::min(frames - start, block);
    for (auto& channel : in) std::fill(channel.begin(), channel.end(), 0.f);
    for (std::size_t i = 0; source != nullptr && i < count && start + i < source->frames(); ++i) {
      in[0][i] = source->left[start + i];
      in[1][i] = source->right[start + i];
    }
    plugin.processReplacing(inPointers.data(), outPointers.data(), static_cast<vst2::int32>(count));
    sink(start, out[0].data(), (e.numOutputs == 1 ? out[0] : out[1]).data(), count);
  }
}

int run(const RenderOptions& options) {
  parseAssignments(options.setup.assignments);
  std::string error;
  if (vsthost::outputFormatFor(options.output, 0, error) == 0) throw ToolError(kExitUsage, error);
  if (sameFile(options.input, options.output))
    throw ToolError(kExitUsage, "refusing to overwrite the input " + options.input + " with the output");
  vsthost::StereoAudio input;
  if (!vsthost::readAudio(options.input, input, error)) throw ToolError(kExitInput, error);

  PluginSetup setup = options.setup;
  setup.sampleRate = static_cast<float>(input.sampleRate);
  vsthost::HostConfig config;
  config.recordCalls = false;
  auto plugin = preparePlugin(setup, config);
  const vst2::AEffect& e = *plugin->effect();
  if (!e.processReplacing) throw ToolError(kExitPlugin, "the plug-in does not offer replacing processing");
  if (e.numInputs < 0 || e.numOutputs < 1) throw ToolError(kExitPlugin, "the plug-in declares no outputs");
  const auto latency = static_cast<std::size_t>(std::clamp(e.initialDelay, 0, 60 * input.sampleRate));
  const auto block = static_cast<std::size_t>(setup.block);

  vsthost::StereoAudio output;
  output.sampleRate = input.sampleRate;
  output.left.assign(input.frames(), 0.f);
  output.right.assign(input.frames(), 0.f);
  bool finite = true;
  plugin->resume();
  runThrough(*plugin, block, nullptr, kSettleFrames + static_cast<std::size_t>(kSettleSeconds * input.sampleRate),
             [](std::size_t, const float*, const float*, std::size_t) {});
  runThrough(*plugin, block, &input, input.frames() + latency,
             [&](std::size_t start, const float* left, const float* right, std::size_t count) {
               for (std::size_t i = 0; i < count; ++i) {
                 if (start + i < latency) continue;
                 const std::size_t at = start + i - latency;
                 output.left[at] = left[i];
                 output.right[at] = right[i];
                 finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
               }
             });
  plugin->suspend();
  plugin->close();
  if (!finite) throw ToolError(kExitPlugin, "the plug-in produced non-finite samples; nothing was written");
  if (!vsthost::writeAudio(options.output, output, error)) throw ToolError(kExitInput, error);
  return kExitOk;
}

}  // namespace

void addRenderCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = app.add_subcommand("render", "Process a WAV file through the plug-in");
  addRenderOptions(*command, *options, "Input WAV file", "Output WAV file (32-bit float)");
  commands.push_back({command, [options] { return run(*options); }});
}

}  // namespace veltris_cli
