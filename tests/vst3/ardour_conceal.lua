-- Reads the plug-in caches as a session start does, then prints the Linux
-- VST 2 and VST 3 plug-ins Ardour lists and, through the preloaded status
-- probe, what its plug-in manager says of each.

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "cannot select the Dummy backend")
assert (AudioEngine:start (false) == 0, "cannot start the Dummy backend")

for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	if p.type == ARDOUR.PluginType.LXVST then
		print ("LISTED LXVST " .. p.unique_id .. " " .. p.name)
	elseif p.type == ARDOUR.PluginType.VST3 then
		print ("LISTED VST3 " .. p.unique_id .. " " .. p.name)
	end
end
print ("CONCEAL " .. tostring (ARDOUR.config ():get_conceal_vst2_if_vst3_exists ()))
io.write (ARDOUR.LuaAPI.dump_untagged_plugins ())

AudioEngine:stop (false)
print ("LIST-DONE")
