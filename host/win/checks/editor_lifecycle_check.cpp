// SPDX-License-Identifier: MIT
// Each exported entry, then the editor's window through what hosts do to it
// on Windows: many opens and closes, a handle that is no window and a window
// the system refuses, the parent destroyed before the close, effClose with
// the editor open, and the library unloaded and loaded again. Afterwards the
// host's window has no children left and the frame's window class is gone
// with the last frame, so that no class names a procedure of an unloaded
// module.
// Usage: veltris_editor_lifecycle_check.exe DLL
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>

#include "host/lib/plugin.h"
#include "host/win/checks/check_support.h"

using wine_checks::check;

namespace {

constexpr wchar_t kParentClass[] = L"VeltrisCheckParent";
constexpr wchar_t kFrameClass[] = L"VeltrisEditorFrame";

HWND makeParent() {
  return CreateWindowExW(0, kParentClass, L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void idle(vsthost::Plugin& plugin, int times) {
  for (int i = 0; i < times; ++i) {
    plugin.dispatch(vst2::effEditIdle);
    pump();
  }
}

bool frameClassRegistered(HMODULE module) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  return GetClassInfoExW(module, kFrameClass, &info) != FALSE;
}

// A hook such as hosts and other plug-ins install: it refuses the frame's window.
LRESULT CALLBACK refuseFrameWindows(int code, WPARAM wParam, LPARAM lParam) {
  wchar_t className[64] = L"";
  if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wParam), className, 64) > 0 &&
      std::wcscmp(className, kFrameClass) == 0) {
    return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

vst2::intptr versionOnlyHost(vst2::AEffect*, vst2::int32 opcode, vst2::int32, vst2::intptr, void*, float) {
  return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// The host tool enters through the first name it finds; each exported name
// must build the same effect, since hosts differ in which one they take.
void checkEachEntry(HMODULE module) {
  for (const char* name : {"VSTPluginMain", "main"}) {
    auto entry = reinterpret_cast<vst2::EntryProc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (entry == nullptr) continue;
    vst2::AEffect* effect = entry(&versionOnlyHost);
    check(effect != nullptr && effect->magic == vst2::kEffectMagic && effect->uniqueID == 0x6B375277,
          std::string("the entry ") + name + " builds the effect");
    if (effect != nullptr) effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
  }
}

std::unique_ptr<vsthost::Plugin> load(const std::string& path) {
  std::string error;
  auto plugin = vsthost::Plugin::load(path, error);
  if (!plugin) {
    std::printf("cannot load %s: %s\n", path.c_str(), error.c_str());
    return nullptr;
  }
  plugin->open();
  return plugin;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: veltris_editor_lifecycle_check DLL\n");
    return 2;
  }
  const std::string path = argv[1];
  WNDCLASSEXW parentClass{};
  parentClass.cbSize = sizeof parentClass;
  parentClass.lpfnWndProc = DefWindowProcW;
  parentClass.hInstance = GetModuleHandleW(nullptr);
  parentClass.lpszClassName = kParentClass;
  RegisterClassExW(&parentClass);

  auto plugin = load(path);
  if (!plugin) return 1;
  HMODULE module = GetModuleHandleA(path.c_str());
  checkEachEntry(module);
  HWND parent = makeParent();

  bool everyOpen = true, childEachTime = true;
  for (int i = 0; i < 50; ++i) {
    everyOpen = everyOpen && plugin->dispatch(vst2::effEditOpen, 0, 0, parent) == 1;
    childEachTime = childEachTime && GetWindow(parent, GW_CHILD) != nullptr;
    idle(*plugin, 2);
    plugin->dispatch(vst2::effEditClose);
  }
  check(everyOpen, "50 opens in a row succeed");
  check(childEachTime, "each open puts a child window into the host's window");
  check(GetWindow(parent, GW_CHILD) == nullptr, "after the last close the host's window has no children");
  check(!frameClassRegistered(module), "after the last close the frame's window class is unregistered");

  check(plugin->dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(0x12345)) == 0,
        "an open with a handle that is no window is refused");

  // A window the system does not make fails that open, and no later one.
  HHOOK hook = SetWindowsHookExW(WH_CBT, refuseFrameWindows, nullptr, GetCurrentThreadId());
  check(hook != nullptr, "a hook refusing the frame's window is installed");
  check(plugin->dispatch(vst2::effEditOpen, 0, 0, parent) == 0, "an open whose window is refused fails");
  UnhookWindowsHookEx(hook);
  check(!frameClassRegistered(module), "the failed open gives up the frame's window class");
  for (int i = 0; i < 2; ++i) {
    check(plugin->dispatch(vst2::effEditOpen, 0, 0, parent) == 1, "an open after the refused one succeeds");
    check(GetWindow(parent, GW_CHILD) != nullptr, "and its window is there");
    idle(*plugin, 2);
    plugin->dispatch(vst2::effEditClose);
  }
  check(!frameClassRegistered(module), "after the close the frame's window class is unregistered");

  // The host destroys its window first and closes the editor afterwards.
  check(plugin->dispatch(vst2::effEditOpen, 0, 0, parent) == 1, "open before the parent goes");
  idle(*plugin, 2);
  DestroyWindow(parent);
  pump();
  idle(*plugin, 3);
  plugin->dispatch(vst2::effEditClose);
  check(!frameClassRegistered(module), "a frame whose window died with its parent still gives up the class");

  // effClose with the editor open, then the library unloaded and loaded again.
  parent = makeParent();
  check(plugin->dispatch(vst2::effEditOpen, 0, 0, parent) == 1, "open before effClose");
  idle(*plugin, 2);
  plugin.reset();
  check(GetWindow(parent, GW_CHILD) == nullptr, "effClose with the editor open takes its window away");
  check(GetModuleHandleA(path.c_str()) == nullptr, "the library is unloaded");
  plugin = load(path);
  if (!plugin) return 1;
  check(plugin->dispatch(vst2::effEditOpen, 0, 0, parent) == 1, "the reloaded library opens its editor");
  idle(*plugin, 2);
  check(GetWindow(parent, GW_CHILD) != nullptr, "and its window is there");
  plugin->dispatch(vst2::effEditClose);
  plugin.reset();
  DestroyWindow(parent);

  std::printf("%d failed\n", wine_checks::failures());
  return wine_checks::failures() == 0 ? 0 : 1;
}
