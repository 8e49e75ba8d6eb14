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

 protected:
  // Designs the whole coefficient table from the current values and the sample rate.
  void computeCoefficients(dsp::CoefficientTable& table);
  dsp::BandValues currentBandValues() const;
  // For callers that run while no processing can: construction and resume.
  void installCoefficients();
  // Designs the table the audio path runs and remembers what from.
  void designTableInUse(const dsp::BandValues& values, float rate);
  void refresh();
  EqProgram* currentProgram();

  std::atomic<float> bandGain[dsp::kBandCount + 1];
  std::atomic<float> bandWidth[dsp::kBandCount + 1];
  std::atomic<float> bandFreq[dsp::kBandCount + 1];
  std::atomic<float> outGain{0.5f};
  std::atomic<float> serialValue{0.0f};
  std::atomic<float> meterValue{0.0f};
  std::atomic<float> bandExtra[dsp::kBandCount + 1];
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
