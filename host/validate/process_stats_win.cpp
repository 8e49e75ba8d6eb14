// SPDX-License-Identifier: MIT
// The process on Windows. GDI and USER objects come from GetGuiResources;
// where that is a stub (wine's answers 0 and ERROR_CALL_NOT_IMPLEMENTED),
// they are counted by handle instead: wine accepts a handle's low word alone
// for any live object of its table, so every possible low word is asked.
#include "host/validate/process_stats.h"

#include <windows.h>

#include <malloc.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace validate {
namespace {

std::string utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return "";
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(length - 1));
  return out;
}

std::string folded(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return path;
}

int threadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Thread32First(snapshot, &entry); more != FALSE; more = Thread32Next(snapshot, &entry)) {
    count += entry.th32OwnerProcessID == self;
  }
  CloseHandle(snapshot);
  return count;
}

HANDLE lowWordHandle(unsigned word) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(word)); }

int countGdiByHandle() {
  int count = 0;
  for (unsigned word = 1; word < 0x10000; ++word) count += GetObjectType(lowWordHandle(word)) != 0;
  return count;
}

BOOL CALLBACK countWindow(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// This process's windows with all their descendants.
BOOL CALLBACK countOwnTree(HWND window, LPARAM count) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<int*>(count);
  EnumChildWindows(window, countWindow, count);
  return TRUE;
}

// Windows of this process (message-only ones too) and menus: the USER
// objects a plug-in makes. Windows are enumerated, as asking about every
// handle would ask the server about each; menus are this process's own.
int countUserByHandle() {
  int count = 0;
  EnumWindows(countOwnTree, reinterpret_cast<LPARAM>(&count));
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    countOwnTree(window, reinterpret_cast<LPARAM>(&count));
  }
  for (unsigned word = 0x20; word < 0x10000; word += 2) {
    count += IsMenu(static_cast<HMENU>(lowWordHandle(word))) != FALSE;
  }
  return count;
}

int guiObjects(DWORD kind) {
  SetLastError(0);
  const DWORD count = GetGuiResources(GetCurrentProcess(), kind);
  if (count != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return static_cast<int>(count);
  return kind == GR_GDIOBJECTS ? countGdiByHandle() : countUserByHandle();
}

}  // namespace

Holdings holdingsNow() { return {threadCount(), {guiObjects(GR_GDIOBJECTS), guiObjects(GR_USEROBJECTS)}}; }

const std::vector<std::string>& objectKinds() {
  static const std::vector<std::string> kinds = {"GDI objects", "USER objects"};
  return kinds;
}

std::size_t residentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == FALSE) return 0;
  return counters.WorkingSetSize;
}

std::size_t heapInUseBytes() {
  _HEAPINFO entry{};
  std::size_t used = 0;
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) used += entry._size;
  }
  return used;
}

std::set<std::string> loadedLibraries() {
  std::set<std::string> paths;
  HMODULE modules[1024];
  DWORD bytes = 0;
  if (EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes) == FALSE) return paths;
  const DWORD count = bytes / sizeof(HMODULE) < 1024 ? bytes / sizeof(HMODULE) : 1024;
  for (DWORD i = 0; i < count; ++i) {
    wchar_t name[MAX_PATH] = {};
    if (GetModuleFileNameW(modules[i], name, MAX_PATH) > 0) paths.insert(utf8(name));
  }
  return paths;
}

int holdLibrariesSince(const std::set<std::string>& before, const std::string& plugin) {
  char full[MAX_PATH] = {};
  const std::string pluginPath = folded(GetFullPathNameA(plugin.c_str(), MAX_PATH, full, nullptr) > 0 ? full : plugin);
  int held = 0;
  for (const std::string& path : loadedLibraries()) {
    if (before.count(path) != 0 || folded(path) == pluginPath) continue;
    // The extra reference is never dropped, by design.
    if (LoadLibraryA(path.c_str()) != nullptr) ++held;
  }
  return held;
}

std::string besideThisProgram(const std::string& name) {
  char self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::string path(self, length);
  path.erase(path.find_last_of("\\/") + 1);
  return path + name;
}

void setEnvironment(const char* name, const std::string& value) {
  // Both the C runtime's copy and the process's, which children inherit.
  _putenv((std::string(name) + "=" + value).c_str());
  SetEnvironmentVariableA(name, value.c_str());
}

bool pinToThisCpu() {
  const DWORD cpu = GetCurrentProcessorNumber();
  if (cpu >= sizeof(DWORD_PTR) * 8) return false;
  return SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << cpu) != 0;
}

void* probeFunction(const char*) { return nullptr; }

const char* probeMissingReason() { return "the allocation probe is not hooked in on Windows"; }

}  // namespace validate
