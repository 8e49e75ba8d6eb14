// SPDX-License-Identifier: MIT
#include "clap/clap_equaliser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "clap/clap_parameters.h"
#include "core/saved_state.h"
#include "editor/eq_editor.h"

namespace veltris_clap {

namespace {

bool isCoreEvent(const clapabi::EventHeader& event, std::uint16_t type, std::size_t size) {
  return event.spaceId == clapabi::kCoreEventSpace && event.type == type && event.size >= size;
}

}  // namespace

ClapEqualiser::ClapEqualiser(const clapabi::Host* theHost, const clapabi::Plugin& functions)
    : host(theHost), clapPlugin(functions), effect(nullptr) {
  clapPlugin.desc = &kDescriptor;
  clapPlugin.pluginData = this;
}

// A host need not close the editor first.
ClapEqualiser::~ClapEqualiser() { closeEditor(); }

template <typename T>
const T* ClapEqualiser::hostExtension(const char* id) const {
  if (host == nullptr || host->getExtension == nullptr) return nullptr;
  return static_cast<const T*>(host->getExtension(host, id));
}

// A host may offer nothing at all (Qtractor's scanner and probe instance do);
// each extension is used only where it is there with every function we call.
bool ClapEqualiser::init() {
  if (const auto* check = hostExtension<clapabi::HostThreadCheck>(clapabi::kExtThreadCheck);
      check != nullptr && check->isMainThread != nullptr && check->isAudioThread != nullptr) {
    threadCheck = check;
  }
  if (!onMainThread("init")) return false;
  if (const auto* p = hostExtension<clapabi::HostLog>(clapabi::kExtLog); p != nullptr && p->log != nullptr) hostLog = p;
  if (const auto* p = hostExtension<clapabi::HostParams>(clapabi::kExtParams);
      p != nullptr && p->rescan != nullptr && p->clear != nullptr && p->requestFlush != nullptr) {
    hostParams = p;
  }
  if (const auto* p = hostExtension<clapabi::HostState>(clapabi::kExtState); p != nullptr && p->markDirty != nullptr)
    hostState = p;
  if (const auto* p = hostExtension<clapabi::HostTimerSupport>(clapabi::kExtTimerSupport);
      p != nullptr && p->registerTimer != nullptr && p->unregisterTimer != nullptr) {
    hostTimers = p;
  }
  if (const auto* p = hostExtension<clapabi::HostPosixFdSupport>(clapabi::kExtPosixFdSupport);
      p != nullptr && p->registerFd != nullptr && p->modifyFd != nullptr && p->unregisterFd != nullptr) {
    hostFds = p;
  }
  if (const auto* p = hostExtension<clapabi::HostGui>(clapabi::kExtGui); p != nullptr && p->requestResize != nullptr)
    hostGui = p;
  for (std::uint32_t i = 0; i < parameterCount(); ++i) {
    const eq::ParameterInfo& row = *parameterAt(i);
    shownValues[row.index] = effectValueOf(row);
  }
  return true;
}

void ClapEqualiser::log(std::int32_t severity, const char* message) const {
  if (hostLog != nullptr) hostLog->log(host, severity, message);
}

bool ClapEqualiser::onMainThread(const char* call) const {
  if (threadCheck == nullptr || threadCheck->isMainThread(host)) return true;
  char text[128];
  std::snprintf(text, sizeof text, "Veltris: %s refused off the main thread", call);
  log(clapabi::kLogError, text);
  return false;
}

bool ClapEqualiser::onAudioThread(const char* call) const {
  if (threadCheck == nullptr || threadCheck->isAudioThread(host)) return true;
  char text[128];
  std::snprintf(text, sizeof text, "Veltris: %s refused off the audio thread", call);
  log(clapabi::kLogError, text);
  return false;
}

bool ClapEqualiser::activate(double sampleRate, std::uint32_t, std::uint32_t) {
  if (!onMainThread("activate") || active.load()) return false;
  // The effect refuses a rate it cannot run at and keeps its last one; so
  // does the activation.
  if (!(sampleRate > 0.0 && sampleRate < 1.0e7)) return false;
  const float rate = static_cast<float>(sampleRate);
  effect.setSampleRate(rate);
  if (effect.getSampleRate() != rate) return false;
  effect.resume();
  active.store(true);
  return true;
}

// Qtractor deactivates without stopping the processing first.
void ClapEqualiser::deactivate() {
  if (!onMainThread("deactivate") || !active.load()) return;
  processing.store(false);
  effect.suspend();
  active.store(false);
}

// Values set between activation and the start (a state load, a flush) are
// heard from the first sample, as a VST 2 setting made before resume is.
bool ClapEqualiser::startProcessing() {
  if (!onAudioThread("start_processing") || !active.load()) return false;
  if (!processing.load()) effect.resume();
  processing.store(true);
  return true;
}

void ClapEqualiser::stopProcessing() {
  if (!onAudioThread("stop_processing")) return;
  processing.store(false);
}

void ClapEqualiser::reset() {
  if (!onAudioThread("reset") || !active.load()) return;
  effect.resume();
}

void ClapEqualiser::setEffectValue(const eq::ParameterInfo& row, float value) {
  if (row.quantity == eq::Quantity::bypass) {
    effect.setBypass(value >= 0.5f);
  } else {
    effect.setParameter(row.index, value);
  }
}

float ClapEqualiser::effectValueOf(const eq::ParameterInfo& row) {
  if (row.quantity == eq::Quantity::bypass) return effect.isBypassed() ? 1.0f : 0.0f;
  return effect.getParameter(row.index);
}

// Parameters are global: the voice fields (note, port, channel, key) of a
// value event say nothing here, whatever a host puts in them.
void ClapEqualiser::applyEvent(const clapabi::EventHeader& event) {
  if (!isCoreEvent(event, clapabi::kEventParamValue, sizeof(clapabi::EventParamValue))) return;
  clapabi::EventParamValue change;
  std::memcpy(&change, &event, sizeof change);
  if (const eq::ParameterInfo* row = parameterWithId(change.paramId))
    setEffectValue(*row, effectValue(*row, change.value));
}

void ClapEqualiser::runPiece(const clapabi::Process& process, std::uint32_t offset, std::uint32_t count) {
  if (count == 0) return;
  const clapabi::AudioBuffer& in = process.audioInputs[0];
  const clapabi::AudioBuffer& out = process.audioOutputs[0];
  float* inputs[2] = {in.data32[0] + offset, in.data32[1] + offset};
  float* outputs[2] = {out.data32[0] + offset, out.data32[1] + offset};
  effect.processReplacing(inputs, outputs, static_cast<vst2::int32>(count));
}

namespace {

bool usableStereo(const clapabi::AudioBuffer* buffers, std::uint32_t count) {
  return buffers != nullptr && count >= 1 && buffers[0].channelCount >= 2 && buffers[0].data32 != nullptr &&
         buffers[0].data32[0] != nullptr && buffers[0].data32[1] != nullptr;
}

}  // namespace

std::int32_t ClapEqualiser::process(const clapabi::Process& p) {
  if (!onAudioThread("process") || !active.load()) return clapabi::kProcessError;
  if (!processing.load() && !startProcessing()) return clapabi::kProcessError;
  constexpr std::uint32_t kMostPerPiece = 1u << 30;
  const bool audio = p.framesCount > 0;
  if (audio && (!usableStereo(p.audioInputs, p.audioInputsCount) || !usableStereo(p.audioOutputs, p.audioOutputsCount)))
    return clapabi::kProcessError;
  if (p.framesCount > kMostPerPiece) return clapabi::kProcessError;

  // Each change is applied where it falls, between the pieces of the block
  // before and after it, as a VST 2 host's setParameter between two calls.
  std::uint32_t done = 0;
  const clapabi::InputEvents* in = p.inEvents;
  const std::uint32_t events = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
  for (std::uint32_t i = 0; i < events; ++i) {
    const clapabi::EventHeader* event = in->get(in, i);
    if (event == nullptr) continue;
    const std::uint32_t at = std::min(std::max(event->time, done), p.framesCount);
    if (audio) runPiece(p, done, at - done);
    done = at;
    applyEvent(*event);
  }
  if (audio) {
    runPiece(p, done, p.framesCount - done);
    p.audioOutputs[0].constantMask = 0;
  }
  sendOutgoing(p.outEvents);
  return clapabi::kProcessContinue;
}

// [!active: main thread], [active and not processing: audio thread]; never
// beside a process call, so a flush that comes while processing is dropped.
void ClapEqualiser::flush(const clapabi::InputEvents* in, const clapabi::OutputEvents* out) {
  if (processing.load()) {
    log(clapabi::kLogWarning, "Veltris: params.flush refused while processing");
    return;
  }
  if (in != nullptr && in->size != nullptr && in->get != nullptr) {
    const std::uint32_t events = in->size(in);
    for (std::uint32_t i = 0; i < events; ++i) {
      if (const clapabi::EventHeader* event = in->get(in, i)) applyEvent(*event);
    }
  }
  sendOutgoing(out);
}

void ClapEqualiser::sendOutgoing(const clapabi::OutputEvents* out) {
  if (out == nullptr || out->tryPush == nullptr) return;
  outgoing.drain([out](const OutgoingEvent& e) {
    if (e.kind == OutgoingEvent::value) {
      clapabi::EventParamValue event{};
      event.header = {sizeof event, 0, clapabi::kCoreEventSpace, clapabi::kEventParamValue, 0};
      event.paramId = e.id;
      event.cookie = nullptr;
      event.noteId = -1;
      event.portIndex = -1;
      event.channel = -1;
      event.key = -1;
      event.value = e.plain;
      return out->tryPush(out, &event.header);
    }
    clapabi::EventParamGesture event{};
    const auto type =
        e.kind == OutgoingEvent::gestureBegin ? clapabi::kEventParamGestureBegin : clapabi::kEventParamGestureEnd;
    event.header = {sizeof event, 0, clapabi::kCoreEventSpace, type, 0};
    event.paramId = e.id;
    return out->tryPush(out, &event.header);
  });
}

bool ClapEqualiser::getValue(clapabi::Id id, double& value) {
  const eq::ParameterInfo* row = parameterWithId(id);
  if (row == nullptr) return false;
  value = plainValue(*row, effectValueOf(*row));
  return true;
}

std::uint32_t ClapEqualiser::tailSamples() {
  // The narrowest, lowest band rings out within about a second.
  return static_cast<std::uint32_t>(std::lround(effect.getSampleRate()));
}

bool ClapEqualiser::save(const clapabi::OutputStream& stream) {
  if (!onMainThread("state.save") || stream.write == nullptr) return false;
  eq::SavedValues values;
  for (std::uint32_t i = 0; i < parameterCount(); ++i) {
    const eq::ParameterInfo& row = *parameterAt(i);
    values.value[row.index] = effectValueOf(row);
    values.present[row.index] = true;
  }
  unsigned char chunk[eq::kMostSavedStateBytes];
  const std::size_t size = eq::writeSavedState(values, chunk, sizeof chunk);
  if (size == 0) return false;
  for (std::size_t written = 0; written < size;) {
    const std::int64_t n = stream.write(&stream, chunk + written, size - written);
    if (n <= 0 || static_cast<std::uint64_t>(n) > size - written) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Nothing changes unless the whole stream is one intact chunk. No
// params.rescan here: the host reads the values afterwards, and Qtractor would
// mark every session it opens as modified.
bool ClapEqualiser::load(const clapabi::InputStream& stream) {
  if (!onMainThread("state.load") || stream.read == nullptr) return false;
  unsigned char chunk[eq::kMostSavedStateBytes + 1];  // one byte more tells a longer stream
  std::size_t size = 0;
  while (size < sizeof chunk) {
    const std::int64_t n = stream.read(&stream, chunk + size, sizeof chunk - size);
    if (n == 0) break;
    if (n < 0 || static_cast<std::uint64_t>(n) > sizeof chunk - size) return false;
    size += static_cast<std::size_t>(n);
  }
  eq::SavedValues values;
  if (!eq::readSavedState(chunk, size, values)) {
    log(clapabi::kLogWarning, "Veltris: state refused (not a complete, intact Veltris state)");
    return false;
  }
  for (std::uint32_t i = 0; i < parameterCount(); ++i) {
    const eq::ParameterInfo& row = *parameterAt(i);
    if (values.present[row.index]) setEffectValue(row, values.value[row.index]);
  }
  return true;
}

}  // namespace veltris_clap
