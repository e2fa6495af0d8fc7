-- Loads the session drum-bank.lua saved, in a new Ardour process: Ardour
-- selects the saved program and hands the plug-in the chunk it saved. The
-- changed parameter, the renamed program and the MIDI output must be what
-- they were before the session was closed.
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")

local work = T.env ("QZ_WORK")
local renamed = "Ardour drums"
local hihat_index = T.band_parameter (T.kind_note, 3)
local hihat_note = 46

T.step ("load the saved session")
local before = T.read_notes (work .. "/notes-before-restore.csv")
T.check (#before > 0, "drum-bank.lua kept no notes")
T.load ()
local qz = T.processor (T.plugin_name)
local vst = qz:to_plugininsert ():plugin (0)

T.step ("check the restored parameter and program name")
local value = ARDOUR.LuaAPI.get_processor_param (qz, hihat_index)
T.check (math.abs (value - T.integer_normalised (hihat_note, 0, 127)) < 1e-6,
	"Drum3MIDINoteNumber is %f after the restore, expected note %d", value, hihat_note)
T.check_program_name (vst, 0, renamed)
-- The drum bank's program 0 sends its notes on the hits' attacks, looking
-- back 0.01 s: that window adds to the scan time's latency.
local drum_kit_latency = T.latency + math.floor (0.01 * T.rate + 0.5)
T.check (T.processor (T.plugin_name):to_plugininsert ():signal_latency () == drum_kit_latency,
	"the restored plug-in reports %d samples of latency, expected %d", qz:to_plugininsert ():signal_latency (),
	drum_kit_latency)

T.step ("export the restored session offline")
local range = Session:locations ():session_range_location ()
T.check (range, "the session lost its range")
T.clear_capture ()
T.export ("restored", range:_end ():samples ())
local after = T.notes (T.captured_events ())

T.step ("compare the MIDI output with the one before the restore")
T.check (#after == #before, "%d notes after the restore, %d before", #after, #before)
for i, n in ipairs (after) do
	local was = before[i]
	T.check (n.note == was.note and n.channel == was.channel and n.velocity == was.velocity
		and n.position == was.position and n.off == was.off,
		"note %d is %d ch %d vel %d at %d-%d, before the restore %d ch %d vel %d at %d-%d", i, n.note, n.channel,
		n.velocity, n.position, n.off, was.note, was.channel, was.velocity, was.position, was.off)
end
print (string.format ("  %d notes, identical", #after))

qz, vst, range = nil, nil, nil
T.close_session ()
print ("ardour test: restored session passed")
