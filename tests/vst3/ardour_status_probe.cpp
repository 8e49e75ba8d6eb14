// Preloaded into ardour7-lua: the status Ardour's plug-in manager keeps for
// each plug-in it knows (0 normal, 1 favourite, 2 hidden, 3 concealed), which
// its Lua bindings do not expose. Concealed is what the setting
// conceal-vst2-if-vst3-exists gives a VST 2 that a VST 3 replaces.
//
// The probe takes the place of LuaAPI::dump_untagged_plugins, a diagnostic
// that returns a string to Lua, and answers with one line per plug-in of the
// Linux VST 2 and VST 3 lists, in their order: "LXVST 3", "VST3 0". It
// reaches the manager through libardour's exported functions, found by name
// at run time, and reads nothing inside a plug-in's record.
#include <dlfcn.h>

#include <list>
#include <sstream>
#include <string>

namespace {

// Ardour 7 holds its records in boost::shared_ptr: a pointer and a count,
// passed here by reference only and never copied.
struct SharedRecord {
  void* record;
  void* count;
};
using RecordList = std::list<SharedRecord>;

using InstanceFn = void* (*)();
using ListFn = const RecordList& (*)(void*);
using StatusFn = int (*)(const void*, const SharedRecord&);

template <typename Fn>
Fn find(const char* symbol) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, symbol));
}

}  // namespace

namespace ARDOUR::LuaAPI {

__attribute__((visibility("default"))) std::string dump_untagged_plugins() {
  const auto instance = find<InstanceFn>("_ZN6ARDOUR13PluginManager8instanceEv");
  const auto status = find<StatusFn>("_ZNK6ARDOUR13PluginManager10get_statusERKN5boost10shared_ptrINS_10PluginInfoEEE");
  const struct {
    const char* type;
    ListFn list;
  } lists[] = {{"LXVST", find<ListFn>("_ZN6ARDOUR13PluginManager17lxvst_plugin_infoB5cxx11Ev")},
               {"VST3", find<ListFn>("_ZN6ARDOUR13PluginManager16vst3_plugin_infoB5cxx11Ev")}};
  if (instance == nullptr || status == nullptr) return "PROBE-UNAVAILABLE\n";
  void* manager = instance();
  std::ostringstream out;
  for (const auto& l : lists) {
    if (l.list == nullptr) return "PROBE-UNAVAILABLE\n";
    for (const SharedRecord& record : l.list(manager)) out << l.type << ' ' << status(manager, record) << '\n';
  }
  return out.str();
}

}  // namespace ARDOUR::LuaAPI
