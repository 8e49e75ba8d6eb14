-- First process: build and save the session.  A stereo track gets a
-- generated test signal as its only region, then the plug-in under test
-- with one parameter changed through Ardour's automation control.

dofile (assert (os.getenv ("VT_HERE"), "VT_HERE is not set") .. "/session_common.lua")

local dir        = setting "VT_SESSION_DIR"
local name       = setting "VT_SESSION_NAME"
local plugin_id  = setting "VT_PLUGIN_ID"
local want_name  = setting "VT_PLUGIN_NAME"
local indices    = number_list "VT_PARAM_INDEX"
local param_name = os.getenv "VT_PARAM_NAME" or ""  -- of the first parameter
local values     = number_list "VT_PARAM_VALUE"
local seconds    = tonumber (setting "VT_SIGNAL_SECONDS")

assert (create_session (dir, name, 48000), "cannot create session in " .. dir)
local rate = Session:nominal_sample_rate ()
check (rate == 48000, "session runs at 48 kHz (" .. rate .. ")")

local info = plugin_listed (plugin_id)
assert (info, "Ardour does not list a plug-in of its type with unique ID " .. plugin_id)
check (info.name == want_name, "plug-in " .. plugin_id .. " is listed as '" .. info.name .. "'")

local tl = Session:new_audio_track (2, 2, nil, 1, TRACK_NAME,
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tl:front ()
assert (track and not track:isnil (), "cannot create a stereo audio track")

-- 7.3's Lua cannot import a file, so the signal is generated on the track
-- and bounced into a region, before the plug-in is added.  The generator
-- is a DSP script the shell script installed under the sandbox's config.
local gen = ARDOUR.LuaAPI.new_luaproc (Session, "Veltris Test Signal")
assert (not gen:isnil (), "cannot load the test signal generator")
assert (track:add_processor_by_index (gen, 0, nil, true) == 0, "cannot add the generator")
ARDOUR.LuaAPI.set_processor_param (gen, 0, 1) -- arm

local len = seconds * rate
local region = track:bounce_range (0, len, ARDOUR.InterThreadInfo (), gen, true, "testsignal")
assert (region and not region:isnil (), "bounce failed")
check (region:length ():samples () == len, "bounced region is " .. region:length ():samples () .. " samples")
track:remove_processor (gen, nil, true)
gen = nil
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)

local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type (), "")
assert (not proc:isnil (), "cannot instantiate plug-in " .. plugin_id)
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "cannot insert the plug-in")
local plug = proc:to_insert ():plugin (0)
check (plug:unique_id () == plugin_id, "inserted plug-in has unique ID " .. plug:unique_id ())
assert (#indices == #values, "as many values as parameters")
for n, index in ipairs (indices) do
	local value = values[n]
	check (plug:parameter_count () > index,
		"plug-in has " .. plug:parameter_count () .. " parameters, need index " .. index)
	print ("parameter " .. index .. " is named '" .. plug:parameter_label (index) .. "'")
	if param_name ~= "" and n == 1 then
		check (plug:parameter_label (index) == param_name, "parameter " .. index .. " is '" .. param_name .. "'")
	end

	local ac = plugin_control (proc, index)
	assert (not ac:isnil (), "no automation control for parameter " .. index)
	local before = ac:get_value ()
	print (string.format ("parameter %d before: %.9g", index, before))
	-- If the default already equals the target, the reload check below
	-- would pass even if nothing were saved.
	check (math.abs (before - value) > 1e-3, "default value differs from the one to set")

	ac:set_value (value, PBD.GroupControlDisposition.NoGroup)
	local after = ac:get_value ()
	local direct = plugin_value (proc, index)
	print (string.format ("parameter %d after set: control %.9g, plug-in %.9g", index, after, direct))
	check (math.abs (after - value) < 1e-6, "automation control reads back the value set")
	check (math.abs (direct - value) < 1e-6, "plug-in reports the value set")
end

check (Session:save_state ("", false, false, false, false, false) == 0, "session saved")

if failures == 0 then
	say ("BUILD-OK")
end
