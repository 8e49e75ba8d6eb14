// SPDX-License-Identifier: MIT
// Our declarations of CLAP's events, audio buffers, process call and
// streams, as far as the plug-in and its test host use them; layouts checked
// against the CLAP 1.2 headers (clap 1.2.1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/interface/plugin_abi.h"

namespace clapabi {

struct EventHeader {
  std::uint32_t size;  // of the whole event
  std::uint32_t time;  // sample offset in the block
  std::uint16_t spaceId;
  std::uint16_t type;
  std::uint32_t flags;
};

constexpr std::uint16_t kCoreEventSpace = 0;

enum EventType : std::uint16_t {
  kEventParamValue = 5,
  kEventParamMod = 6,
  kEventParamGestureBegin = 7,
  kEventParamGestureEnd = 8,
};

enum EventFlags : std::uint32_t {
  kEventIsLive = 1u << 0,
  kEventDontRecord = 1u << 1,
};

struct EventParamValue {
  EventHeader header;
  Id paramId;
  void* cookie;
  // The voice a value is for; -1 everywhere for a global parameter, though
  // hosts differ (Qtractor sends note 0).
  std::int32_t noteId;
  std::int16_t portIndex;
  std::int16_t channel;
  std::int16_t key;
  double value;
};

struct EventParamGesture {
  EventHeader header;
  Id paramId;
};

struct InputEvents {
  void* ctx;
  std::uint32_t(VELTRIS_CLAP_CALL* size)(const InputEvents*);
  const EventHeader*(VELTRIS_CLAP_CALL* get)(const InputEvents*, std::uint32_t index);
};

struct OutputEvents {
  void* ctx;
  bool(VELTRIS_CLAP_CALL* tryPush)(const OutputEvents*, const EventHeader*);
};

struct AudioBuffer {
  float** data32;
  double** data64;
  std::uint32_t channelCount;
  std::uint32_t latency;
  std::uint64_t constantMask;
};

struct Process {
  std::int64_t steadyTime;
  std::uint32_t framesCount;
  const void* transport;  // never read here
  const AudioBuffer* audioInputs;
  AudioBuffer* audioOutputs;
  std::uint32_t audioInputsCount;
  std::uint32_t audioOutputsCount;
  const InputEvents* inEvents;
  const OutputEvents* outEvents;
};

struct InputStream {
  void* ctx;
  // Bytes read, 0 at the end, -1 on error.
  std::int64_t(VELTRIS_CLAP_CALL* read)(const InputStream*, void* buffer, std::uint64_t size);
};

struct OutputStream {
  void* ctx;
  // Bytes written, -1 on error.
  std::int64_t(VELTRIS_CLAP_CALL* write)(const OutputStream*, const void* buffer, std::uint64_t size);
};

static_assert(sizeof(EventHeader) == 16, "clap_event_header");
static_assert(offsetof(EventParamValue, cookie) == (kPtr == 8 ? 24 : 20), "clap_event_param_value.cookie");
static_assert(offsetof(EventParamValue, noteId) == (kPtr == 8 ? 32 : 24), "clap_event_param_value.note_id");
static_assert(offsetof(EventParamValue, key) == (kPtr == 8 ? 40 : 32), "clap_event_param_value.key");
static_assert(offsetof(EventParamValue, value) % 8 == 0 &&
                  sizeof(EventParamValue) == offsetof(EventParamValue, value) + 8,
              "clap_event_param_value.value");
static_assert(sizeof(EventParamGesture) == 20, "clap_event_param_gesture");
static_assert(sizeof(InputEvents) == 3 * kPtr && sizeof(OutputEvents) == 2 * kPtr, "event lists");
static_assert(offsetof(AudioBuffer, channelCount) == 2 * kPtr && sizeof(AudioBuffer) == 2 * kPtr + 16,
              "clap_audio_buffer");
static_assert(offsetof(Process, transport) == 8 + kPtr && offsetof(Process, audioInputsCount) == 8 + 4 * kPtr &&
                  offsetof(Process, outEvents) == 16 + 5 * kPtr && sizeof(Process) == 16 + 6 * kPtr,
              "clap_process");
static_assert(sizeof(InputStream) == 2 * kPtr && sizeof(OutputStream) == 2 * kPtr, "clap streams");

}  // namespace clapabi
