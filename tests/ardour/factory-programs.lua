-- The factory programs in Ardour: a new instance lists "Default" as program 0
-- and the shipped drum bank's programs after it, one number up (the bank's
-- program 0 is Ardour's program 1). The session holds a new instance's state
-- with "Full mix", Ardour's program 2, current, as Ardour stores a selected
-- program; Ardour selects it when it loads the session. The plug-in then
-- holds the bank's values, and the generator's drum recording gives the notes
-- the bank's program gives: those qztympora-convert writes for the same
-- recording with the bank and its program 1, at the recording's own level
-- and without moving notes onto the attacks (QZ_FULL_MIX_CSV).
-- (Selecting it at run time through Ardour 7's preset list, load_preset, gives
-- the same values and notes, but Ardour then crashes now and then when it
-- closes the session after the export, so the test selects it this way.)
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")

local work = T.env ("QZ_WORK")
local rate = T.rate
local position = rate -- the region starts 1 s into the session
local full_mix = 1 -- in the bank

T.step ("read the drum recording and the converter's notes")
local recording = T.read_wav (T.env ("QZ_RECORDING"))
T.check (recording.rate == rate and #recording.channels == 1, "the recording has %d channels at %d Hz",
	#recording.channels, recording.rate)
local frames = recording.frames
local range_end = position + frames + rate
local wav = work .. "/drums-stereo.wav"
T.write_wav (wav, rate, { recording.channels[1], recording.channels[1] })
-- time_s,sample,event,channel,note,velocity: notes paired in order per key
local expected, sounding = {}, {}
for line in T.read_file (T.env ("QZ_FULL_MIX_CSV")):gmatch ("[^\n]+") do
	local sample, event, channel, note, velocity = line:match ("^[%d.]+,(%d+),(%a+),(%d+),(%d+),(%d+)$")
	if sample then
		local key = tonumber (channel) * 128 + tonumber (note)
		if event == "on" then
			local n = { position = position + tonumber (sample), channel = tonumber (channel), note = tonumber (note),
				velocity = tonumber (velocity) }
			expected[#expected + 1] = n
			sounding[key] = n
		else
			T.check (sounding[key], "converter notes: note-off of note %s without a note-on", note)
			sounding[key].off = position + tonumber (sample)
			sounding[key] = nil
		end
	end
end
T.check (#expected > 0, "the converter gave no notes")

T.step ("place the recording on the track of a new instance, \"Full mix\" selected")
-- The template's state is a new instance's bank chunk.
local xml = T.place_region (T.read_file (T.template_file ()), wav, frames, position, range_end)
local fresh = T.session_chunk (xml)
T.write_file (T.session_file (), T.set_session_chunk (xml, fresh, full_mix + 1))
T.load ()
local qz = T.processor (T.plugin_name)
local vst = qz:to_plugininsert ():plugin (0)

T.step ("Ardour lists the bank's programs after \"Default\"")
local chunk = T.fxb_chunk (T.env ("QZ_BANK"))
T.check_program_name (vst, 0, "Default")
for program = 0, 5 do
	local name = T.chunk_program_name (chunk, program)
	T.check (name ~= "Default", "the bank's program %d is named 'Default'", program)
	T.check_program_name (vst, program + 1, name)
	print (string.format ("  program %d: %s", program + 1, name))
end

T.step ("Ardour selected \"Full mix\", the bank's program 1")
local name = T.chunk_program_name (chunk, full_mix)
T.check_program_name (vst, full_mix + 1, name)
for index = 0, 460 do
	local value = ARDOUR.LuaAPI.get_processor_param (qz, index)
	local stored = T.chunk_value (chunk, full_mix, index)
	T.check (math.abs (value - stored) < 1e-6, "parameter %d is %f after selecting '%s', the bank holds %f", index,
		value, name, stored)
end

T.step ("export the drum recording offline")
T.clear_capture ()
T.export ("full-mix", range_end)
local notes = T.notes (T.captured_events ())

T.step ("the notes are the converter's with the bank's program")
local function order (a, b)
	if a.position ~= b.position then
		return a.position < b.position
	end
	return a.note < b.note
end
table.sort (notes, order)
table.sort (expected, order)
T.write_notes (work .. "/full-mix-notes.csv", notes)
T.check (#notes == #expected, "%d notes, the converter gave %d", #notes, #expected)
for i, n in ipairs (notes) do
	local e = expected[i]
	T.check (n.note == e.note and n.channel == e.channel and n.velocity == e.velocity and n.position == e.position
		and n.off == e.off, "note %d is %d/%d at %d-%d velocity %d, the converter's %d/%d at %d-%d velocity %d", i,
		n.note, n.channel, n.position, n.off, n.velocity, e.note, e.channel, e.position, e.off, e.velocity)
end
print (string.format ("  '%s': %d notes, as the converter gives them", name, #notes))

qz, vst = nil, nil
T.close_session ()
print ("ardour test: factory programs passed")
