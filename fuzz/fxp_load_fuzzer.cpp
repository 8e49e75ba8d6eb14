// SPDX-License-Identifier: MIT
// Any bytes as an .fxp program: the loader refuses or applies it, and the
// block rendered afterwards must be finite.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_plugin.h"
#include "host/lib/fxp_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<vsthost::Plugin> plugin = fuzzing::loadFuzzedPlugin();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vsthost::FxpProgram program;
  std::string error;
  if (vsthost::decodeFxp(bytes, program, error)) {
    (void)vsthost::applyProgram(*plugin, program, error);
  } else if (error.empty()) {
    std::fprintf(stderr, "fuzz: a refusal without a reason\n");
    std::abort();
  }
  constexpr int kFrames = 128;
  static std::vector<float> in[2] = {std::vector<float>(kFrames, 0.25f), std::vector<float>(kFrames, -0.25f)};
  static std::vector<float> out[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
  float* ins[] = {in[0].data(), in[1].data()};
  float* outs[] = {out[0].data(), out[1].data()};
  plugin->processReplacing(ins, outs, kFrames);
  fuzzing::requireFinite(outs, 2, kFrames);
  return 0;
}
