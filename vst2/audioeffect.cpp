// SPDX-License-Identifier: MIT
#include "vst2/audioeffect.h"

#include <cmath>

#include "vst2/aeffeditor.h"
#include "vst2/guarded_text.h"

namespace {

constexpr std::size_t kParamTextBytes = vst2::limits::kParamText + 1;  // eight characters and the zero

AudioEffect* owner(vst2::AEffect* effect) {
  return effect != nullptr ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

// The host's calls come in here. Nothing may unwind into the host, whose
// frames know nothing of C++: a call that throws answers as one with nothing
// to do would (0, no text written, no samples processed).
vst2::intptr dispatchEntry(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr,
                           float opt) {
  try {
    AudioEffect* self = owner(effect);
    return self != nullptr ? self->dispatcher(opcode, index, value, ptr, opt) : 0;
  } catch (...) {
    return 0;
  }
}

void processEntry(vst2::AEffect* effect, float** inputs, float** outputs, vst2::int32 frames) {
  try {
    if (AudioEffect* self = owner(effect)) self->process(inputs, outputs, frames);
  } catch (...) {
  }
}

void processReplacingEntry(vst2::AEffect* effect, float** inputs, float** outputs, vst2::int32 frames) {
  try {
    if (AudioEffect* self = owner(effect)) self->processReplacing(inputs, outputs, frames);
  } catch (...) {
  }
}

void setParameterEntry(vst2::AEffect* effect, vst2::int32 index, float value) {
  try {
    if (AudioEffect* self = owner(effect)) self->setParameter(index, value);
  } catch (...) {
  }
}

float getParameterEntry(vst2::AEffect* effect, vst2::int32 index) {
  try {
    AudioEffect* self = owner(effect);
    return self != nullptr ? self->getParameter(index) : 0.0f;
  } catch (...) {
    return 0.0f;
  }
}

}  // namespace

AudioEffect::AudioEffect(vst2::HostCallback host, vst2::int32 programCount, vst2::int32 paramCount)
    : audioMaster(host), cEffect{} {
  cEffect.magic = vst2::kEffectMagic;
  cEffect.dispatcher = dispatchEntry;
  cEffect.process = processEntry;
  cEffect.setParameter = setParameterEntry;
  cEffect.getParameter = getParameterEntry;
  cEffect.numPrograms = programCount;
  cEffect.numParams = paramCount;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.uniqueID = vst2::fourCharCode('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingEntry;
}

AudioEffect::~AudioEffect() {
  delete editor;
  editor = nullptr;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
  editor = newEditor;
  setFlag(vst2::flags::kHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(vst2::int32 flag, bool state) {
  if (state) {
    cEffect.flags |= flag;
  } else {
    cEffect.flags &= ~flag;
  }
}

void AudioEffect::setSampleRate(float rate) {
  // Below one sample a second the reciprocal that effects take overflows for
  // the tiniest rates; no such stream exists.
  if (std::isfinite(rate) && rate >= kMinSampleRate) sampleRate.store(rate, std::memory_order_relaxed);
}

void AudioEffect::setParameterAutomated(vst2::int32 index, float value) {
  setParameter(index, value);
  callHost(vst2::audioMasterAutomate, index, 0, nullptr, value);
}

vst2::intptr AudioEffect::callHost(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr, float opt) {
  return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

vst2::intptr AudioEffect::dispatcher(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr, float opt) {
  using namespace vst2;
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      delete this;
      return 1;
    case effSetProgram:
      if (value < cEffect.numPrograms) setProgram(static_cast<int32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (ptr != nullptr) setProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetProgramName:
      writeGuardedText(ptr, limits::kProgramName, [&](char* text) { getProgramName(text); });
      return 0;
    case effGetParamLabel:
      writeGuardedText(ptr, kParamTextBytes, [&](char* text) { getParameterLabel(index, text); });
      return 0;
    case effGetParamDisplay:
      writeGuardedText(ptr, kParamTextBytes, [&](char* text) { getParameterDisplay(index, text); });
      return 0;
    case effGetParamName:
      writeGuardedText(ptr, kParamTextBytes, [&](char* text) { getParameterName(index, text); });
      return 0;
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<int32>(value));
      return 0;
    case effMainsChanged:
      if (value != 0) {
        resume();
      } else {
        suspend();
      }
      return 0;
    case effEditGetRect:
      if (editor == nullptr || ptr == nullptr) return 0;
      return editor->getRect(static_cast<ERect**>(ptr));
    case effEditOpen:
      return editor != nullptr ? editor->open(ptr) : 0;
    case effEditClose:
      if (editor != nullptr) editor->close();
      return 0;
    case effEditIdle:
      if (editor != nullptr) editor->idle();
      return 0;
    default:
      return 0;
  }
}
