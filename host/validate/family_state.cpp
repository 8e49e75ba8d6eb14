// SPDX-License-Identifier: MIT
// State: what a host saves of the plug-in comes back bit for bit in a fresh
// instance, and damaged program files are refused without harm.
#include <cmath>
#include <cstring>
#include <limits>

#include "host/lib/fxp_program.h"
#include "host/validate/audio_support.h"

namespace validate {
namespace {

std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void roundTrips(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  auto source = openPlugin(context, 48000, 256);
  if (!source) return;
  const long sets = context.scaled(1000, 100);
  long valueMismatches = 0, byteMismatches = 0;
  std::string first;
  for (long s = 0; s < sets; ++s) {
    randomizeParameters(*source, random);
    const vsthost::FxpProgram saved = vsthost::captureProgram(*source);
    const std::string bytes = vsthost::encodeFxp(saved);
    vsthost::FxpProgram decoded;
    std::string error;
    if (!vsthost::decodeFxp(bytes, decoded, error)) {
      context.fail("its own saved program is refused: " + error);
      return;
    }
    auto fresh = openPlugin(context, 48000, 256);
    if (!fresh) return;
    if (!vsthost::applyProgram(*fresh, decoded, error)) {
      context.fail("restoring into a fresh instance failed: " + error);
      return;
    }
    const vsthost::FxpProgram again = vsthost::captureProgram(*fresh);
    for (std::size_t i = 0; i < saved.parameters.size() && i < again.parameters.size(); ++i) {
      if (bitsOf(saved.parameters[i]) == bitsOf(again.parameters[i])) continue;
      ++valueMismatches;
      if (first.empty()) {
        first = "parameter " + std::to_string(i) + " saved " + formatDouble(saved.parameters[i], 9) + ", restored " +
                formatDouble(again.parameters[i], 9);
      }
    }
    if (vsthost::encodeFxp(again) != bytes) ++byteMismatches;
    context.progress();
  }
  context.figure(std::to_string(sets) + " saved and restored programs: " + std::to_string(valueMismatches) +
                 " values not bit-identical, " + std::to_string(byteMismatches) + " re-saved files differing");
  if (valueMismatches > 0) context.fail("first: " + first);
  if (byteMismatches > 0) context.fail("the re-saved bytes differ in " + std::to_string(byteMismatches) + " programs");
}

// Hands a damaged file to the loader, and to the plug-in what the loader
// accepts, then plays a block to see that nothing broke.
struct Damage {
  long tried = 0, refused = 0, accepted = 0, silentRefusals = 0;
  OutputScan scan;
  void offer(TestContext& context, vsthost::Plugin& plugin, Processor& processor, const std::string& bytes) {
    ++tried;
    vsthost::FxpProgram program;
    std::string error;
    if (!vsthost::decodeFxp(bytes, program, error) || !vsthost::applyProgram(plugin, program, error)) {
      ++refused;
      silentRefusals += error.empty();
    } else {
      ++accepted;
    }
    processor.run(InputClass::noise, 64);
    context.progress();
  }
};

void malformedFiles(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  auto plugin = startPlugin(context, 48000, 256);
  if (!plugin) return;
  randomizeParameters(*plugin, random);
  const vsthost::FxpProgram program = vsthost::captureProgram(*plugin);
  const std::string valid = vsthost::encodeFxp(program);
  Processor processor(*plugin, 256);
  Damage truncations, flips, noise, poisoned;
  for (std::size_t length = 0; length < valid.size(); ++length)
    truncations.offer(context, *plugin, processor, valid.substr(0, length));
  for (std::size_t bit = 0; bit < valid.size() * 8; ++bit) {
    std::string flipped = valid;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    flips.offer(context, *plugin, processor, flipped);
  }
  std::string junk(std::size_t{1} << 20, '\0');
  for (char& c : junk) c = static_cast<char>(random());
  noise.offer(context, *plugin, processor, junk);
  // The same header with a NaN or an infinity in each value slot in turn.
  const std::size_t firstValue = valid.size() - program.parameters.size() * 4;
  for (std::size_t slot = 0; slot < program.parameters.size() && !program.isChunk; ++slot) {
    for (std::uint32_t bits : {0x7fc00000u, 0x7f800000u, 0xff800000u}) {
      std::string poisonedBytes = valid;
      for (int b = 0; b < 4; ++b)
        poisonedBytes[firstValue + slot * 4 + static_cast<std::size_t>(b)] = static_cast<char>(bits >> (24 - 8 * b));
      poisoned.offer(context, *plugin, processor, poisonedBytes);
    }
  }
  context.figure("truncations " + std::to_string(truncations.refused) + "/" + std::to_string(truncations.tried) +
                 " refused, bit flips " + std::to_string(flips.refused) + "/" + std::to_string(flips.tried) +
                 " refused (the rest are valid programs), 1 MiB of noise " + (noise.refused ? "refused" : "ACCEPTED") +
                 ", NaN/inf values " + std::to_string(poisoned.refused) + "/" + std::to_string(poisoned.tried) +
                 " refused; output " + processor.scan().text());
  if (truncations.refused != truncations.tried) context.fail("a truncated file was accepted");
  if (!noise.refused) context.fail("1 MiB of noise was accepted as a program");
  if (poisoned.refused != poisoned.tried) context.fail("a value of NaN or infinity was accepted");
  for (const Damage* d : {&truncations, &flips, &noise, &poisoned}) {
    if (d->silentRefusals > 0) context.fail(std::to_string(d->silentRefusals) + " refusals gave no reason");
  }
  if (processor.scan().nonFinite > 0) context.fail(processor.scan().text());
}

}  // namespace

std::vector<TestCase> stateTests() {
  const std::string family = "State";
  return {
      {family, "save and restore into a fresh instance", roundTrips},
      {family, "malformed program files", malformedFiles},
  };
}

}  // namespace validate
