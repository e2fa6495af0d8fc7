-- Creates the test session: a stereo audio track with QzTympora, loaded from
-- Ardour's plug-in cache as a Linux VST, and the MIDI capture processor after
-- it. Checks what Ardour learnt of the plug-in, saves the session and keeps
-- its file as the template of the later steps.
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")

T.step ("start Ardour's dummy audio engine")
T.start_engine ()

T.step ("create the session")
local dir = T.env ("QZ_WORK") .. "/session"
T.check (create_session (dir, T.session_name, T.rate), "Ardour could not create a session in %s", dir)
T.check (Session:nominal_sample_rate () == T.rate, "session runs at %d Hz", Session:nominal_sample_rate ())

T.step ("find QzTympora among Ardour's scanned plug-ins")
local found
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
	if info.name == T.plugin_name then
		T.check (info.type == ARDOUR.PluginType.LXVST, "QzTympora is listed, but not as a Linux VST")
		found = info
	end
end
T.check (found, "QzTympora is not in Ardour's plug-in list: the scan did not index it")
T.check (found.unique_id == T.unique_id, "unique ID %s, expected %s ('QZYM')", found.unique_id, T.unique_id)

T.step ("add QzTympora and the MIDI capture to a stereo audio track")
local tl = Session:new_audio_track (2, 2, nil, 1, T.track_name, ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true)
T.check (tl:size () == 1, "Ardour could not add an audio track")
local track = tl:front ()
-- The plug-in goes onto a running track, as a user inserts it.
local plugin = ARDOUR.LuaAPI.new_plugin (Session, found.unique_id, ARDOUR.PluginType.LXVST, "")
T.check (not plugin:isnil (), "Ardour could not instantiate QzTympora")
T.check (track:add_processor_by_index (plugin, 0, nil, true) == 0, "Ardour could not add QzTympora to the track")
local capture = ARDOUR.LuaAPI.new_luaproc (Session, T.capture_name)
T.check (not capture:isnil (), "the Lua processor '%s' is not installed", T.capture_name)
T.check (track:add_processor_by_index (capture, 1, nil, true) == 0, "Ardour could not add the MIDI capture")
T.check (plugin:active (), "QzTympora is not active")

T.step ("check the plug-in's pins")
local insert = plugin:to_plugininsert ()
local ins, outs = insert:input_streams (), insert:output_streams ()
T.check (ins:n_audio () == 2, "QzTympora gets %d audio inputs, expected 2", ins:n_audio ())
T.check (outs:n_audio () == 2 and outs:n_midi () == 1, "QzTympora has %d audio and %d MIDI outputs, expected 2 and 1",
	outs:n_audio (), outs:n_midi ())

T.step ("check the parameter names Ardour lists")
local vst = insert:plugin (0)
local expected = T.expected_parameter_names ()
T.check (vst:parameter_count () == #expected, "Ardour lists %d parameters, expected %d", vst:parameter_count (), #expected)
for i = 0, #expected - 1 do
	local name = vst:parameter_label (i)
	T.check (name == expected[i + 1], "parameter %d is named '%s', expected '%s'", i, name, expected[i + 1])
end
print (string.format ("  %d names, from '%s' to '%s'", #expected, vst:parameter_label (0),
	vst:parameter_label (#expected - 1)))

T.step ("check the latency Ardour compensates")
T.check (insert:signal_latency () == T.latency, "QzTympora reports %d samples, expected %d", insert:signal_latency (),
	T.latency)
T.check (track:playback_latency (false) == T.latency, "the track's playback latency is %d, expected %d",
	track:playback_latency (false), T.latency)
print (string.format ("  %d samples", insert:signal_latency ()))

T.step ("save the session and keep it as the template")
T.check (Session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
tl, track, plugin, capture, insert, vst, found = nil, nil, nil, nil, nil, nil, nil
T.close_session ()
local xml = T.read_file (T.session_file ())
T.session_chunk (xml)
T.write_file (T.template_file (), xml)
print ("ardour test: session created")
