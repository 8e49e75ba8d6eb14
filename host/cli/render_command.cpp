// veltris render IN OUT: the file through the plug-in, as a batch tool would.
#include <CLI/CLI.hpp>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/cli_support.h"
#include "host/cli/commands.h"
#include "host/cli/plugin_session.h"
#include "host/cli/progress.h"
#include "host/lib/audio_file.h"

namespace veltris_cli {
namespace {

// Settings that a plug-in takes up only now and then (Veltris refreshes every
// 10000 samples, then glides its output gain with a time constant of 1/24 s)
// have settled after this much silence, so the file hears them from its
// first sample on.
constexpr std::size_t kSettleFrames = 20000;
constexpr double kSettleSeconds = 1.0;
// Shorter inputs finish before a bar would be worth looking at.
constexpr double kProgressAfterSeconds = 3.0;

struct RenderOptions : RenderFiles {
  bool force = false;
  bool quiet = false;
};

float peakOf(const vsthost::StereoAudio& audio) {
  float peak = 0.f;
  for (const std::vector<float>* channel : {&audio.left, &audio.right})
    for (float sample : *channel) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// Block buffers for however many pins the plug-in declares; pins beyond the
// two file channels are fed silence and their output is dropped.
struct Pins {
  Pins(vst2::int32 count, std::size_t frames)
      : data(static_cast<std::size_t>(std::max(count, 2)), std::vector<float>(frames)) {
    for (auto& channel : data) pointers.push_back(channel.data());
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
};

class Renderer {
public:
  Renderer(vsthost::Plugin& plugin, std::size_t block)
      : plugin_(plugin), block_(block), in_(plugin.effect()->numInputs, block),
        out_(plugin.effect()->numOutputs, block) {}

  // Feeds `frames` of `source` (silence past its end or when null) and hands
  // what comes out to `sink(offset, left, right, count)`.
  template <typename Sink>
  void run(const vsthost::StereoAudio* source, std::size_t frames, Sink&& sink, ProgressBar* bar) {
    const vst2::AEffect& e = *plugin_.effect();
    for (std::size_t start = 0; start < frames; start += block_) {
      const std::size_t count = std::min(frames - start, block_);
      for (auto& channel : in_.data) std::fill(channel.begin(), channel.end(), 0.f);
      if (source) {
        for (std::size_t i = 0; i < count && start + i < source->frames(); ++i) {
          in_.data[0][i] = source->left[start + i];
          in_.data[1][i] = source->right[start + i];
        }
      }
      plugin_.processReplacing(in_.pointers.data(), out_.pointers.data(), static_cast<vst2::int32>(count));
      // A mono-output plug-in is heard on both sides.
      const std::vector<float>& right = e.numOutputs == 1 ? out_.data[0] : out_.data[1];
      sink(start, out_.data[0].data(), right.data(), count);
      if (bar) bar->update(start + count);
    }
  }

private:
  vsthost::Plugin& plugin_;
  std::size_t block_;
  Pins in_;
  Pins out_;
};

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value < 10.0 ? "%.2f s" : "%.1f s", value);
  return text;
}

int run(const RenderOptions& options) {
  const PluginSetup& setup = options.setup;
  parseAssignments(setup.assignments);
  std::string error;
  const int probeFormat = vsthost::outputFormatFor(options.output, 0, error);
  if (probeFormat == 0) throw ToolError(kExitUsage, error);
  if (!options.force && sameFile(options.input, options.output))
    throw ToolError(kExitUsage, "refusing to overwrite the input " + options.input +
                                    " with the output (pass --force to allow it)");
  // Found out now rather than after a long render.
  const std::string outputDir = directoryOf(options.output);
  if (::access(outputDir.c_str(), W_OK) != 0)
    throw ToolError(kExitInput, "cannot write " + options.output + ": " + outputDir +
                                    " is missing or not writable");

  vsthost::StereoAudio input;
  if (!vsthost::readAudio(options.input, input, error)) throw ToolError(kExitInput, error);

  PluginSetup withRate = setup;
  withRate.sampleRate = static_cast<float>(input.sampleRate);
  auto plugin = preparePlugin(withRate, [] {
    vsthost::HostConfig config;
    config.recordCalls = false;
    return config;
  }());
  const vst2::AEffect& e = *plugin->effect();
  const std::string path = pluginPathOf(setup);
  if (!e.processReplacing)
    throw ToolError(kExitPlugin, "plug-in " + path + " does not offer replacing processing");
  if (e.numInputs < 0 || e.numOutputs < 1)
    throw ToolError(kExitPlugin, "plug-in " + path + " declares " + std::to_string(e.numInputs) +
                                     " inputs and " + std::to_string(e.numOutputs) + " outputs");
  // A latency beyond a minute is a broken descriptor, not a plug-in.
  const auto latency = static_cast<std::size_t>(std::clamp(e.initialDelay, 0, 60 * input.sampleRate));

  const auto begun = std::chrono::steady_clock::now();
  const double duration = static_cast<double>(input.frames()) / input.sampleRate;
  ProgressBar bar(!options.quiet && duration > kProgressAfterSeconds, input.frames() + latency);
  Renderer renderer(*plugin, static_cast<std::size_t>(setup.block));
  vsthost::StereoAudio output;
  output.sampleRate = input.sampleRate;
  output.sourceFormat = input.sourceFormat;
  output.left.assign(input.frames(), 0.f);
  output.right.assign(input.frames(), 0.f);
  bool finite = true;

  plugin->resume();
  renderer.run(nullptr, kSettleFrames + static_cast<std::size_t>(kSettleSeconds * input.sampleRate),
               [](std::size_t, const float*, const float*, std::size_t) {}, nullptr);
  // The plug-in's reported latency is taken off the front and made up with
  // silence at the end, so the output lines up with the input.
  renderer.run(&input, input.frames() + latency,
               [&](std::size_t start, const float* left, const float* right, std::size_t count) {
                 for (std::size_t i = 0; i < count; ++i) {
                   if (start + i < latency) continue;
                   const std::size_t at = start + i - latency;
                   output.left[at] = left[i];
                   output.right[at] = right[i];
                   finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                 }
               },
               &bar);
  plugin->suspend();
  plugin->close();
  bar.finish();
  if (!finite)
    throw ToolError(kExitPlugin, "plug-in " + path + " produced non-finite samples; " +
                                     options.output + " was not written");
  if (!vsthost::writeAudio(options.output, output, error)) throw ToolError(kExitInput, error);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();

  if (!options.quiet) {
    const float peakOut = peakOf(output);
    const int subtype = vsthost::outputFormatFor(options.output, input.sourceFormat, error) & SF_FORMAT_SUBMASK;
    const bool integer = subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24;
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.0fx", took > 0 ? duration / took : 0.0);
    std::cerr << "veltris: rendered " << seconds(duration) << " (" << input.frames() << " frames at "
              << input.sampleRate << " Hz) in " << seconds(took) << ", " << speed
              << " real time; peak in " << dbfs(peakOf(input)) << ", peak out " << dbfs(peakOut)
              << (integer && peakOut > 1.f ? " (clipped in the integer output)" : "") << '\n';
  }
  return kExitOk;
}

}  // namespace

void addRenderCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = app.add_subcommand("render", "Process an audio file through the plug-in");
  addRenderOptions(*command, *options, "Input audio file (anything libsndfile reads)",
                   "Output audio file: .wav, .flac, .aiff or .ogg");
  command->add_flag("--force", options->force, "Allow OUT to be the same file as IN");
  command->add_flag("-q,--quiet", options->quiet, "No progress bar and no summary");
  commands.push_back({command, [options] { return run(*options); }});
}

}  // namespace veltris_cli
