-- Notes recorded as a musician records them: the bank's "Drum kit" (Ardour's
-- program 1) with its attack window at 15 ms on the audio track that plays
-- the generator's drum recording, the plug-in's MIDI output routed to a MIDI
-- track that records it while the transport rolls. The notes of the
-- recorded region, at their places in the session, lie on the hits: per
-- note a median within 2 ms, and 90 % of them within 5 ms. (Open hi-hats,
-- note 46 in the truth, are the program's note 42.)
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")

local work = T.env ("QZ_WORK")
local rate = T.rate
local position = rate -- the region starts 1 s into the session
local drum_kit = 0 -- in the bank
local recorder_name = "Recorded notes"
-- Ardour's MIDI times are in beats of 1920 ticks.
local ticks_per_beat = 1920
local attack_window
for i, name in ipairs (T.expected_parameter_names ()) do
	if name == "AttackWindow" then
		attack_window = i - 1
	end
end
T.check (attack_window, "the plug-in has no AttackWindow")

T.step ("read the drum recording and its hits")
local recording = T.read_wav (T.env ("QZ_RECORDING"))
T.check (recording.rate == rate and #recording.channels == 1, "the recording has %d channels at %d Hz",
	#recording.channels, recording.rate)
local frames = recording.frames
local range_end = position + frames + rate
local wav = work .. "/drums-recorded.wav"
T.write_wav (wav, rate, { recording.channels[1], recording.channels[1] })
local hits = T.read_ground_truth (T.env ("QZ_GROUND_TRUTH"))

T.step ("place the recording on the track, \"Drum kit\" with its attack window at 15 ms")
local template = T.read_file (T.template_file ())
-- The beats of the recorded notes become samples at the session's tempo.
T.check (template:find ('<Tempo npm="120" [^>]*type="Tempo::Constant"'), "the session's tempo is not a constant 120")
local samples_per_beat = rate * 60 // 120
local xml = T.place_region (template, wav, frames, position, range_end)
local chunk = T.chunk_set_value (T.session_chunk (xml), drum_kit + 1, attack_window, 1.0)
T.write_file (T.session_file (), T.set_session_chunk (xml, chunk, drum_kit + 1))
T.load ()
local track = T.track ()
-- The MIDI capture of the other scripts would take the notes; without it the
-- plug-in's MIDI leaves the track at its MIDI output.
local capture = T.processor (T.capture_name)
T.check (track:remove_processor (capture, nil, true) == 0, "Ardour could not remove the MIDI capture")
capture = nil
local qz_out = track:output ():midi (0)
T.check (not qz_out:isnil (), "the track has no MIDI output")

T.step ("route the track's MIDI output to a MIDI track that records")
local midi = ARDOUR.DataType ("midi")
local list = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (midi, 1), true,
	ARDOUR.PluginInfo (), nil, nil, 1, recorder_name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
	true)
T.check (list:size () == 1, "Ardour could not add a MIDI track")
local recorder = list:front ()
list = nil
local input = recorder:input ()
input:disconnect_all (nil)
T.check (input:nth (0):connect (qz_out:name ()) == 0, "Ardour could not connect %s to the MIDI track",
	qz_out:name ())
recorder:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)

T.step ("record while the transport rolls over the recording")
Session:goto_start (false)
ARDOUR.LuaAPI.usleep (200000)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local started = os.time ()
-- The dummy backend runs in real time; allow it thrice.
local limit = 3 * range_end // rate + 10
while Session:transport_sample () < range_end and os.time () - started < limit do
	ARDOUR.LuaAPI.usleep (50000)
end
T.check (Session:transport_sample () >= range_end, "the transport reached only %d of %d samples in %d s",
	Session:transport_sample (), range_end, limit)
T.check (Session:actively_recording (), "the session is not recording")
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
local regions = recorder:playlist ():region_list ()
local waited = 0
while (Session:transport_rolling () or regions:size () == 0) and waited < 100 do
	ARDOUR.LuaAPI.usleep (100000)
	waited = waited + 1
	regions = recorder:playlist ():region_list ()
end
T.check (regions:size () == 1, "the MIDI track holds %d regions after recording, expected 1", regions:size ())

T.step ("the recorded notes lie on the hits")
local notes = {}
for region in regions:iter () do
	local origin = region:position ():samples () - region:start ():samples ()
	for note in ARDOUR.LuaAPI.note_list (region:to_midiregion ():model ()):iter () do
		local beats, ticks = note:time ():str ():match ("^(%d+):(%d+)$")
		T.check (beats, "a note's time reads '%s'", note:time ():str ())
		local at = origin + (tonumber (beats) + tonumber (ticks) / ticks_per_beat) * samples_per_beat
		notes[#notes + 1] = { position = at, note = note:note (), velocity = note:velocity () }
	end
end
regions = nil
print (string.format ("  %d notes recorded", #notes))
T.check_notes_on_hits (notes, hits, position, rate, "recorded note")

input, recorder, qz_out, track = nil, nil, nil, nil
T.close_session ()
print ("ardour test: recorded notes passed")
