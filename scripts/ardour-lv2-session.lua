-- SPDX-License-Identifier: GPL-3.0-or-later
-- Ardour's Lua session runner (ardour7-lua) with the LV2 plug-ins: a session on the silent
-- "None (Dummy)" backend, a mono track and a stereo track whose first insert plays a tone
-- (Ardour's own SinGen Lua plug-in) and whose second insert is "Zindra Mono" or "Zindra",
-- loaded by URI, with a factory preset from Ardour's preset list. Each track is exported
-- alone, before ("dry") and after ("wet") the plug-in is inserted.
--
-- Run by scripts/ardour-lv2-check.sh, which sets up a private HOME and LV2_PATH. Reads
--   ZINDRA_ARDOUR_WORK    folder for the session and the exported files
--   ZINDRA_ARDOUR_TONE    frequency of the tone, Hz
--   ZINDRA_ARDOUR_PROGRAM the preset to load, by name
-- and prints lines of words:
--   plugin TRACK NAME PARAMETERS    preset TRACK NAME        loaded TRACK NAME
--   latency TRACK SAMPLES           export TRACK KIND FILE
-- A failure prints "error: ..." and leaves the runner with a non-zero status.

local work = assert(os.getenv("ZINDRA_ARDOUR_WORK"), "ZINDRA_ARDOUR_WORK is not set")
local tone = tonumber(os.getenv("ZINDRA_ARDOUR_TONE") or "432.45")
local wanted = os.getenv("ZINDRA_ARDOUR_PROGRAM") or "Snappy C Major"
local rate = 48000
local seconds = 3
local uris = { mono = "https://zindra.example.org/lv2/zindra-mono", stereo = "https://zindra.example.org/lv2/zindra" }

local function fail(message)
	print("error: " .. message)
	io.stdout:flush()
	os.exit(1)
end

ARDOUR.config():set_hide_dummy_backend(false)
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no None (Dummy) audio backend") end
backend:set_device_name("Silence")
AudioEngine:set_sample_rate(rate)
if AudioEngine:start(false) ~= 0 then fail("the audio engine does not start") end

local function export(name, kind)
	local exporter = Session:simple_export()
	exporter:set_folder(work .. "/export")
	exporter:set_name(name .. "-" .. kind)
	exporter:set_range(0, rate * seconds)
	exporter:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") -- "WAV @ session-rate"
	if not exporter:check_outputs() then fail("nothing to export") end
	if not exporter:run_export() then fail("the " .. name .. " " .. kind .. " export failed") end
	print("export " .. name .. " " .. kind .. " " .. work .. "/export/" .. name .. "-" .. kind .. ".wav")
end

if not create_session(work .. "/session", "zindra-lv2", rate) then fail("cannot create a session") end

local tracks = {}
for _, spec in ipairs({ { "mono", 1 }, { "stereo", 2 } }) do
	local name, channels = spec[1], spec[2]
	local list = Session:new_audio_track(channels, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	if list:empty() then fail("cannot add the " .. name .. " track") end
	local track = list:front()
	local generator = ARDOUR.LuaAPI.new_luaproc(Session, "SinGen")
	if generator:isnil() then fail("Ardour's SinGen plug-in is missing") end
	if track:add_processor_by_index(generator, 0, nil, true) ~= 0 then fail("cannot insert SinGen") end
	ARDOUR.LuaAPI.set_processor_param(generator, 0, tone) -- Frequency
	ARDOUR.LuaAPI.set_processor_param(generator, 1, -12) -- Gain, dB
	tracks[name] = track
end

local function solo(name)
	for other, track in pairs(tracks) do
		track:mute_control():set_value(other == name and 0 or 1, PBD.GroupControlDisposition.NoGroup)
	end
end

for _, name in ipairs({ "mono", "stereo" }) do
	local track = tracks[name]
	solo(name)
	export(name, "dry")

	local processor = ARDOUR.LuaAPI.new_plugin(Session, uris[name], ARDOUR.PluginType.LV2, "")
	if processor:isnil() then fail("Ardour does not know the plug-in " .. uris[name]) end
	if track:add_processor_by_index(processor, 1, nil, true) ~= 0 then fail("cannot insert " .. uris[name]) end
	local plugin = processor:to_insert():plugin(0)
	print("plugin " .. name .. " " .. plugin:name() .. " " .. plugin:parameter_count())
	for preset in plugin:get_info():get_presets(false):iter() do
		print("preset " .. name .. " " .. preset.label)
	end
	local chosen = plugin:preset_by_label(wanted)
	if not chosen or not chosen.valid then fail("no preset named " .. wanted) end
	if not plugin:load_preset(chosen) then fail("cannot load the preset " .. wanted) end
	print("loaded " .. name .. " " .. plugin:last_preset().label)
	print("latency " .. name .. " " .. processor:signal_latency())
	export(name, "wet")
end

collectgarbage()
close_session()
