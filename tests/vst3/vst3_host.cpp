// SPDX-License-Identifier: MIT
#include "vst3_host.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/lib/library_loader.h"

namespace vst3host {
namespace {

template <typename I>
bool is(const vst3::TUID wanted) {
  return I::iid.matches(wanted) || vst3::FUnknown::iid.matches(wanted);
}

template <typename I>
I* query(vst3::FUnknown* object) {
  vst3::TUID iid;
  I::iid.toBytes(iid);
  void* found = nullptr;
  if (object == nullptr || object->queryInterface(iid, &found) != vst3::kResultOk) return nullptr;
  return static_cast<I*>(found);
}

class AttributeList final : public vst3::IAttributeList {
 public:
  vst3::tresult VST3_CALL queryInterface(const vst3::TUID wanted, void** obj) override {
    if (!is<vst3::IAttributeList>(wanted)) return vst3::kNoInterface;
    *obj = this;
    return vst3::kResultOk;
  }
  vst3::uint32 VST3_CALL addRef() override { return 1; }
  vst3::uint32 VST3_CALL release() override { return 1; }
  vst3::tresult VST3_CALL setInt(AttrID id, vst3::int64 value) override {
    ints[id] = value;
    return vst3::kResultOk;
  }
  vst3::tresult VST3_CALL getInt(AttrID id, vst3::int64* value) override {
    const auto found = ints.find(id);
    if (found == ints.end()) return vst3::kResultFalse;
    *value = found->second;
    return vst3::kResultOk;
  }
  vst3::tresult VST3_CALL setFloat(AttrID, double) override { return vst3::kResultOk; }
  vst3::tresult VST3_CALL getFloat(AttrID, double*) override { return vst3::kResultFalse; }
  vst3::tresult VST3_CALL setString(AttrID, const vst3::TChar*) override { return vst3::kResultOk; }
  vst3::tresult VST3_CALL getString(AttrID, vst3::TChar*, vst3::uint32) override { return vst3::kResultFalse; }
  vst3::tresult VST3_CALL setBinary(AttrID, const void*, vst3::uint32) override { return vst3::kResultOk; }
  vst3::tresult VST3_CALL getBinary(AttrID, const void**, vst3::uint32*) override { return vst3::kResultFalse; }

 private:
  std::map<std::string, vst3::int64> ints;
};

class Message final : public vst3::IMessage {
 public:
  vst3::tresult VST3_CALL queryInterface(const vst3::TUID wanted, void** obj) override {
    if (!is<vst3::IMessage>(wanted)) return vst3::kNoInterface;
    *obj = this;
    addRef();
    return vst3::kResultOk;
  }
  vst3::uint32 VST3_CALL addRef() override { return ++references; }
  vst3::uint32 VST3_CALL release() override {
    const vst3::uint32 left = --references;
    if (left == 0) delete this;
    return left;
  }
  vst3::FIDString VST3_CALL getMessageID() override { return id.c_str(); }
  void VST3_CALL setMessageID(vst3::FIDString text) override { id = text != nullptr ? text : ""; }
  vst3::IAttributeList* VST3_CALL getAttributes() override { return &attributes; }

 private:
  vst3::uint32 references = 1;
  std::string id;
  AttributeList attributes;
};

}  // namespace

std::string hexOf(const char* bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

vst3::tresult MemoryStream::queryInterface(const vst3::TUID wanted, void** obj) {
  if (!is<vst3::IBStream>(wanted)) return vst3::kNoInterface;
  *obj = this;
  return vst3::kResultOk;
}

vst3::tresult MemoryStream::read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) {
  if (numBytes < 0) return vst3::kInvalidArgument;
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(numBytes), bytes.size() - position);
  if (small) n = std::min<std::size_t>(n, 3);
  std::memcpy(buffer, bytes.data() + position, n);
  position += n;
  if (numBytesRead != nullptr) *numBytesRead = static_cast<vst3::int32>(n);
  return vst3::kResultOk;
}

vst3::tresult MemoryStream::write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) {
  if (numBytes < 0) return vst3::kInvalidArgument;
  std::size_t n = static_cast<std::size_t>(numBytes);
  if (small) n = std::min<std::size_t>(n, 3);
  if (bytes.size() < position + n) bytes.resize(position + n);
  std::memcpy(&bytes[position], buffer, n);
  position += n;
  if (numBytesWritten != nullptr) *numBytesWritten = static_cast<vst3::int32>(n);
  return vst3::kResultOk;
}

vst3::tresult MemoryStream::seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) {
  const vst3::int64 base = mode == kSeekSet   ? 0
                           : mode == kSeekCur ? static_cast<vst3::int64>(position)
                                              : static_cast<vst3::int64>(bytes.size());
  const vst3::int64 target = base + pos;
  if (target < 0 || target > static_cast<vst3::int64>(bytes.size())) return vst3::kResultFalse;
  position = static_cast<std::size_t>(target);
  if (result != nullptr) *result = target;
  return vst3::kResultOk;
}

vst3::tresult MemoryStream::tell(vst3::int64* pos) {
  if (pos == nullptr) return vst3::kInvalidArgument;
  *pos = static_cast<vst3::int64>(position);
  return vst3::kResultOk;
}

void ParameterChanges::add(vst3::ParamID id, vst3::int32 offset, double value) {
  vst3::int32 index = 0;
  addParameterData(&id, &index)->addPoint(offset, value, &index);
}

bool ParameterChanges::last(vst3::ParamID id, double& value) const {
  for (const auto& q : queues) {
    if (q->id == id && !q->points.empty()) {
      value = q->points.back().second;
      return true;
    }
  }
  return false;
}

vst3::tresult ParameterChanges::queryInterface(const vst3::TUID wanted, void** obj) {
  if (!is<vst3::IParameterChanges>(wanted)) return vst3::kNoInterface;
  *obj = this;
  return vst3::kResultOk;
}

vst3::IParamValueQueue* ParameterChanges::getParameterData(vst3::int32 index) {
  return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get() : nullptr;
}

vst3::IParamValueQueue* ParameterChanges::addParameterData(const vst3::ParamID* id, vst3::int32* index) {
  for (std::size_t i = 0; i < queues.size(); ++i) {
    if (queues[i]->id == *id) {
      *index = static_cast<vst3::int32>(i);
      return queues[i].get();
    }
  }
  queues.push_back(std::make_unique<Queue>(*id));
  *index = static_cast<vst3::int32>(queues.size() - 1);
  return queues.back().get();
}

vst3::tresult ParameterChanges::Queue::queryInterface(const vst3::TUID wanted, void** obj) {
  if (!is<vst3::IParamValueQueue>(wanted)) return vst3::kNoInterface;
  *obj = this;
  return vst3::kResultOk;
}

vst3::tresult ParameterChanges::Queue::getPoint(vst3::int32 index, vst3::int32* offset, double* value) {
  if (index < 0 || index >= getPointCount()) return vst3::kInvalidArgument;
  *offset = points[static_cast<std::size_t>(index)].first;
  *value = points[static_cast<std::size_t>(index)].second;
  return vst3::kResultOk;
}

vst3::tresult ParameterChanges::Queue::addPoint(vst3::int32 offset, double value, vst3::int32* index) {
  points.emplace_back(offset, value);
  if (index != nullptr) *index = static_cast<vst3::int32>(points.size() - 1);
  return vst3::kResultOk;
}

vst3::tresult ComponentHandler::queryInterface(const vst3::TUID wanted, void** obj) {
  if (!is<vst3::IComponentHandler>(wanted)) return vst3::kNoInterface;
  *obj = this;
  return vst3::kResultOk;
}
vst3::tresult ComponentHandler::beginEdit(vst3::ParamID id) {
  events.push_back({'b', id, 0.0});
  return vst3::kResultOk;
}
vst3::tresult ComponentHandler::performEdit(vst3::ParamID id, vst3::ParamValue value) {
  events.push_back({'p', id, value});
  return vst3::kResultOk;
}
vst3::tresult ComponentHandler::endEdit(vst3::ParamID id) {
  events.push_back({'e', id, 0.0});
  return vst3::kResultOk;
}

vst3::tresult HostApplication::queryInterface(const vst3::TUID wanted, void** obj) {
  if (!is<vst3::IHostApplication>(wanted)) return vst3::kNoInterface;
  *obj = this;
  return vst3::kResultOk;
}

vst3::tresult HostApplication::getName(vst3::String128 name) {
  const char* text = "Veltris test host";
  int i = 0;
  for (; text[i] != '\0'; ++i) name[i] = static_cast<vst3::TChar>(text[i]);
  name[i] = 0;
  return vst3::kResultOk;
}

vst3::tresult HostApplication::createInstance(vst3::TUID cid, vst3::TUID interfaceId, void** obj) {
  if (!vst3::IMessage::iid.matches(cid) || !vst3::IMessage::iid.matches(interfaceId)) return vst3::kNoInterface;
  *obj = static_cast<vst3::IMessage*>(new Message());
  return vst3::kResultOk;
}

std::unique_ptr<Module> Module::load(const std::string& bundle, std::string& error) {
#if defined(_WIN32)
  const std::string path =
      bundle + (sizeof(void*) == 8 ? "/Contents/x86_64-win/veltris.vst3" : "/Contents/x86-win/veltris.vst3");
#else
  const std::string path = bundle + "/Contents/x86_64-linux/veltris.so";
#endif
  std::unique_ptr<Module> module(new Module());
  module->library = vsthost::openLibrary(path, error);
  if (module->library == nullptr) return nullptr;
  using GetFactory = vst3::IPluginFactory*(VST3_CALL*)();
  auto getFactory = reinterpret_cast<GetFactory>(module->symbol("GetPluginFactory"));
#if defined(_WIN32)
  using Entry = bool (*)();
  auto entry = reinterpret_cast<Entry>(module->symbol("InitDll"));
  const bool entered = entry != nullptr && entry();
#else
  using Entry = bool (*)(void*);
  auto entry = reinterpret_cast<Entry>(module->symbol("ModuleEntry"));
  const bool entered = entry != nullptr && entry(module->library);
#endif
  if (getFactory == nullptr || !entered) {
    error = "no entry function or GetPluginFactory, or the entry function failed";
    return nullptr;
  }
  module->pluginFactory = getFactory();
  if (module->pluginFactory == nullptr) {
    error = "GetPluginFactory returned null";
    return nullptr;
  }
  return module;
}

Module::~Module() {
  if (pluginFactory != nullptr) pluginFactory->release();
  if (library == nullptr) return;
  using Exit = bool (*)();
#if defined(_WIN32)
  if (auto exitModule = reinterpret_cast<Exit>(symbol("ExitDll"))) exitModule();
#else
  if (auto exitModule = reinterpret_cast<Exit>(symbol("ModuleExit"))) exitModule();
#endif
  vsthost::closeLibrary(library);
}

void* Module::symbol(const char* name) const { return vsthost::librarySymbol(library, name); }

std::unique_ptr<Instance> Instance::create(Module& module, bool connect) {
  std::unique_ptr<Instance> instance(new Instance());
  vst3::IPluginFactory* factory = module.factory();
  vst3::PClassInfo info{};
  char componentCid[16] = {}, controllerCid[16] = {};
  bool found = false;
  for (vst3::int32 i = 0; i < factory->countClasses(); ++i) {
    if (factory->getClassInfo(i, &info) == vst3::kResultOk &&
        std::strcmp(info.category, vst3::kAudioEffectClass) == 0) {
      std::memcpy(componentCid, info.cid, 16);
      found = true;
    }
  }
  if (!found) return nullptr;
  vst3::TUID iid;
  vst3::IComponent::iid.toBytes(iid);
  void* made = nullptr;
  if (factory->createInstance(componentCid, iid, &made) != vst3::kResultOk || made == nullptr) return nullptr;
  instance->component = static_cast<vst3::IComponent*>(made);
  if (instance->component->initialize(&instance->host) != vst3::kResultOk) return nullptr;
  instance->processor = query<vst3::IAudioProcessor>(instance->component);
  if (instance->component->getControllerClassId(controllerCid) != vst3::kResultOk) return nullptr;
  vst3::IEditController::iid.toBytes(iid);
  made = nullptr;
  if (factory->createInstance(controllerCid, iid, &made) != vst3::kResultOk || made == nullptr) return nullptr;
  instance->controller = static_cast<vst3::IEditController*>(made);
  if (instance->controller->initialize(&instance->host) != vst3::kResultOk) return nullptr;
  instance->controller->setComponentHandler(&instance->handler);
  instance->componentPoint = query<vst3::IConnectionPoint>(instance->component);
  instance->controllerPoint = query<vst3::IConnectionPoint>(instance->controller);
  if (connect && instance->componentPoint != nullptr && instance->controllerPoint != nullptr) {
    instance->componentPoint->connect(instance->controllerPoint);
    instance->controllerPoint->connect(instance->componentPoint);
  }
  // As hosts do: the controller learns the fresh component's state.
  MemoryStream stream;
  if (instance->component->getState(&stream) == vst3::kResultOk) {
    stream.position = 0;
    instance->controller->setComponentState(&stream);
  }
  return instance;
}

Instance::~Instance() {
  if (componentPoint != nullptr && controllerPoint != nullptr) {
    componentPoint->disconnect(controllerPoint);
    controllerPoint->disconnect(componentPoint);
  }
  if (componentPoint != nullptr) componentPoint->release();
  if (controllerPoint != nullptr) controllerPoint->release();
  if (controller != nullptr) {
    controller->setComponentHandler(nullptr);
    controller->terminate();
    controller->release();
  }
  if (processor != nullptr) processor->release();
  if (component != nullptr) {
    component->terminate();
    component->release();
  }
}

bool Instance::start(double rate, vst3::int32 maxBlock) {
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, maxBlock, rate};
  vst3::SpeakerArrangement stereo[1] = {vst3::kSpeakerArrStereo}, stereoOut[1] = {vst3::kSpeakerArrStereo};
  return processor->setupProcessing(&setup) == vst3::kResultOk &&
         processor->setBusArrangements(stereo, 1, stereoOut, 1) == vst3::kResultTrue &&
         component->activateBus(vst3::kAudio, vst3::kInput, 0, 1) == vst3::kResultOk &&
         component->activateBus(vst3::kAudio, vst3::kOutput, 0, 1) == vst3::kResultOk &&
         component->setActive(1) == vst3::kResultOk && processor->setProcessing(1) == vst3::kResultOk;
}

void Instance::stop() {
  processor->setProcessing(0);
  component->setActive(0);
}

vst3::tresult Instance::process(float* const* in, float* const* out, vst3::int32 frames, ParameterChanges* changes,
                                ParameterChanges* outputChanges, vst3::uint64* silenceOut) {
  float* inChannels[2] = {in[0], in[1]};
  float* outChannels[2] = {out[0], out[1]};
  vst3::AudioBusBuffers inputs{};
  inputs.numChannels = 2;
  inputs.channelBuffers32 = inChannels;
  vst3::AudioBusBuffers outputs{};
  outputs.numChannels = 2;
  outputs.channelBuffers32 = outChannels;
  vst3::ProcessData data{};
  data.processMode = vst3::kRealtime;
  data.symbolicSampleSize = vst3::kSample32;
  data.numSamples = frames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inputs;
  data.outputs = &outputs;
  data.inputParameterChanges = changes;
  data.outputParameterChanges = outputChanges;
  const vst3::tresult result = processor->process(&data);
  if (silenceOut != nullptr) *silenceOut = outputs.silenceFlags;
  return result;
}

std::string Instance::state() {
  MemoryStream stream;
  return component->getState(&stream) == vst3::kResultOk ? stream.bytes : std::string();
}

vst3::tresult Instance::setState(const std::string& bytes, bool chunked) {
  MemoryStream stream(bytes, chunked);
  return component->setState(&stream);
}

}  // namespace vst3host
