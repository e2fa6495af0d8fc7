-- The drum bank in Ardour: the bank's chunk, with program 0 renamed, goes
-- into the session file as Ardour stores chunks, and Ardour restores it when
-- it loads the session. The generator's drum recording plays through it; the
-- notes 36, 38 and 42 must match the recording's ground truth after Ardour's
-- latency compensation. Then a parameter is changed through Ardour, the
-- notes are exported again and kept, and the session is saved: Ardour asks
-- the plug-in for its chunk. restore-session.lua loads it again.
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")

local work = T.env ("QZ_WORK")
local rate = T.rate
local position = rate -- the region starts 1 s into the session
local renamed = "Ardour drums"
local hihat_index = T.band_parameter (T.kind_note, 3)
local hihat_note = 46
-- Hits become notes when their envelope crosses the threshold: the kick's
-- low pass at 100 Hz takes longest, about 7 ms. Program 0 sends each note on
-- its hit's attack instead, as the plug-in finds it looking back from the
-- trigger, which may lie a little before the hit's first sample in the
-- ground truth (2.2 ms at most on this recording's kicks).
local max_delay = math.floor (0.01 * rate)
local min_delay = -math.floor (0.005 * rate)

T.step ("read the drum recording and its ground truth")
local recording = T.read_wav (T.env ("QZ_RECORDING"))
T.check (recording.rate == rate and #recording.channels == 1, "the recording has %d channels at %d Hz",
	#recording.channels, recording.rate)
local hits = T.read_ground_truth (T.env ("QZ_GROUND_TRUTH"))
local frames = recording.frames
local range_end = position + frames + rate
-- Both plug-in inputs hear the same signal, so their average is the recording.
local wav = work .. "/drums-stereo.wav"
T.write_wav (wav, rate, { recording.channels[1], recording.channels[1] })

T.step ("put the drum bank, program 0 renamed, into the session file")
local chunk = T.fxb_chunk (T.env ("QZ_BANK"))
T.check (T.chunk_program_count (chunk) == 16, "the bank holds %d programs", T.chunk_program_count (chunk))
chunk = T.chunk_set_program_name (chunk, 0, renamed)
local xml = T.read_file (T.template_file ())
xml = T.place_region (xml, wav, frames, position, range_end)
xml = T.set_session_chunk (xml, chunk, 0)
T.write_file (T.session_file (), xml)

T.step ("load the session: Ardour restores the chunk")
T.load ()
local qz = T.processor (T.plugin_name)
local vst = qz:to_plugininsert ():plugin (0)
T.check_program_name (vst, 0, renamed)
for band, note in ipairs ({ 36, 38, 42 }) do
	local value = ARDOUR.LuaAPI.get_processor_param (qz, T.band_parameter (T.kind_note, band))
	T.check (math.abs (value - T.integer_normalised (note, 0, 127)) < 1e-6,
		"Drum%dMIDINoteNumber is %f, expected note %d from the bank", band, value, note)
end

T.step ("export the drum recording offline")
T.clear_capture ()
T.export ("drum-bank", range_end)
local notes = T.notes (T.captured_events ())

T.step ("check the notes against the ground truth")
for _, n in ipairs (notes) do
	T.check (n.channel == 10, "note %d at %d is on channel %d, expected 10", n.note, n.position, n.channel)
	T.check (n.velocity >= 1 and n.velocity <= 127, "note %d at %d has velocity %d", n.note, n.position, n.velocity)
end
local summary = T.match_ground_truth (notes, hits, position, max_delay, min_delay)
local lines = { "hit_sample,instrument,level,note,note_sample,delay,velocity,off_sample" }
for _, n in ipairs (notes) do
	lines[#lines + 1] = string.format ("%d,%s,%.4f,%d,%d,%d,%d,%d", position + n.hit.sample, n.hit.instrument,
		n.hit.level, n.note, n.position, n.position - position - n.hit.sample, n.velocity, n.off)
end
T.write_file (work .. "/drum-notes.csv", table.concat (lines, "\n") .. "\n")
for _, note in ipairs ({ 36, 38, 42 }) do
	local s = summary[note]
	T.check (s, "no hits of note %d in the ground truth", note)
	print (string.format ("  note %d (%s): %d notes for %d hits, %d to %d samples after the hit", note, s.instrument,
		s.count, s.count, s.min_delay, s.max_delay))
end

T.step ("change a parameter through Ardour")
ARDOUR.LuaAPI.set_processor_param (qz, hihat_index, T.integer_normalised (hihat_note, 0, 127))
local set = ARDOUR.LuaAPI.get_processor_param (qz, hihat_index)
T.check (math.abs (set - T.integer_normalised (hihat_note, 0, 127)) < 1e-6,
	"Drum3MIDINoteNumber reads %f after setting note %d", set, hihat_note)

T.step ("export again with the changed parameter")
T.clear_capture ()
T.export ("drum-bank-changed", range_end)
local changed = T.notes (T.captured_events ())
T.check (#changed == #notes, "%d notes after the change, %d before", #changed, #notes)
for i, n in ipairs (changed) do
	local was = notes[i]
	local note = was.note == 42 and hihat_note or was.note
	T.check (n.note == note and n.position == was.position and n.off == was.off and n.velocity == was.velocity,
		"note %d is %d at %d-%d velocity %d, expected %d at %d-%d velocity %d", i, n.note, n.position, n.off,
		n.velocity, note, was.position, was.off, was.velocity)
end
T.write_notes (work .. "/notes-before-restore.csv", changed)
print (string.format ("  %d notes, hi-hat now note %d", #changed, hihat_note))

T.step ("save the session: Ardour asks for the chunk")
T.check (Session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
qz, vst = nil, nil
T.close_session ()
local saved, program = T.session_chunk (T.read_file (T.session_file ()))
-- A bank of 16 programs of n parameters: 32 + 4n + 16 (32 + 4n) + 36n bytes
-- (48488 for the 461 first ones).
local n = #T.expected_parameter_names ()
local bank_bytes = 32 + 4 * n + 16 * (32 + 4 * n) + 36 * n
T.check (#saved == bank_bytes, "Ardour saved a chunk of %d bytes, expected a bank of %d", #saved, bank_bytes)
T.check (program == 0, "Ardour saved current program %d, expected 0", program)
T.check (T.chunk_program_name (saved, 0) == renamed, "the saved chunk names program 0 '%s', expected '%s'",
	T.chunk_program_name (saved, 0), renamed)
T.check (T.chunk_value (saved, 0, hihat_index) == T.integer_normalised (hihat_note, 0, 127),
	"the saved chunk holds %f for Drum3MIDINoteNumber", T.chunk_value (saved, 0, hihat_index))
print ("ardour test: drum bank passed")
