// SPDX-License-Identifier: MIT
// The equaliser behind LV2's plug-in interface. Port values in real units
// become the same parameter sets a VST 2 host makes, so the refresh, the glide
// and the meter run exactly as they do there; the effect itself is unchanged.
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "core/eq_effect.h"
#include "lv2/port_layout.h"

namespace {

using veltris_lv2::ControlPort;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Lv2Equaliser {
 public:
  explicit Lv2Equaliser(double rate) : effect(nullptr) {
    // A rate float cannot hold, or NaN, becomes one the effect refuses, so the
    // effect keeps its own default as it would in VST 2.
    const bool representable = rate >= 0.0 && rate <= static_cast<double>(std::numeric_limits<float>::max());
    effect.setSampleRate(representable ? static_cast<float>(rate) : 0.0f);
    for (std::uint32_t port = 0; port < veltris_lv2::kPortCount; ++port) {
      controls[port] = veltris_lv2::controlPort(port);
      applied[port] = controls[port].defaultValue;
    }
  }

  void connect(std::uint32_t port, void* data) {
    if (port < veltris_lv2::kPortCount) buffers[port] = static_cast<float*>(data);
  }

  void activate() {
    effect.resume();
    awaitingFirstRun = true;
  }

  void deactivate() { effect.suspend(); }

  void run(std::uint32_t frames) {
    // What a host sets before it starts is in the ports at the first run; the
    // effect hears it as a VST 2 effect hears settings made before resume.
    if (applyControlPorts() && awaitingFirstRun) effect.resume();
    awaitingFirstRun = false;

    float* in[2] = {buffers[veltris_lv2::kAudioInLeft], buffers[veltris_lv2::kAudioInRight]};
    float* out[2] = {buffers[veltris_lv2::kAudioOutLeft], buffers[veltris_lv2::kAudioOutRight]};
    if (in[0] == nullptr || in[1] == nullptr || out[0] == nullptr || out[1] == nullptr) {
      for (float* channel : out) {
        if (channel != nullptr) std::fill(channel, channel + frames, 0.0f);
      }
    } else {
      constexpr std::uint32_t kMostPerCall = static_cast<std::uint32_t>(std::numeric_limits<vst2::int32>::max());
      for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t count = std::min(frames - done, kMostPerCall);
        float* inputs[2] = {in[0] + done, in[1] + done};
        float* outputs[2] = {out[0] + done, out[1] + done};
        effect.processReplacing(inputs, outputs, static_cast<vst2::int32>(count));
        done += count;
      }
    }
    if (float* level = buffers[veltris_lv2::kLevelPort]) {
      *level = veltris_lv2::levelDbfs(effect.getParameter(eq::kMeterIndex));
    }
  }

 private:
  // Hands each port that changed since the last run to the effect; a port
  // still at its default leaves the effect's own default value alone.
  bool applyControlPorts() {
    bool changed = false;
    for (std::uint32_t port = veltris_lv2::kFirstBandPort; port <= veltris_lv2::kOutputGainPort; ++port) {
      const float* value = buffers[port];
      if (value == nullptr || sameBits(*value, applied[port])) continue;
      applied[port] = *value;
      const ControlPort& c = controls[port];
      effect.setParameter(c.parameter, veltris_lv2::parameterValue(c.quantity, *value));
      changed = true;
    }
    const float* enabled = buffers[veltris_lv2::kEnabledPort];
    if (enabled != nullptr && !sameBits(*enabled, applied[veltris_lv2::kEnabledPort])) {
      applied[veltris_lv2::kEnabledPort] = *enabled;
      effect.setBypass(veltris_lv2::parameterValue(eq::Quantity::bypass, *enabled) >= 0.5f);
      changed = true;
    }
    return changed;
  }

  EqEffect effect;
  ControlPort controls[veltris_lv2::kPortCount];
  float* buffers[veltris_lv2::kPortCount] = {};
  float applied[veltris_lv2::kPortCount] = {};
  bool awaitingFirstRun = true;
};

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
  try {
    return new (std::nothrow) Lv2Equaliser(rate);
  } catch (...) {
    // Nothing may escape into the host.
    return nullptr;
  }
}

Lv2Equaliser* self(LV2_Handle handle) { return static_cast<Lv2Equaliser*>(handle); }

void connectPort(LV2_Handle handle, uint32_t port, void* data) { self(handle)->connect(port, data); }
void activate(LV2_Handle handle) { self(handle)->activate(); }
void run(LV2_Handle handle, uint32_t frames) { self(handle)->run(frames); }
void deactivate(LV2_Handle handle) { self(handle)->deactivate(); }
void cleanup(LV2_Handle handle) { delete self(handle); }
const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {
    veltris_lv2::kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &kDescriptor : nullptr; }
