// SPDX-License-Identifier: MIT
// Our declarations of the CLAP extensions the plug-in offers or asks its host
// for; layouts checked against the CLAP 1.2 headers (clap 1.2.1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/interface/events_abi.h"
#include "clap/interface/plugin_abi.h"

namespace clapabi {

constexpr const char* kExtAudioPorts = "clap.audio-ports";
constexpr const char* kExtParams = "clap.params";
constexpr const char* kExtState = "clap.state";
constexpr const char* kExtLatency = "clap.latency";
constexpr const char* kExtTail = "clap.tail";
constexpr const char* kExtGui = "clap.gui";
constexpr const char* kExtTimerSupport = "clap.timer-support";
constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";
constexpr const char* kExtThreadCheck = "clap.thread-check";
constexpr const char* kExtLog = "clap.log";

constexpr const char* kPortStereo = "stereo";
constexpr const char* kWindowApiX11 = "x11";
constexpr const char* kWindowApiWin32 = "win32";

// Audio ports.
enum AudioPortFlags : std::uint32_t { kAudioPortIsMain = 1u << 0 };

struct AudioPortInfo {
  Id id;
  char name[kNameSize];
  std::uint32_t flags;
  std::uint32_t channelCount;
  const char* portType;
  Id inPlacePair;
};

struct PluginAudioPorts {
  std::uint32_t(VELTRIS_CLAP_CALL* count)(const Plugin*, bool isInput);
  bool(VELTRIS_CLAP_CALL* get)(const Plugin*, std::uint32_t index, bool isInput, AudioPortInfo* info);
};

// Parameters.
enum ParamFlags : std::uint32_t {
  kParamIsStepped = 1u << 0,
  kParamIsPeriodic = 1u << 1,
  kParamIsHidden = 1u << 2,
  kParamIsReadonly = 1u << 3,
  kParamIsBypass = 1u << 4,
  kParamIsAutomatable = 1u << 5,
  kParamIsModulatable = 1u << 10,
  kParamRequiresProcess = 1u << 15,
};

struct ParamInfo {
  Id id;
  std::uint32_t flags;
  void* cookie;
  char name[kNameSize];
  char module[kPathSize];  // "/" separates levels
  double minValue;
  double maxValue;
  double defaultValue;
};

struct PluginParams {
  std::uint32_t(VELTRIS_CLAP_CALL* count)(const Plugin*);
  bool(VELTRIS_CLAP_CALL* getInfo)(const Plugin*, std::uint32_t index, ParamInfo* info);
  bool(VELTRIS_CLAP_CALL* getValue)(const Plugin*, Id id, double* value);
  bool(VELTRIS_CLAP_CALL* valueToText)(const Plugin*, Id id, double value, char* display, std::uint32_t size);
  bool(VELTRIS_CLAP_CALL* textToValue)(const Plugin*, Id id, const char* display, double* value);
  void(VELTRIS_CLAP_CALL* flush)(const Plugin*, const InputEvents* in, const OutputEvents* out);
};

enum ParamRescanFlags : std::uint32_t {
  kParamRescanValues = 1u << 0,
  kParamRescanText = 1u << 1,
  kParamRescanInfo = 1u << 2,
  kParamRescanAll = 1u << 3,
};

struct HostParams {
  void(VELTRIS_CLAP_CALL* rescan)(const Host*, std::uint32_t flags);
  void(VELTRIS_CLAP_CALL* clear)(const Host*, Id id, std::uint32_t flags);
  void(VELTRIS_CLAP_CALL* requestFlush)(const Host*);
};

// State.
struct PluginState {
  bool(VELTRIS_CLAP_CALL* save)(const Plugin*, const OutputStream*);
  bool(VELTRIS_CLAP_CALL* load)(const Plugin*, const InputStream*);
};

struct HostState {
  void(VELTRIS_CLAP_CALL* markDirty)(const Host*);
};

// Latency and tail, in samples.
struct PluginLatency {
  std::uint32_t(VELTRIS_CLAP_CALL* get)(const Plugin*);
};

struct PluginTail {
  std::uint32_t(VELTRIS_CLAP_CALL* get)(const Plugin*);
};

// The editor.
struct Window {
  const char* api;
  union {
    void* cocoa;
    unsigned long x11;
    void* win32;
    void* ptr;
  };
};

struct GuiResizeHints {
  bool canResizeHorizontally;
  bool canResizeVertically;
  bool preserveAspectRatio;
  std::uint32_t aspectRatioWidth;
  std::uint32_t aspectRatioHeight;
};

struct PluginGui {
  bool(VELTRIS_CLAP_CALL* isApiSupported)(const Plugin*, const char* api, bool isFloating);
  bool(VELTRIS_CLAP_CALL* getPreferredApi)(const Plugin*, const char** api, bool* isFloating);
  bool(VELTRIS_CLAP_CALL* create)(const Plugin*, const char* api, bool isFloating);
  void(VELTRIS_CLAP_CALL* destroy)(const Plugin*);
  bool(VELTRIS_CLAP_CALL* setScale)(const Plugin*, double scale);
  bool(VELTRIS_CLAP_CALL* getSize)(const Plugin*, std::uint32_t* width, std::uint32_t* height);
  bool(VELTRIS_CLAP_CALL* canResize)(const Plugin*);
  bool(VELTRIS_CLAP_CALL* getResizeHints)(const Plugin*, GuiResizeHints* hints);
  bool(VELTRIS_CLAP_CALL* adjustSize)(const Plugin*, std::uint32_t* width, std::uint32_t* height);
  bool(VELTRIS_CLAP_CALL* setSize)(const Plugin*, std::uint32_t width, std::uint32_t height);
  bool(VELTRIS_CLAP_CALL* setParent)(const Plugin*, const Window* window);
  bool(VELTRIS_CLAP_CALL* setTransient)(const Plugin*, const Window* window);
  void(VELTRIS_CLAP_CALL* suggestTitle)(const Plugin*, const char* title);
  bool(VELTRIS_CLAP_CALL* show)(const Plugin*);
  bool(VELTRIS_CLAP_CALL* hide)(const Plugin*);
};

struct HostGui {
  void(VELTRIS_CLAP_CALL* resizeHintsChanged)(const Host*);
  bool(VELTRIS_CLAP_CALL* requestResize)(const Host*, std::uint32_t width, std::uint32_t height);
  bool(VELTRIS_CLAP_CALL* requestShow)(const Host*);
  bool(VELTRIS_CLAP_CALL* requestHide)(const Host*);
  void(VELTRIS_CLAP_CALL* closed)(const Host*, bool wasDestroyed);
};

// The host's main-thread timers and file descriptors.
struct PluginTimerSupport {
  void(VELTRIS_CLAP_CALL* onTimer)(const Plugin*, Id timerId);
};

struct HostTimerSupport {
  bool(VELTRIS_CLAP_CALL* registerTimer)(const Host*, std::uint32_t periodMs, Id* timerId);
  bool(VELTRIS_CLAP_CALL* unregisterTimer)(const Host*, Id timerId);
};

enum PosixFdFlags : std::uint32_t { kFdRead = 1u << 0, kFdWrite = 1u << 1, kFdError = 1u << 2 };

struct PluginPosixFdSupport {
  void(VELTRIS_CLAP_CALL* onFd)(const Plugin*, int fd, std::uint32_t flags);
};

struct HostPosixFdSupport {
  bool(VELTRIS_CLAP_CALL* registerFd)(const Host*, int fd, std::uint32_t flags);
  bool(VELTRIS_CLAP_CALL* modifyFd)(const Host*, int fd, std::uint32_t flags);
  bool(VELTRIS_CLAP_CALL* unregisterFd)(const Host*, int fd);
};

struct HostThreadCheck {
  bool(VELTRIS_CLAP_CALL* isMainThread)(const Host*);
  bool(VELTRIS_CLAP_CALL* isAudioThread)(const Host*);
};

enum LogSeverity : std::int32_t { kLogDebug = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3 };

struct HostLog {
  void(VELTRIS_CLAP_CALL* log)(const Host*, std::int32_t severity, const char* message);
};

static_assert(offsetof(AudioPortInfo, flags) == 260 && offsetof(AudioPortInfo, portType) == (kPtr == 8 ? 272 : 268) &&
                  sizeof(AudioPortInfo) == (kPtr == 8 ? 288 : 276),
              "clap_audio_port_info");
static_assert(offsetof(ParamInfo, name) == 8 + kPtr && offsetof(ParamInfo, module) == 264 + kPtr &&
                  offsetof(ParamInfo, minValue) == (1288 + kPtr + 7) / 8 * 8 &&
                  sizeof(ParamInfo) == offsetof(ParamInfo, minValue) + 24,
              "clap_param_info");
static_assert(sizeof(PluginParams) == 6 * kPtr && sizeof(HostParams) == 3 * kPtr, "params");
static_assert(sizeof(PluginGui) == 15 * kPtr && sizeof(HostGui) == 5 * kPtr, "gui");
static_assert(sizeof(Window) == 2 * kPtr && sizeof(GuiResizeHints) == 12, "clap_window, clap_gui_resize_hints");

}  // namespace clapabi
