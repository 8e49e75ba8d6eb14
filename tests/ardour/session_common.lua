-- Helpers shared by the two session scripts; loaded with dofile.  The shell
-- script hands over its settings through VT_* environment variables.

function setting (name)
	local v = os.getenv (name)
	assert (v and v ~= "", "environment variable " .. name .. " is not set")
	return v
end

failures = 0

function check (ok, what)
	if ok then
		print ("ok: " .. what)
	else
		print ("FAILED: " .. what)
		failures = failures + 1
	end
	return ok
end

function plugin_control (proc, index)
	local param = Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index)
	return proc:to_insert ():to_automatable ():automation_control (param, false)
end

-- Ardour names a VST by its decimal unique ID; look it up that way so a
-- second plug-in that happens to share the name cannot stand in for it.
function plugin_listed (unique_id)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == ARDOUR.PluginType.LXVST and p.unique_id == unique_id then
			return p
		end
	end
	return nil
end

TRACK_NAME = "Signal"
