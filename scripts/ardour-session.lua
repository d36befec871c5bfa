-- SPDX-License-Identifier: GPL-3.0-or-later
-- Ardour's Lua session runner (ardour7-lua) drives Zindra the way a user would: a session
-- on the silent "None (Dummy)" audio backend, a stereo track whose first insert plays a
-- tone (Ardour's own SinGen Lua plug-in) and whose second insert is Zindra, a factory
-- program chosen from Ardour's preset list, and exports of the master bus: the tone before
-- Zindra is inserted ("dry"), after ("wet"), with the note A switched off through Ardour's
-- control ("off"), and once more after the session was saved, closed and loaded again
-- ("reloaded").
--
-- Run by scripts/ardour-check.sh, which sets up a private HOME and the plug-in scan. Reads
--   ZINDRA_ARDOUR_WORK    folder for the session and the exported files
--   ZINDRA_ARDOUR_TONE    frequency of the tone, Hz
--   ZINDRA_ARDOUR_PROGRAM the Zindra program to load, by name
-- and prints what it found as lines of words that the test reads:
--   plugin NAME PARAMETERS        param INDEX NAME VALUE        program INDEX NAME
--   loaded NAME                   latency SAMPLES               export KIND FILE
--   restored INDEX VALUE          (the values Ardour holds after loading the session)
-- A failure prints "error: ..." and leaves the runner with a non-zero status.

local work = assert(os.getenv("ZINDRA_ARDOUR_WORK"), "ZINDRA_ARDOUR_WORK is not set")
local tone = tonumber(os.getenv("ZINDRA_ARDOUR_TONE") or "432.45")
local wanted = os.getenv("ZINDRA_ARDOUR_PROGRAM") or "Snappy C Major"
local rate = 48000
local seconds = 3

local function fail(message)
	print("error: " .. message)
	io.stdout:flush()
	os.exit(1)
end

-- The Dummy backend is hidden from the list unless the configuration says otherwise.
ARDOUR.config():set_hide_dummy_backend(false)
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no None (Dummy) audio backend") end
backend:set_device_name("Silence")
AudioEngine:set_sample_rate(rate)
if AudioEngine:start(false) ~= 0 then fail("the audio engine does not start") end

local function export(kind)
	local exporter = Session:simple_export()
	exporter:set_folder(work .. "/export")
	exporter:set_name(kind)
	exporter:set_range(0, rate * seconds)
	exporter:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") -- "WAV @ session-rate"
	if not exporter:check_outputs() then fail("nothing to export") end
	if not exporter:run_export() then fail("the " .. kind .. " export failed") end
	print("export " .. kind .. " " .. work .. "/export/" .. kind .. ".wav")
end

-- The first session: everything up to the exports with and without the note A.
local function firstSession()
	if not create_session(work .. "/session", "zindra", rate) then fail("cannot create a session") end
	local tracks = Session:new_audio_track(2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	if tracks:empty() then fail("cannot add a stereo track") end
	local track = tracks:front()

	local generator = ARDOUR.LuaAPI.new_luaproc(Session, "SinGen")
	if generator:isnil() then fail("Ardour's SinGen plug-in is missing") end
	if track:add_processor_by_index(generator, 0, nil, true) ~= 0 then fail("cannot insert SinGen") end
	ARDOUR.LuaAPI.set_processor_param(generator, 0, tone) -- Frequency
	ARDOUR.LuaAPI.set_processor_param(generator, 1, -12) -- Gain, dB

	export("dry")

	local processor = ARDOUR.LuaAPI.new_plugin(Session, "Zindra", ARDOUR.PluginType.LXVST, "")
	if processor:isnil() then fail("Ardour does not know the plug-in Zindra") end
	if track:add_processor_by_index(processor, 1, nil, true) ~= 0 then fail("cannot insert Zindra") end
	local insert = processor:to_insert()
	local plugin = insert:plugin(0)
	print("plugin " .. plugin:name() .. " " .. plugin:parameter_count())

	for preset in plugin:get_info():get_presets(false):iter() do
		-- Ardour labels a program "INDEX - NAME" and keeps its number in the URI "VST:ID:INDEX".
		local index = tonumber(preset.uri:match(":(%d+)$"))
		print("program " .. index .. " " .. preset.label:gsub("^%d+ %- ", ""))
	end

	local chosen = plugin:preset_by_label(wanted)
	if not chosen or not chosen.valid then fail("no program named " .. wanted) end
	if not plugin:load_preset(chosen) then fail("cannot load the program " .. wanted) end
	print("loaded " .. plugin:last_preset().label)

	-- What Ardour's controls hold after the program change.
	for i = 0, plugin:parameter_count() - 1 do
		local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
		print(string.format("param %d %s %.6f", i, plugin:parameter_label(i), value))
	end
	print("latency " .. processor:signal_latency())

	export("wet")

	-- Note A ("Note00") off: the tone, a little flat of A, has nothing left to be pulled to.
	ARDOUR.LuaAPI.set_processor_param(processor, 8, 0)
	export("off")

	if Session:save_state("", false, false, false, false, false) ~= 0 then fail("cannot save the session") end
end

-- The same session loaded again from its file.
local function reloadedSession()
	if not load_session(work .. "/session", "zindra") then fail("cannot load the saved session") end
	local reloaded = nil
	for t in Session:get_tracks():iter() do
		for i = 0, 3 do
			local p = t:nth_plugin(i)
			if not p:isnil() and p:name() == "Zindra" then reloaded = p end
		end
	end
	if not reloaded then fail("the reloaded session has no Zindra") end
	local reloadedPlugin = reloaded:to_insert():plugin(0)
	for i = 0, reloadedPlugin:parameter_count() - 1 do
		print(string.format("restored %d %.6f", i, ARDOUR.LuaAPI.get_processor_param(reloaded, i)))
	end
	export("reloaded")
end

firstSession()
-- Nothing of a closed session may stay referenced from here: Ardour's process threads do
-- not stop while a route of an earlier session is still alive.
collectgarbage()
close_session()
reloadedSession()
collectgarbage()
close_session()
