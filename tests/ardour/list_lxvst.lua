-- SPDX-License-Identifier: MIT
-- Starts the engine without a session so Ardour's plug-in manager reads the
-- VST2 caches exactly as it does at session start, then prints every Linux
-- VST it accepted, one tab-separated line each.

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "cannot select the Dummy backend")
assert (AudioEngine:start (false) == 0, "cannot start the Dummy backend")

for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	if p.type == ARDOUR.PluginType.LXVST then
		print (table.concat ({ "LXVST", p.unique_id, p.name, p.creator, p.category,
			p.n_inputs:n_audio (), p.n_outputs:n_audio (), p.path }, "\t"))
	end
end

AudioEngine:stop (false)
print ("LIST-DONE")
