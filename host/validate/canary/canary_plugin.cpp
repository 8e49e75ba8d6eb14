// SPDX-License-Identifier: MIT
// A gain plug-in that allocates on every block, as a careless one does: the
// allocation probe must catch it, or its zero on a real plug-in means nothing.
#include <cstdlib>
#include <cstring>

#include "vst2/aeffect.h"

namespace {

vst2::intptr dispatch(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32, vst2::intptr, void* ptr, float) {
  if (opcode == vst2::effClose) {
    delete effect;
    return 1;
  }
  if (opcode == vst2::effGetEffectName && ptr) {
    std::strcpy(static_cast<char*>(ptr), "Canary");
    return 1;
  }
  return 0;
}

void processReplacing(vst2::AEffect*, float** inputs, float** outputs, vst2::int32 frames) {
  // The scratch buffer is the fault this plug-in exists to show.
  auto* scratch = static_cast<float*>(std::malloc(sizeof(float) * static_cast<std::size_t>(frames > 0 ? frames : 1)));
  if (!scratch) return;
  for (int c = 0; c < 2; ++c) {
    std::memcpy(scratch, inputs[c], sizeof(float) * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) outputs[c][i] = scratch[i] * 0.5f;
  }
  std::free(scratch);
}

void setParameter(vst2::AEffect*, vst2::int32, float) {}
float getParameter(vst2::AEffect*, vst2::int32) { return 0.f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback) {
  auto* effect = new vst2::AEffect();
  effect->magic = vst2::kEffectMagic;
  effect->dispatcher = dispatch;
  effect->process = processReplacing;
  effect->processReplacing = processReplacing;
  effect->setParameter = setParameter;
  effect->getParameter = getParameter;
  effect->numInputs = 2;
  effect->numOutputs = 2;
  effect->flags = vst2::flags::kCanReplacing;
  effect->ioRatio = 1.f;
  effect->uniqueID = vst2::fourCharCode('C', 'n', 'r', 'y');
  return effect;
}
