// SPDX-License-Identifier: MIT
// The equaliser as the host drives it: 45 parameters, one program, identity,
// and the processing state behind process and processReplacing.
#pragma once

#include <atomic>

#include "core/eq_program.h"
#include "core/product.h"
#include "core/refresh_interval.h"
#include "dsp/cascade.h"
#include "dsp/coefficient_mailbox.h"
#include "dsp/level_meter.h"
#include "dsp/parameter_layout.h"
#include "vst2/audioeffectx.h"

namespace eq {
constexpr vst2::int32 kNumPrograms = 1;
// Samples of the bypass's crossfade at a rate: a whole number, at least 1.
vst2::int32 bypassFadeLength(float sampleRate);
}  // namespace eq

class EqEffect : public AudioEffectX {
 public:
  explicit EqEffect(vst2::HostCallback host);
  ~EqEffect() override;

  void setParameter(vst2::int32 index, float value) override;
  float getParameter(vst2::int32 index) override;
  void process(float** inputs, float** outputs, vst2::int32 sampleFrames) override;
  void processReplacing(float** inputs, float** outputs, vst2::int32 sampleFrames) override;
  void setProgram(vst2::int32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(vst2::int32 index, char* label) override;
  void getParameterDisplay(vst2::int32 index, char* text) override;
  void getParameterName(vst2::int32 index, char* text) override;
  void suspend() override;
  void resume() override;
  void setSampleRate(float rate) override;
  bool getProgramNameIndexed(vst2::int32 category, vst2::int32 index, char* text) override;
  vst2::int32 getPlugCategory() override { return vst2::kCategoryEffect; }
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  vst2::int32 getVendorVersion() override { return eq::kVendorVersion; }

  void processBlock(float** inputs, float** outputs, vst2::int32 sampleFrames, bool replacing);

  // The bypass that VST 2 does not expose (index eq::kBypassIndex of the
  // table): the output crossfades to the input over about 10 ms and is then
  // the input bit for bit, while the filters keep running so that switching
  // back continues the sound. From any thread.
  void setBypass(bool on) { bypassOn.store(on, std::memory_order_relaxed); }
  bool isBypassed() const { return bypassOn.load(std::memory_order_relaxed); }

 protected:
  // Designs the whole coefficient table from the current values and the sample rate.
  void computeCoefficients(dsp::CoefficientTable& table);
  dsp::BandValues currentBandValues() const;
  // For callers that run while no processing can: construction and resume.
  void installCoefficients();
  // Designs the table the audio path runs and remembers what from.
  void designTableInUse(const dsp::BandValues& values, float rate);
  void refresh();
  // A stretch of processBlock while the bypass is on or fading.
  void runCrossfading(const dsp::StereoBuffers& buffers, vst2::int32 first, vst2::int32 count, bool replacing,
                      bool bypass);
  EqProgram* currentProgram();

  std::atomic<float> bandGain[dsp::kBandCount + 1];
  std::atomic<float> bandWidth[dsp::kBandCount + 1];
  std::atomic<float> bandFreq[dsp::kBandCount + 1];
  std::atomic<float> outGain;
  std::atomic<float> serialValue{0.0f};
  std::atomic<float> meterValue{0.0f};
  std::atomic<float> bandExtra[dsp::kBandCount + 1];
  std::atomic<bool> bypassOn{false};
  EqProgram* programs = nullptr;

  // What only the audio thread touches. Construction and resume set it up too,
  // when no processing can run; every other thread reaches the audio path
  // through the atomics above and the mailbox below, never through this.
  struct AudioThreadState {
    // The table in use. It changes at a refresh, or when the audio thread
    // takes a table that setProgram posted.
    dsp::CoefficientTable coefficients{};
    dsp::CascadeState histories{};
    dsp::GainState gain{1.0f, 1.0f};
    vst2::int32 sampleCounter = 0;
    LevelMeter levelMeter;
    // How far the output has faded from the equalised signal (0) to the
    // input (bypassFadeLength), and the equalised signal of the stretch
    // being faded.
    vst2::int32 bypassFade = 0;
    vst2::int32 bypassFadeLength = 1;
    static constexpr vst2::int32 kFadeChunk = 256;
    alignas(32) float equalised[2][kFadeChunk];
    // What the table in use was designed from, so that a refresh with nothing
    // changed spends no transcendental functions on the audio thread.
    struct DesignInputs {
      bool known = false;
      dsp::BandValues values{};
      float sampleRate = 0.0f;
    } tableInputs;
  } audio;
  dsp::CoefficientMailbox pendingCoefficients;
};
