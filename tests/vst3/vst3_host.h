// SPDX-License-Identifier: MIT
// A minimal VST 3 host for the tests: loads a bundle's module through its
// exports, walks the factory, creates the component and its controller,
// connects them, and drives them as hosts do. Written on our own interface
// declarations, so the tests check those against the module too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vst3/interface/gui.h"
#include "vst3/interface/vst.h"

namespace vst3host {

// An IBStream over bytes in memory; `chunked` moves at most 3 bytes per
// call, as a host may.
class MemoryStream final : public vst3::IBStream {
 public:
  explicit MemoryStream(std::string initial = {}, bool chunked = false) : bytes(std::move(initial)), small(chunked) {}
  vst3::tresult VST3_CALL queryInterface(const vst3::TUID wanted, void** obj) override;
  vst3::uint32 VST3_CALL addRef() override { return 1; }
  vst3::uint32 VST3_CALL release() override { return 1; }
  vst3::tresult VST3_CALL read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
  vst3::tresult VST3_CALL write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
  vst3::tresult VST3_CALL seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
  vst3::tresult VST3_CALL tell(vst3::int64* pos) override;

  std::string bytes;
  std::size_t position = 0;

 private:
  bool small;
};

// Parameter changes for one block: queues by ID, points in the order added.
class ParameterChanges final : public vst3::IParameterChanges {
 public:
  void add(vst3::ParamID id, vst3::int32 offset, double value);
  // The last value of `id`, if any point came for it.
  bool last(vst3::ParamID id, double& value) const;
  void clear() { queues.clear(); }

  vst3::tresult VST3_CALL queryInterface(const vst3::TUID wanted, void** obj) override;
  vst3::uint32 VST3_CALL addRef() override { return 1; }
  vst3::uint32 VST3_CALL release() override { return 1; }
  vst3::int32 VST3_CALL getParameterCount() override { return static_cast<vst3::int32>(queues.size()); }
  vst3::IParamValueQueue* VST3_CALL getParameterData(vst3::int32 index) override;
  vst3::IParamValueQueue* VST3_CALL addParameterData(const vst3::ParamID* id, vst3::int32* index) override;

  class Queue final : public vst3::IParamValueQueue {
   public:
    explicit Queue(vst3::ParamID i) : id(i) {}
    vst3::tresult VST3_CALL queryInterface(const vst3::TUID wanted, void** obj) override;
    vst3::uint32 VST3_CALL addRef() override { return 1; }
    vst3::uint32 VST3_CALL release() override { return 1; }
    vst3::ParamID VST3_CALL getParameterId() override { return id; }
    vst3::int32 VST3_CALL getPointCount() override { return static_cast<vst3::int32>(points.size()); }
    vst3::tresult VST3_CALL getPoint(vst3::int32 index, vst3::int32* offset, double* value) override;
    vst3::tresult VST3_CALL addPoint(vst3::int32 offset, double value, vst3::int32* index) override;

    vst3::ParamID id;
    std::vector<std::pair<vst3::int32, double>> points;
  };

 private:
  std::vector<std::unique_ptr<Queue>> queues;
};

// The component handler: records the editor's gestures and edits.
class ComponentHandler final : public vst3::IComponentHandler {
 public:
  struct Event {
    char kind;  // 'b'egin, 'p'erform, 'e'nd
    vst3::ParamID id;
    double value;
  };
  vst3::tresult VST3_CALL queryInterface(const vst3::TUID wanted, void** obj) override;
  vst3::uint32 VST3_CALL addRef() override { return 1; }
  vst3::uint32 VST3_CALL release() override { return 1; }
  vst3::tresult VST3_CALL beginEdit(vst3::ParamID id) override;
  vst3::tresult VST3_CALL performEdit(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult VST3_CALL endEdit(vst3::ParamID id) override;
  vst3::tresult VST3_CALL restartComponent(vst3::int32) override { return vst3::kResultOk; }
  std::vector<Event> events;
};

// The host context: its name, and IMessage objects for the connection.
class HostApplication final : public vst3::IHostApplication {
 public:
  vst3::tresult VST3_CALL queryInterface(const vst3::TUID wanted, void** obj) override;
  vst3::uint32 VST3_CALL addRef() override { return 1; }
  vst3::uint32 VST3_CALL release() override { return 1; }
  vst3::tresult VST3_CALL getName(vst3::String128 name) override;
  vst3::tresult VST3_CALL createInstance(vst3::TUID cid, vst3::TUID interfaceId, void** obj) override;
};

class Module {
 public:
  // Null with `error` set when the bundle's module will not load.
  static std::unique_ptr<Module> load(const std::string& bundle, std::string& error);
  ~Module();
  vst3::IPluginFactory* factory() const { return pluginFactory; }
  void* symbol(const char* name) const;

 private:
  Module() = default;
  void* library = nullptr;
  vst3::IPluginFactory* pluginFactory = nullptr;
};

// A component and its controller, initialised and connected.
class Instance {
 public:
  // Null when the factory refuses either half.
  static std::unique_ptr<Instance> create(Module& module, bool connect = true);
  ~Instance();

  // setupProcessing, setActive(true), setProcessing(true).
  bool start(double rate = 48000, vst3::int32 maxBlock = 8192);
  void stop();
  // One block of stereo audio, in place when in == out.
  vst3::tresult process(float* const* in, float* const* out, vst3::int32 frames, ParameterChanges* changes = nullptr,
                        ParameterChanges* outputChanges = nullptr, vst3::uint64* silenceOut = nullptr);
  std::string state();
  vst3::tresult setState(const std::string& bytes, bool chunked = false);

  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;
  vst3::IEditController* controller = nullptr;
  vst3::IConnectionPoint* componentPoint = nullptr;
  vst3::IConnectionPoint* controllerPoint = nullptr;
  ComponentHandler handler;
  HostApplication host;

 private:
  Instance() = default;
};

// The 16 bytes of an ID as the 32 hex digits hosts write.
std::string hexOf(const char* bytes);

}  // namespace vst3host
