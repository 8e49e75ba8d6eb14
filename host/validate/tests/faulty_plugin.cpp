// SPDX-License-Identifier: MIT
// A stereo plug-in whose fault is chosen by VALIDATE_FAULT at load time:
// "crash" on the first block, "hang" in it, "nan" in its output, "spike"
// (every 1000th block of an instance spins for 100 us), or none.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vst2/aeffect.h"

namespace {

enum class Fault { none, crash, hang, nan, spike };
Fault gFault = Fault::none;
long gBlocks = 0;

vst2::intptr dispatch(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32, vst2::intptr, void*, float) {
  if (opcode == vst2::effClose) delete effect;
  return 0;
}

void processReplacing(vst2::AEffect*, float** inputs, float** outputs, vst2::int32 frames) {
  if (gFault == Fault::crash && frames > 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  while (gFault == Fault::hang) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (gFault == Fault::spike && ++gBlocks % 1000 == 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  // Both inputs are read before either output is written: hosts may cross them.
  for (int i = 0; i < frames; ++i) {
    const float left = inputs[0][i], right = inputs[1][i];
    outputs[0][i] = gFault == Fault::nan ? NAN : left;
    outputs[1][i] = gFault == Fault::nan ? NAN : right;
  }
}

void setParameter(vst2::AEffect*, vst2::int32, float) {}
float getParameter(vst2::AEffect*, vst2::int32) { return 0.f; }

}  // namespace

#if defined(_WIN32)
#define FAULTY_EXPORT __declspec(dllexport)
#else
#define FAULTY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" FAULTY_EXPORT vst2::AEffect* VSTPluginMain(vst2::HostCallback) {
  const char* fault = std::getenv("VALIDATE_FAULT");
  gFault = !fault                             ? Fault::none
           : std::strcmp(fault, "crash") == 0 ? Fault::crash
           : std::strcmp(fault, "hang") == 0  ? Fault::hang
           : std::strcmp(fault, "nan") == 0   ? Fault::nan
           : std::strcmp(fault, "spike") == 0 ? Fault::spike
                                              : Fault::none;
  gBlocks = 0;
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
  effect->uniqueID = vst2::fourCharCode('F', 'l', 't', 'y');
  return effect;
}
