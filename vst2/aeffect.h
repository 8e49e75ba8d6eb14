// SPDX-License-Identifier: MIT
// The binary contract between a VST 2 host and a plug-in: the descriptor that
// the entry point hands out, the opcodes of both directions and the flag bits.
// Everything here is plain data so that hosts and plug-ins of this project
// share one definition of the layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst2 {

using int32 = std::int32_t;
using int16 = std::int16_t;
using intptr = std::intptr_t;

struct AEffect;

using HostCallback = intptr (*)(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt);
using DispatcherProc = intptr (*)(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32 sampleFrames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32 sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, int32 index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32 index);
using EntryProc = AEffect* (*)(HostCallback host);

constexpr int32 fourCharCode(char a, char b, char c, char d) {
  return static_cast<int32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32 kEffectMagic = fourCharCode('V', 's', 't', 'P');

struct AEffect {
  int32 magic;
  DispatcherProc dispatcher;
  ProcessProc process;
  SetParameterProc setParameter;
  GetParameterProc getParameter;
  int32 numPrograms;
  int32 numParams;
  int32 numInputs;
  int32 numOutputs;
  int32 flags;
  intptr resvd1;  // belongs to the host once the entry point has returned
  intptr resvd2;
  int32 initialDelay;
  int32 realQualities;
  int32 offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32 uniqueID;
  int32 version;
  ProcessProc processReplacing;
  ProcessDoubleProc processDoubleReplacing;
  char future[56];
};

static_assert(offsetof(AEffect, resvd1) == 5 * sizeof(void*) + 5 * 4 + (sizeof(void*) == 8 ? 4 : 0),
              "resvd1 must sit where hosts expect it");

struct ERect {
  int16 top;
  int16 left;
  int16 bottom;
  int16 right;
};

namespace flags {
constexpr int32 kHasEditor = 1 << 0;
constexpr int32 kCanMono = 1 << 3;
constexpr int32 kCanReplacing = 1 << 4;
constexpr int32 kProgramChunks = 1 << 5;
constexpr int32 kIsSynth = 1 << 8;
constexpr int32 kNoSoundInStop = 1 << 9;
constexpr int32 kCanDoubleReplacing = 1 << 12;
}  // namespace flags

// Text capacities. Program, effect, vendor and product names: bytes, the
// terminating zero included. Parameter texts: characters, so that their
// buffers are kParamText + 1 bytes.
namespace limits {
constexpr std::size_t kProgramName = 24;
constexpr std::size_t kParamText = 8;  // names, labels and display texts, without the zero
constexpr std::size_t kEffectName = 32;
constexpr std::size_t kVendorText = 64;  // vendor and product strings
}  // namespace limits

enum PlugCategory : int32 {
  kCategoryUnknown = 0,
  kCategoryEffect = 1,
  kCategorySynth = 2,
  kCategoryAnalysis = 3,
  kCategoryMastering = 4,
};

// Host to plug-in.
enum Opcode : int32 {
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effGetVu = 9,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetNumProgramCategories = 28,
  effGetProgramNameIndexed = 29,
  effCopyProgram = 30,
  effConnectInput = 31,
  effConnectOutput = 32,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetErrorText = 46,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetProcessPrecision = 77,
};

// Plug-in to host.
enum HostOpcode : int32 {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterGetTime = 7,
  audioMasterIOChanged = 13,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterCanDo = 37,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

}  // namespace vst2
