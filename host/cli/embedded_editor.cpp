// SPDX-License-Identifier: MIT
#include "host/cli/embedded_editor.h"

#include "host/cli/cli_support.h"

namespace veltris_cli {
namespace {

// Larger than any screen: a rect beyond this is garbage, not an editor.
constexpr int kLargestEditor = 16384;

}  // namespace

EditorSize editorSize(vsthost::Plugin& plugin, const std::string& path) {
  if ((plugin.effect()->flags & vst2::flags::kHasEditor) == 0)
    throw ToolError(kExitInput, "plug-in " + path + " has no editor");
  vst2::ERect* rect = nullptr;
  plugin.dispatch(vst2::effEditGetRect, 0, 0, &rect);
  if (!rect) throw ToolError(kExitPlugin, "plug-in " + path + " declares an editor but gives no editor size");
  const EditorSize size{rect->right - rect->left, rect->bottom - rect->top};
  if (size.width <= 0 || size.height <= 0 || size.width > kLargestEditor || size.height > kLargestEditor)
    throw ToolError(kExitPlugin, "plug-in " + path + " gives an editor size of " + std::to_string(size.width) + " x " +
                                     std::to_string(size.height) + " pixels");
  return size;
}

EmbeddedEditor::EmbeddedEditor(vsthost::Plugin& plugin, std::uint32_t parent, const std::string& path)
    : plugin_(plugin) {
  // The X11 window id travels in the pointer argument, as Linux hosts pass it.
  void* window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent));
  if (plugin.dispatch(vst2::effEditOpen, 0, 0, window) == 0)
    throw ToolError(kExitPlugin, "plug-in " + path + " did not open its editor");
}

EmbeddedEditor::~EmbeddedEditor() { plugin_.dispatch(vst2::effEditClose); }

void EmbeddedEditor::idle() { plugin_.dispatch(vst2::effEditIdle); }

}  // namespace veltris_cli
