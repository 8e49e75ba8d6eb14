// SPDX-License-Identifier: MIT
// Sequences of dispatcher calls with fuzzed opcodes, indices and values.
// Pointer arguments are always valid buffers of the sizes hosts pass;
// editor opcodes are left out, as there is no display to give them.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_plugin.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  template <typename T>
  T take() {
    T value{};
    const std::size_t n = std::min(sizeof(T), size_ - std::min(at_, size_));
    std::memcpy(&value, data_ + at_, n);
    at_ += sizeof(T);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool isEditorOpcode(int opcode) { return opcode >= vst2::effEditGetRect && opcode <= 22; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto plugin = fuzzing::loadFuzzedPlugin();
  constexpr int kMaxFrames = 2048;
  std::vector<float> in[2] = {std::vector<float>(kMaxFrames, 0.5f), std::vector<float>(kMaxFrames, -0.5f)};
  std::vector<float> out[2] = {std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
  float* ins[] = {in[0].data(), in[1].data()};
  float* outs[] = {out[0].data(), out[1].data()};
  int announced = 512;
  Input input(data, size);
  for (int step = 0; step < 64 && !input.empty(); ++step) {
    const auto opcode = static_cast<vst2::int32>(input.take<std::uint8_t>() % 80);
    const auto index = input.take<vst2::int32>();
    auto value = static_cast<vst2::intptr>(input.take<vst2::int32>());
    const auto opt = input.take<float>();
    if (opcode == vst2::effClose || isEditorOpcode(opcode)) continue;
    if (opcode == 79) {
      // Not an opcode: a processed block, never longer than announced.
      const int frames = static_cast<int>(static_cast<unsigned>(index) % static_cast<unsigned>(announced + 1));
      plugin->processReplacing(ins, outs, frames);
      fuzzing::requireFinite(outs, 2, frames);
      continue;
    }
    if (opcode == 78) {
      plugin->setParameter(index, opt);
      (void)plugin->getParameter(index);
      continue;
    }
    // A text argument, or a buffer larger than any the ABI names.
    std::array<char, 512> buffer{};
    const std::size_t textLength = input.take<std::uint8_t>() % 64;
    for (std::size_t i = 0; i < textLength; ++i) buffer[i] = static_cast<char>(input.take<std::uint8_t>() | 1);
    void* ptr = buffer.data();
    void* chunk = nullptr;
    if (opcode == vst2::effGetChunk) ptr = &chunk;
    if (opcode == vst2::effSetChunk) value = static_cast<vst2::intptr>(textLength);
    if (opcode == vst2::effSetSpeakerArrangement) value = reinterpret_cast<vst2::intptr>(buffer.data() + 256);
    if (opcode == vst2::effSetBlockSize) {
      value = 1 + static_cast<vst2::intptr>(static_cast<std::uint32_t>(value) % kMaxFrames);
      announced = static_cast<int>(value);
    }
    plugin->dispatch(opcode, index, value, ptr, opt);
  }
  plugin->close();
  return 0;
}
