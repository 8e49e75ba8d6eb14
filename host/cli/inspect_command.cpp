#include <cctype>
#include <cstdio>
#include <string>

#include "host/cli/cli_support.h"
#include "host/cli/commands.h"
#include "host/lib/plugin.h"

namespace veltris_cli {
namespace {

std::string flagWords(vst2::int32 flags) {
  struct Bit {
    vst2::int32 mask;
    const char* word;
  };
  static const Bit kBits[] = {
      {vst2::flags::kHasEditor, "hasEditor"},       {vst2::flags::kCanMono, "canMono"},
      {vst2::flags::kCanReplacing, "canReplacing"}, {vst2::flags::kProgramChunks, "programChunks"},
      {vst2::flags::kIsSynth, "isSynth"},           {vst2::flags::kNoSoundInStop, "noSoundInStop"},
      {vst2::flags::kCanDoubleReplacing, "canDoubleReplacing"},
  };
  std::string words;
  vst2::int32 rest = flags;
  for (const Bit& bit : kBits) {
    if ((flags & bit.mask) == 0) continue;
    words += (words.empty() ? "" : " ") + std::string(bit.word);
    rest &= ~bit.mask;
  }
  if (rest != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "unknown(0x%x)", static_cast<unsigned>(rest));
    words += (words.empty() ? "" : " ") + std::string(text);
  }
  return words.empty() ? "none" : words;
}

std::string fourChars(vst2::int32 id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<unsigned char>((static_cast<std::uint32_t>(id) >> shift) & 0xffu);
    text += std::isprint(c) ? static_cast<char>(c) : '.';
  }
  return text;
}

const char* categoryName(vst2::intptr category) {
  static const char* const kNames[] = {"unknown",    "effect",      "synth",       "analysis",
                                       "mastering",  "spacializer", "room fx",     "surround fx",
                                       "restoration", "offline",    "shell",       "generator"};
  const auto count = static_cast<vst2::intptr>(sizeof kNames / sizeof kNames[0]);
  return category >= 0 && category < count ? kNames[category] : "not a known category";
}

}  // namespace

int runInspect(const InspectOptions& options) {
  const std::string path = options.plugin.empty() ? defaultPluginPath() : options.plugin;
  std::string error;
  auto plugin = vsthost::Plugin::load(path, error);
  if (!plugin) return fail(error);
  plugin->open();
  const vst2::AEffect& e = *plugin->effect();

  std::printf("plugin:         %s\n", path.c_str());
  std::printf("magic:          0x%08x '%s'\n", static_cast<unsigned>(e.magic), fourChars(e.magic).c_str());
  std::printf("numPrograms:    %d\n", e.numPrograms);
  std::printf("numParams:      %d\n", e.numParams);
  std::printf("numInputs:      %d\n", e.numInputs);
  std::printf("numOutputs:     %d\n", e.numOutputs);
  std::printf("flags:          0x%08x %s\n", static_cast<unsigned>(e.flags), flagWords(e.flags).c_str());
  std::printf("uniqueID:       0x%08X '%s' %d\n", static_cast<unsigned>(e.uniqueID),
              fourChars(e.uniqueID).c_str(), e.uniqueID);
  std::printf("version:        %d\n", e.version);
  std::printf("initialDelay:   %d\n", e.initialDelay);

  std::printf("effectName:     %s\n", plugin->effectName().c_str());
  std::printf("vendor:         %s\n", plugin->vendorString().c_str());
  std::printf("product:        %s\n", plugin->productString().c_str());
  std::printf("vendorVersion:  %ld\n", static_cast<long>(plugin->dispatch(vst2::effGetVendorVersion)));
  std::printf("vstVersion:     %ld\n", static_cast<long>(plugin->dispatch(vst2::effGetVstVersion)));
  const vst2::intptr category = plugin->dispatch(vst2::effGetPlugCategory);
  std::printf("category:       %ld (%s)\n", static_cast<long>(category), categoryName(category));

  std::printf("\nparameters: %d\n", e.numParams);
  std::printf("  %5s  %-10s %-10s %-10s %s\n", "index", "name", "label", "display", "value");
  for (vst2::int32 i = 0; i < e.numParams; ++i) {
    std::printf("  %5d  %-10s %-10s %-10s %.6f\n", i, plugin->paramName(i).c_str(),
                plugin->paramLabel(i).c_str(), plugin->paramDisplay(i).c_str(),
                static_cast<double>(plugin->getParameter(i)));
  }

  std::printf("\nprograms: %d\n", e.numPrograms);
  std::printf("  current: %ld '%s'\n", static_cast<long>(plugin->dispatch(vst2::effGetProgram)),
              plugin->programName().c_str());
  for (vst2::int32 i = 0; i < e.numPrograms; ++i) {
    bool ok = false;
    const std::string name = plugin->programNameIndexed(i, &ok);
    // A name written with a 0 result is still shown: the mismatch is worth seeing.
    const std::string shown =
        ok ? name : name.empty() ? "(no name reported)" : name + "  [result 0]";
    std::printf("  %5d  %s\n", i, shown.c_str());
  }
  plugin->close();
  return std::fflush(stdout) == 0 ? kExitOk : fail("cannot write to standard output");
}

}  // namespace veltris_cli
