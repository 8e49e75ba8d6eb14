// SPDX-License-Identifier: MIT
// The effect base: owns the descriptor handed to the host, turns opcodes into
// virtual calls, and talks back to the host through its callback. It knows
// nothing of any particular effect.
#pragma once

#include <atomic>

#include "vst2/aeffect.h"

class AEffEditor;

class AudioEffect {
 public:
  AudioEffect(vst2::HostCallback host, vst2::int32 programCount, vst2::int32 paramCount);
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  vst2::AEffect* getAeffect() { return &cEffect; }

  // Set-up, called by the effect while it is being built.
  void setNumInputs(vst2::int32 count) { cEffect.numInputs = count; }
  void setNumOutputs(vst2::int32 count) { cEffect.numOutputs = count; }
  void setUniqueID(vst2::int32 id) { cEffect.uniqueID = id; }
  void setVersion(vst2::int32 version) { cEffect.version = version; }
  void canMono(bool state = true) { setFlag(vst2::flags::kCanMono, state); }
  void canProcessReplacing(bool state = true) { setFlag(vst2::flags::kCanReplacing, state); }
  virtual void setEditor(AEffEditor* newEditor);
  AEffEditor* getEditor() const { return editor; }

  // Lifecycle.
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}

  // Programs.
  virtual void setProgram(vst2::int32 program) { curProgram.store(program, std::memory_order_relaxed); }
  virtual vst2::int32 getProgram() { return curProgram.load(std::memory_order_relaxed); }
  virtual void setProgramName(char* /*name*/) {}
  virtual void getProgramName(char* /*name*/) {}

  // Parameters.
  virtual void setParameter(vst2::int32 /*index*/, float /*value*/) {}
  virtual float getParameter(vst2::int32 /*index*/) { return 0.0f; }
  virtual void setParameterAutomated(vst2::int32 index, float value);
  virtual void getParameterLabel(vst2::int32 /*index*/, char* /*label*/) {}
  virtual void getParameterDisplay(vst2::int32 /*index*/, char* /*text*/) {}
  virtual void getParameterName(vst2::int32 /*index*/, char* /*text*/) {}

  // Stream set-up. Rates below kMinSampleRate or not finite never reach the store.
  static constexpr float kMinSampleRate = 1.0f;
  virtual void setSampleRate(float rate);
  virtual void setBlockSize(vst2::int32 frames) { blockSize.store(frames, std::memory_order_relaxed); }
  float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
  vst2::int32 getBlockSize() const { return blockSize.load(std::memory_order_relaxed); }

  // Audio.
  virtual void process(float** /*inputs*/, float** /*outputs*/, vst2::int32 /*frames*/) {}
  virtual void processReplacing(float** /*inputs*/, float** /*outputs*/, vst2::int32 /*frames*/) {}

  virtual vst2::intptr dispatcher(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr, float opt);

  vst2::int32 getNumPrograms() const { return cEffect.numPrograms; }
  vst2::int32 getNumParams() const { return cEffect.numParams; }

 protected:
  vst2::intptr callHost(vst2::int32 opcode, vst2::int32 index = 0, vst2::intptr value = 0, void* ptr = nullptr,
                        float opt = 0.0f);
  void setFlag(vst2::int32 flag, bool state);

  vst2::HostCallback audioMaster;
  AEffEditor* editor = nullptr;
  // Read by parameter changes on any thread while the host's thread selects programs.
  std::atomic<vst2::int32> curProgram{0};
  vst2::AEffect cEffect;

 private:
  std::atomic<float> sampleRate{44100.0f};
  std::atomic<vst2::int32> blockSize{1024};
};
