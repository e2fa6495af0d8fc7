-- The LV2 bundle in Ardour: Ardour lists QzTympora as an LV2 plug-in, loads
-- it on a stereo track with its pins, parameters, latency and the factory
-- programs as presets by name, and a session saved with a changed parameter
-- restores it.
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")
local uri = "urn:qztympora:lv2:qztympora"

T.step ("start Ardour's dummy audio engine")
T.start_engine ()
local dir = T.env ("QZ_WORK") .. "/lv2-session"
T.check (create_session (dir, T.session_name, T.rate), "Ardour could not create a session in %s", dir)

T.step ("find QzTympora among Ardour's LV2 plug-ins")
local found
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
	if info.name == T.plugin_name and info.type == ARDOUR.PluginType.LV2 then
		found = info
	end
end
T.check (found, "QzTympora is not in Ardour's plug-in list as an LV2 plug-in")
T.check (found.unique_id == uri, "LV2 URI %s, expected %s", found.unique_id, uri)

T.step ("add it to a stereo audio track")
local tl = Session:new_audio_track (2, 2, nil, 1, T.track_name, ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true)
local track = tl:front ()
local plugin = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
T.check (not plugin:isnil (), "Ardour could not instantiate the LV2 plug-in")
T.check (track:add_processor_by_index (plugin, 0, nil, true) == 0, "Ardour could not add it to the track")
T.check (plugin:active (), "the LV2 plug-in is not active")
local insert = plugin:to_plugininsert ()
local ins, outs = insert:input_streams (), insert:output_streams ()
T.check (ins:n_audio () == 2, "%d audio inputs, expected 2", ins:n_audio ())
T.check (outs:n_audio () == 2 and outs:n_midi () == 1, "%d audio and %d MIDI outputs, expected 2 and 1",
	outs:n_audio (), outs:n_midi ())

T.step ("check the parameters Ardour lists")
local lv2 = insert:plugin (0)
local expected = T.expected_parameter_names ()
local names = {}
for i = 0, lv2:parameter_count () - 1 do
	if lv2:parameter_is_input (i) and lv2:parameter_is_control (i) then
		names[#names + 1] = lv2:parameter_label (i)
	end
end
T.check (#names == #expected, "Ardour lists %d control inputs, expected %d", #names, #expected)
for i = 1, #expected do
	T.check (names[i] == expected[i], "control %d is named '%s', expected '%s'", i - 1, names[i], expected[i])
end
print (string.format ("  %d control inputs", #names))

T.step ("check the latency Ardour compensates")
T.check (insert:signal_latency () == T.latency, "the LV2 plug-in reports %d samples, expected %d",
	insert:signal_latency (), T.latency)

T.step ("find the factory programs among Ardour's presets")
-- The plug-in's program 0 is "Default"; the bank's programs follow it, one
-- number up, as the VST 2 face lists them.
local bank = T.fxb_chunk (T.env ("QZ_BANK"))
local count = math.min (T.chunk_program_count (bank), 15)
local uses = {}
for program = 0, count - 1 do
	local name = T.chunk_program_name (bank, program)
	uses[name] = (uses[name] or 0) + 1
end
local presets = 0
for program = 0, count - 1 do
	local name = T.chunk_program_name (bank, program)
	local record = lv2:preset_by_label (name)
	T.check (record, "Ardour lists no preset named '%s'", name)
	-- A name that only one program has leads to that program's preset.
	local own = string.format ("%s#factory%02d", uri, program + 2)
	T.check (uses[name] > 1 or record.uri == own, "'%s' is preset %s, expected %s", name, record.uri, own)
	presets = presets + 1
end
print (string.format ("  %d presets found by name", presets))

T.step ("change a parameter, save and reload the session")
local index = 7
local before = ARDOUR.LuaAPI.get_processor_param (plugin, index, true)
local changed = before > 0.5 and 0.25 or 0.75
T.check (ARDOUR.LuaAPI.set_processor_param (plugin, index, changed), "Ardour could not set parameter %d", index)
T.check (Session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
tl, track, plugin, insert, lv2, found = nil, nil, nil, nil, nil, nil
T.close_session ()
T.check (load_session (dir, T.session_name), "Ardour could not load the session")
local restored = T.processor (T.plugin_name)
local value = ARDOUR.LuaAPI.get_processor_param (restored, index, true)
T.check (value == changed, "parameter %d is %s after the reload, expected %s", index, value, changed)
restored = nil
T.close_session ()
print ("ardour test: LV2 plug-in loaded, listed and restored")
