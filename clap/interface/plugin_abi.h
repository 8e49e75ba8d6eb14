// SPDX-License-Identifier: MIT
// Our declarations of the parts of CLAP's C interface that the plug-in and
// its test host use: the entry, the factory, the descriptor and the plug-in
// and host structures. Names are ours; layouts and calling convention are the
// format's, checked below against the sizes and offsets that CLAP 1.2.1's
// public headers give.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define VELTRIS_CLAP_CALL __cdecl
#else
#define VELTRIS_CLAP_CALL
#endif

namespace clapabi {

using Id = std::uint32_t;
constexpr Id kInvalidId = UINT32_MAX;

// 1.x is the stable series; a host or plug-in of any 1.x understands any other.
struct Version {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t revision;
};
constexpr Version kVersion{1, 2, 1};
constexpr bool versionIsCompatible(const Version& v) { return v.major >= 1; }

constexpr std::size_t kNameSize = 256;
constexpr std::size_t kPathSize = 1024;

struct Host;
struct Plugin;
struct Process;

struct PluginDescriptor {
  Version clapVersion;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manualUrl;
  const char* supportUrl;
  const char* version;
  const char* description;
  const char* const* features;  // null-terminated
};

enum ProcessStatus : std::int32_t {
  kProcessError = 0,
  kProcessContinue = 1,
  kProcessContinueIfNotQuiet = 2,
  kProcessTail = 3,
  kProcessSleep = 4,
};

struct Plugin {
  const PluginDescriptor* desc;
  void* pluginData;
  bool(VELTRIS_CLAP_CALL* init)(const Plugin*);
  void(VELTRIS_CLAP_CALL* destroy)(const Plugin*);
  bool(VELTRIS_CLAP_CALL* activate)(const Plugin*, double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
  void(VELTRIS_CLAP_CALL* deactivate)(const Plugin*);
  bool(VELTRIS_CLAP_CALL* startProcessing)(const Plugin*);
  void(VELTRIS_CLAP_CALL* stopProcessing)(const Plugin*);
  void(VELTRIS_CLAP_CALL* reset)(const Plugin*);
  std::int32_t(VELTRIS_CLAP_CALL* process)(const Plugin*, const Process*);
  const void*(VELTRIS_CLAP_CALL* getExtension)(const Plugin*, const char* id);
  void(VELTRIS_CLAP_CALL* onMainThread)(const Plugin*);
};

struct Host {
  Version clapVersion;
  void* hostData;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  const void*(VELTRIS_CLAP_CALL* getExtension)(const Host*, const char* id);
  void(VELTRIS_CLAP_CALL* requestRestart)(const Host*);
  void(VELTRIS_CLAP_CALL* requestProcess)(const Host*);
  void(VELTRIS_CLAP_CALL* requestCallback)(const Host*);
};

constexpr const char* kPluginFactoryId = "clap.plugin-factory";

struct PluginFactory {
  std::uint32_t(VELTRIS_CLAP_CALL* getPluginCount)(const PluginFactory*);
  const PluginDescriptor*(VELTRIS_CLAP_CALL* getPluginDescriptor)(const PluginFactory*, std::uint32_t index);
  const Plugin*(VELTRIS_CLAP_CALL* createPlugin)(const PluginFactory*, const Host*, const char* pluginId);
};

// What the library exports as `clap_entry`.
struct PluginEntry {
  Version clapVersion;
  bool(VELTRIS_CLAP_CALL* init)(const char* pluginPath);
  void(VELTRIS_CLAP_CALL* deinit)();
  const void*(VELTRIS_CLAP_CALL* getFactory)(const char* factoryId);
};

constexpr std::size_t kPtr = sizeof(void*);
static_assert(sizeof(Version) == 12, "clap_version");
static_assert(offsetof(PluginDescriptor, id) == (kPtr == 8 ? 16 : 12), "clap_plugin_descriptor.id");
static_assert(offsetof(PluginDescriptor, features) == offsetof(PluginDescriptor, id) + 8 * kPtr,
              "clap_plugin_descriptor.features");
static_assert(sizeof(PluginDescriptor) == (kPtr == 8 ? 88 : 48), "clap_plugin_descriptor");
static_assert(offsetof(Plugin, process) == 9 * kPtr && sizeof(Plugin) == 12 * kPtr, "clap_plugin");
static_assert(offsetof(Host, getExtension) == (kPtr == 8 ? 56 : 32) && sizeof(Host) == (kPtr == 8 ? 88 : 48),
              "clap_host");
static_assert(sizeof(PluginFactory) == 3 * kPtr, "clap_plugin_factory");
static_assert(offsetof(PluginEntry, init) == (kPtr == 8 ? 16 : 12) && sizeof(PluginEntry) == (kPtr == 8 ? 40 : 24),
              "clap_plugin_entry");

}  // namespace clapabi
