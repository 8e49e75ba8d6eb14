// SPDX-License-Identifier: MIT
// The part of the VST 3 binary interface that every VST 3 module shares: the
// basic types, result codes, interface identifiers, reference counting and
// the class factory. Only what Veltris uses is declared here, written from the
// published interface definitions; this layer knows nothing of the equaliser.
#pragma once

#include <cstdint>
#include <cstring>

// 32-bit Windows passes every interface call as __stdcall, as COM does; the
// other platforms use the compiler's default.
#if defined(_WIN32) && !defined(_WIN64)
#define VST3_CALL __stdcall
#else
#define VST3_CALL
#endif

namespace vst3 {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using tresult = int32;
using TBool = uint8;
using char16 = char16_t;
using FIDString = const char*;
using TUID = char[16];

// Windows hosts compare the COM HRESULT values; the others use small numbers.
#if defined(_WIN32)
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002L);
constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057L);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001L);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005L);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFL);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000EL);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif
constexpr tresult kResultTrue = kResultOk;

// An identifier as its four 32-bit groups, the way the interface definitions
// and class-ID strings write it. Its sixteen bytes in memory depend on the
// platform: Windows lays the first three groups out as a COM GUID (the first
// group and the two halves of the second little-endian), elsewhere every
// group is big-endian, byte for byte as the string reads.
struct Uid {
  uint32 l1, l2, l3, l4;

  void toBytes(char* bytes) const {
    const uint32 groups[4] = {l1, l2, l3, l4};
    for (int g = 0; g < 4; ++g) {
      for (int b = 0; b < 4; ++b) bytes[g * 4 + b] = static_cast<char>((groups[g] >> (24 - 8 * b)) & 0xFF);
    }
#if defined(_WIN32)
    const auto swap = [bytes](int a, int b) {
      const char t = bytes[a];
      bytes[a] = bytes[b];
      bytes[b] = t;
    };
    swap(0, 3);
    swap(1, 2);
    swap(4, 5);
    swap(6, 7);
#endif
  }

  bool matches(const void* bytes) const {
    char mine[16];
    toBytes(mine);
    return bytes != nullptr && std::memcmp(mine, bytes, sizeof mine) == 0;
  }
};

class FUnknown {
 public:
  virtual tresult VST3_CALL queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 VST3_CALL addRef() = 0;
  virtual uint32 VST3_CALL release() = 0;
  static constexpr Uid iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

class IBStream : public FUnknown {
 public:
  enum SeekMode : int32 { kSeekSet = 0, kSeekCur, kSeekEnd };
  virtual tresult VST3_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult VST3_CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult VST3_CALL seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult VST3_CALL tell(int64* pos) = 0;
  static constexpr Uid iid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};
};

class IPluginBase : public FUnknown {
 public:
  virtual tresult VST3_CALL initialize(FUnknown* context) = 0;
  virtual tresult VST3_CALL terminate() = 0;
  static constexpr Uid iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};
};

struct PFactoryInfo {
  enum : int32 { kUnicode = 1 << 4 };
  char vendor[64];
  char url[256];
  char email[128];
  int32 flags;
};

constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char category[32];
  char name[64];
};

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char category[32];
  char name[64];
  uint32 classFlags;
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];
};

struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char category[32];
  char16 name[64];
  uint32 classFlags;
  char subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo as the interface lays it out");
static_assert(sizeof(PClassInfo) == 116, "PClassInfo as the interface lays it out");
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 as the interface lays it out");
static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW as the interface lays it out");

class IPluginFactory : public FUnknown {
 public:
  virtual tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 VST3_CALL countClasses() = 0;
  virtual tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) = 0;
  static constexpr Uid iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};
};

class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr Uid iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult VST3_CALL setHostContext(FUnknown* context) = 0;
  static constexpr Uid iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};
};

// The class ID of a VST 3 class that stands in for a VST 2 plug-in: 'VST'
// and 'T' (the component) or 'E' (its controller), the VST 2 unique ID, then
// the first nine bytes of the plug-in's name in lower case, zero-padded, all
// read as the hexadecimal digits of a class-ID string.
constexpr Uid vst2CompatibleUid(uint32 vst2UniqueId, const char* lowerCaseName, bool controller) {
  uint8 name[9] = {};
  for (int i = 0; i < 9 && lowerCaseName[i] != '\0'; ++i) name[i] = static_cast<uint8>(lowerCaseName[i]);
  const uint32 kind = (uint32{'V'} << 16) | (uint32{'S'} << 8) | (controller ? uint32{'E'} : uint32{'T'});
  return Uid{(kind << 8) | (vst2UniqueId >> 24), (vst2UniqueId << 8) | name[0],
             (uint32{name[1]} << 24) | (uint32{name[2]} << 16) | (uint32{name[3]} << 8) | name[4],
             (uint32{name[5]} << 24) | (uint32{name[6]} << 16) | (uint32{name[7]} << 8) | name[8]};
}

}  // namespace vst3
