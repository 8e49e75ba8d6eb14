-- Helpers shared by the two session scripts; loaded with dofile.  The shell
-- script hands over its settings through VT_* environment variables.

function setting (name)
	local v = os.getenv (name)
	assert (v and v ~= "", "environment variable " .. name .. " is not set")
	return v
end

failures = 0

-- Flushed line by line: when Ardour crashes, the shell script reads from
-- the log how far the work got, and glibc's abort drops whatever stdout
-- still buffers.
function say (text)
	print (text)
	io.stdout:flush ()
end

function check (ok, what)
	if ok then
		say ("ok: " .. what)
	else
		say ("FAILED: " .. what)
		failures = failures + 1
	end
	return ok
end

function plugin_control (proc, index)
	local param = Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index)
	return proc:to_insert ():to_automatable ():automation_control (param, false)
end

-- The format under test: "LXVST" (the default) or "LV2".
function plugin_type ()
	return ARDOUR.PluginType[os.getenv ("VT_PLUGIN_TYPE") or "LXVST"]
end

-- Comma-separated lists: one or more parameters, their values.
function number_list (name)
	local list = {}
	for item in string.gmatch (setting (name), "[^,]+") do
		list[#list + 1] = assert (tonumber (item), name .. ": not a number: " .. item)
	end
	return list
end

-- Ardour names a VST by its decimal unique ID and an LV2 by its URI; look it
-- up that way so a second plug-in that happens to share the name cannot
-- stand in for it.
function plugin_listed (unique_id)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == plugin_type () and p.unique_id == unique_id then
			return p
		end
	end
	return nil
end

-- The value of the plug-in's parameter `index` as the plug-in itself
-- reports it. LuaAPI counts control parameters only, where an LV2's index
-- is its port: look the port up among them.
function plugin_value (proc, index)
	local plug = proc:to_insert ():plugin (0)
	for n = 0, plug:parameter_count () - 1 do
		local id = plug:nth_parameter (n, true)
		if id == index then
			return ARDOUR.LuaAPI.get_processor_param (proc, n, true)
		end
	end
	return nil
end

TRACK_NAME = "Signal"
