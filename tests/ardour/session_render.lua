-- Second process: load the saved session, check the plug-in came back with
-- its parameter, and render the mix twice: once through the plug-in, once
-- with it deactivated.  Renders happen here rather than in the process
-- that built the session: there, exports now and then came out shifted
-- against the region.

dofile (assert (os.getenv ("VT_HERE"), "VT_HERE is not set") .. "/session_common.lua")

local dir       = setting "VT_SESSION_DIR"
local name      = setting "VT_SESSION_NAME"
local plugin_id = setting "VT_PLUGIN_ID"
local indices   = number_list "VT_PARAM_INDEX"
local values    = number_list "VT_PARAM_VALUE"
local seconds   = tonumber (setting "VT_SIGNAL_SECONDS")
local outdir    = setting "VT_EXPORT_DIR"
local preset    = setting "VT_EXPORT_PRESET"

assert (load_session (dir, name), "cannot load session " .. dir)
local len = seconds * Session:nominal_sample_rate ()

local track = Session:route_by_name (TRACK_NAME)
assert (track and not track:isnil (), "track '" .. TRACK_NAME .. "' is missing after reload")
local proc = track:nth_plugin (0)
assert (not proc:isnil (), "no plug-in on the track after reload (did the plug-in fail to load?)")
local plug = proc:to_insert ():plugin (0)
check (plug:unique_id () == plugin_id, "reloaded plug-in has unique ID " .. plug:unique_id ())
check (proc:active (), "reloaded plug-in is active")

for n, index in ipairs (indices) do
	local value = values[n]
	local ac = plugin_control (proc, index)
	assert (not ac:isnil (), "no automation control for parameter " .. index)
	local got = ac:get_value ()
	local direct = plugin_value (proc, index)
	print (string.format ("parameter %d after reload: control %.9g, plug-in %.9g", index, got, direct))
	check (math.abs (got - value) < 1e-6, "automation control holds the saved value after reload")
	check (math.abs (direct - value) < 1e-6, "plug-in holds the saved value after reload")
end

local function render (label)
	local e = Session:simple_export ()
	e:set_folder (outdir)
	e:set_name (label)
	e:set_range (0, len)
	if not check (e:set_preset (preset), "export preset " .. preset .. " found") then
		return false
	end
	return check (e:run_export (), "rendered '" .. label .. "'")
end

render ("processed")
proc:deactivate ()
check (not proc:active (), "plug-in deactivated")
render ("bypassed")

if failures == 0 then
	say ("RENDER-OK")
end
