#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/cli_support.h"
#include "host/cli/commands.h"
#include "host/cli/parameter_assignment.h"
#include "host/lib/audio_file.h"
#include "host/lib/plugin.h"

namespace veltris_cli {
namespace {

float peakOf(const vsthost::StereoAudio& audio) {
  float peak = 0.f;
  for (const std::vector<float>* channel : {&audio.left, &audio.right})
    for (float sample : *channel) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// Block buffers for however many pins the plug-in declares; pins beyond the
// two file channels are fed silence and their output is dropped.
struct Pins {
  Pins(vst2::int32 count, int frames)
      : data(static_cast<std::size_t>(std::max(count, 2)), std::vector<float>(static_cast<std::size_t>(frames))) {
    for (auto& channel : data) pointers.push_back(channel.data());
  }
  void clear() {
    for (auto& channel : data) std::fill(channel.begin(), channel.end(), 0.f);
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
};

bool renderThrough(vsthost::Plugin& plugin, const vsthost::StereoAudio& input,
                   vsthost::StereoAudio& output, int block) {
  const vst2::AEffect& e = *plugin.effect();
  Pins in(e.numInputs, block);
  Pins out(e.numOutputs, block);
  output.left.assign(input.frames(), 0.f);
  output.right.assign(input.frames(), 0.f);
  for (std::size_t start = 0; start < input.frames(); start += static_cast<std::size_t>(block)) {
    const std::size_t count = std::min(input.frames() - start, static_cast<std::size_t>(block));
    const auto from = static_cast<std::ptrdiff_t>(start);
    const auto to = static_cast<std::ptrdiff_t>(start + count);
    in.clear();
    out.clear();
    std::copy(input.left.begin() + from, input.left.begin() + to, in.data[0].begin());
    std::copy(input.right.begin() + from, input.right.begin() + to, in.data[1].begin());
    plugin.processReplacing(in.pointers.data(), out.pointers.data(), static_cast<vst2::int32>(count));
    // A mono-output plug-in is heard on both sides.
    const std::vector<float>& right = e.numOutputs == 1 ? out.data[0] : out.data[1];
    std::copy(out.data[0].begin(), out.data[0].begin() + static_cast<std::ptrdiff_t>(count),
              output.left.begin() + from);
    std::copy(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(count),
              output.right.begin() + from);
  }
  const auto finite = [](float sample) { return std::isfinite(sample); };
  return std::all_of(output.left.begin(), output.left.end(), finite) &&
         std::all_of(output.right.begin(), output.right.end(), finite);
}

}  // namespace

int runRender(const RenderOptions& options) {
  std::vector<ParameterAssignment> assignments;
  std::string error;
  for (const std::string& text : options.assignments) {
    ParameterAssignment assignment;
    if (!parseAssignment(text, assignment, error)) return fail(error, kExitUsage);
    assignments.push_back(assignment);
  }
  if (vsthost::outputFormatFor(options.output, 0, error) == 0) return fail(error, kExitUsage);
  if (!options.force && sameFile(options.input, options.output))
    return fail("refusing to overwrite the input " + options.input + " (pass --force to allow it)");

  vsthost::StereoAudio input;
  if (!vsthost::readAudio(options.input, input, error)) return fail(error);

  const std::string path = options.plugin.empty() ? defaultPluginPath() : options.plugin;
  vsthost::HostConfig config;
  config.sampleRateAnswer = static_cast<float>(input.sampleRate);
  config.blockSizeAnswer = options.block;
  auto plugin = vsthost::Plugin::load(path, error, config);
  if (!plugin) return fail(error);
  plugin->open();
  const vst2::AEffect& e = *plugin->effect();
  if (!e.processReplacing)
    return fail("plug-in " + path + " does not offer replacing processing");
  if (e.numInputs < 0 || e.numOutputs < 1)
    return fail("plug-in " + path + " declares " + std::to_string(e.numInputs) + " inputs and " +
                std::to_string(e.numOutputs) + " outputs");

  plugin->setSampleRate(static_cast<float>(input.sampleRate));
  plugin->setBlockSize(options.block);
  plugin->resume();

  std::vector<std::string> names;
  for (vst2::int32 i = 0; i < e.numParams; ++i) names.push_back(plugin->paramName(i));
  for (const ParameterAssignment& assignment : assignments) {
    int index = 0;
    if (!resolveParameter(assignment.target, names, index, error)) return fail(error, kExitUsage);
    plugin->setParameter(index, assignment.value);
  }

  vsthost::StereoAudio output;
  output.sampleRate = input.sampleRate;
  output.sourceFormat = input.sourceFormat;
  const bool finite = renderThrough(*plugin, input, output, options.block);
  plugin->suspend();
  plugin->close();
  if (!finite) return fail("plug-in " + path + " produced non-finite samples; nothing written");
  if (!vsthost::writeAudio(options.output, output, error)) return fail(error);

  if (!options.quiet) {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f s",
                  static_cast<double>(input.frames()) / static_cast<double>(input.sampleRate));
    std::cerr << "veltris: rendered " << duration << " (" << input.frames() << " frames at "
              << input.sampleRate << " Hz), peak in " << dbfs(peakOf(input)) << ", peak out "
              << dbfs(peakOf(output)) << '\n';
  }
  return kExitOk;
}

}  // namespace veltris_cli
