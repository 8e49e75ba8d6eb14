// SPDX-License-Identifier: MIT
// Writes veltris.clap's saved state for a setting, as a host saves it: the
// values typed as a user types them (text_to_value), applied with a flush,
// then state.save. For the host tests that build sessions.
// Usage: clap_state_tool PLUGIN OUT_FILE [ID=TEXT ...]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clap_test_host.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PLUGIN OUT_FILE [ID=TEXT ...]\n", argv[0]);
    return 2;
  }
  clap_test::Library library(argv[1]);
  clap_test::Host host(false);
  clap_test::Instance instance(library, host);
  if (instance.plugin == nullptr || instance.params == nullptr || instance.state == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], library.error().c_str());
    return 1;
  }
  clap_test::InputEvents events;
  for (int a = 3; a < argc; ++a) {
    const std::string setting = argv[a];
    const auto equals = setting.find('=');
    double value = 0;
    if (equals == std::string::npos) {
      std::fprintf(stderr, "not ID=TEXT: %s\n", argv[a]);
      return 2;
    }
    const auto id = static_cast<clapabi::Id>(std::strtoul(setting.substr(0, equals).c_str(), nullptr, 10));
    if (!instance.params->textToValue(instance.plugin, id, setting.c_str() + equals + 1, &value)) {
      std::fprintf(stderr, "parameter %u refuses '%s'\n", id, setting.c_str() + equals + 1);
      return 1;
    }
    events.addValue(id, value, 0);
  }
  clap_test::OutputEvents ignored;
  instance.params->flush(instance.plugin, events.list(), ignored.list());
  const std::vector<unsigned char> state = instance.save();
  std::FILE* out = std::fopen(argv[2], "wb");
  if (state.empty() || out == nullptr || std::fwrite(state.data(), 1, state.size(), out) != state.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write the state to %s\n", argv[2]);
    return 1;
  }
  return 0;
}
