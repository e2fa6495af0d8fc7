-- Notes on the attacks in Ardour: the bank's "Drum kit" (Ardour's program 1)
-- with the plug-in's attack window at its longest, 15 ms, set in the state
-- the session holds. Ardour compensates the latency the plug-in reports (the
-- program's scan window and the attack window), and the notes it gets from
-- the plug-in, as a MIDI track records them, lie on the hits of the
-- generator's drum recording: per note a median within 2 ms, and 90 % of
-- them within 5 ms. (Open hi-hats, note 46 in the truth, are the program's
-- note 42.)
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")

local work = T.env ("QZ_WORK")
local rate = T.rate
local position = rate -- the region starts 1 s into the session
local drum_kit = 0 -- in the bank
-- AttackWindow (0 to 15 ms) and the scan time, found by their names.
local attack_window, scan_time_index
for i, name in ipairs (T.expected_parameter_names ()) do
	if name == "AttackWindow" then
		attack_window = i - 1
	elseif name == "VelocityScanTime" then
		scan_time_index = i - 1
	end
end
T.check (attack_window and scan_time_index, "the plug-in has no AttackWindow or no VelocityScanTime")

T.step ("read the drum recording and its hits")
local recording = T.read_wav (T.env ("QZ_RECORDING"))
T.check (recording.rate == rate and #recording.channels == 1, "the recording has %d channels at %d Hz",
	#recording.channels, recording.rate)
local frames = recording.frames
local range_end = position + frames + rate
local wav = work .. "/drums-attack.wav"
T.write_wav (wav, rate, { recording.channels[1], recording.channels[1] })
local hits = T.read_ground_truth (T.env ("QZ_GROUND_TRUTH"))

T.step ("place the recording on the track, \"Drum kit\" with its attack window at 15 ms")
local xml = T.place_region (T.read_file (T.template_file ()), wav, frames, position, range_end)
local chunk = T.chunk_set_value (T.session_chunk (xml), drum_kit + 1, attack_window, 1.0)
T.write_file (T.session_file (), T.set_session_chunk (xml, chunk, drum_kit + 1))
T.load ()
local qz = T.processor (T.plugin_name)
local insert = qz:to_plugininsert ()
local vst = insert:plugin (0)
T.check (vst:parameter_label (attack_window) == "AttackWindow", "parameter %d is '%s'", attack_window,
	vst:parameter_label (attack_window))
T.check (math.abs (ARDOUR.LuaAPI.get_processor_param (qz, attack_window) - 1.0) < 1e-6,
	"the attack window is %f after loading", ARDOUR.LuaAPI.get_processor_param (qz, attack_window))

T.step ("Ardour compensates the scan window and the attack window")
-- The program's scan time, linear from 1 to 80 ms, to samples as the plug-in
-- rounds it; the attack window's whole samples.
local scan_time = T.f32 (0.001 + T.chunk_value (chunk, drum_kit + 1, scan_time_index) * (0.08 - 0.001))
local expected = math.floor (scan_time * rate + 0.5) + math.floor (15 * rate / 1000)
local latency = insert:signal_latency ()
T.check (math.abs (latency - expected) <= 1, "QzTympora reports %d samples, expected %d", latency, expected)
print (string.format ("  %d samples", latency))

T.step ("export the drum recording offline")
T.clear_capture ()
T.export ("attack-notes", range_end)
local notes = T.notes (T.captured_events ())
T.write_notes (work .. "/attack-notes.csv", notes)

T.step ("the notes lie on the hits")
T.check_notes_on_hits (notes, hits, position, rate, "note")

qz, insert, vst = nil, nil, nil
T.close_session ()
print ("ardour test: notes on the attacks passed")
