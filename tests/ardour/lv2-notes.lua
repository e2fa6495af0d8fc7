-- The LV2 face in Ardour against the VST 2 face: a session with the LV2
-- plug-in and the MIDI capture on a stereo track plays the generator's drum
-- recording with three of the bank's programs, one after the other ("Full
-- mix" and "Snare close mic" set through the control ports, "Kick close
-- mic" chosen from Ardour's preset list), and each export's notes are those
-- qztympora-convert gives through the VST 2 module with the bank and that
-- program. Then the session is saved; its LV2 state (the settings chunk) is
-- given a MIDI assignment, a renamed and changed program and a changed value
-- of the current program that the session's port values do not know of; the
-- reloaded session has every port value it had, gives the same notes, and
-- saves the same chunk again.
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")
local uri = "urn:qztympora:lv2:qztympora"

local work = T.env ("QZ_WORK")
local rate = T.rate
local position = rate -- the region starts 1 s into the session
local dir = work .. "/lv2-notes"
local session_file = dir .. "/" .. T.session_name .. ".ardour"
local bank = T.fxb_chunk (T.env ("QZ_BANK"))
local names = T.expected_parameter_names ()
local count = #names
-- The bank's programs, with the converter's notes for each; Ardour counts the
-- latency output among the controls before the parameters.
local programs = {
	{ program = 1, csv = T.env ("QZ_FULL_MIX_CSV") },
	{ program = 2, csv = work .. "/program-2.csv", preset = true },
	{ program = 3, csv = work .. "/program-3.csv" },
}
local function control (index)
	return index + 1
end

-- The converter's notes (time_s,sample,event,channel,note,velocity), paired
-- in order per key, at their session positions.
local function converter_notes (path)
	local notes, sounding = {}, {}
	for line in T.read_file (path):gmatch ("[^\n]+") do
		local sample, event, channel, note, velocity = line:match ("^[%d.]+,(%d+),(%a+),(%d+),(%d+),(%d+)$")
		if sample then
			local key = tonumber (channel) * 128 + tonumber (note)
			if event == "on" then
				local n = { position = position + tonumber (sample), channel = tonumber (channel),
					note = tonumber (note), velocity = tonumber (velocity) }
				notes[#notes + 1] = n
				sounding[key] = n
			else
				T.check (sounding[key], "%s: note-off of note %s without a note-on", path, note)
				sounding[key].off = position + tonumber (sample)
				sounding[key] = nil
			end
		end
	end
	T.check (#notes > 0, "%s holds no notes", path)
	return notes
end

local function order (a, b)
	if a.position ~= b.position then
		return a.position < b.position
	end
	return a.note < b.note
end

local function check_same_notes (notes, expected, what)
	table.sort (notes, order)
	table.sort (expected, order)
	T.check (#notes == #expected, "%s: %d notes, expected %d", what, #notes, #expected)
	for i, n in ipairs (notes) do
		local e = expected[i]
		T.check (n.note == e.note and n.channel == e.channel and n.velocity == e.velocity
			and n.position == e.position and n.off == e.off,
			"%s: note %d is %d/%d at %d-%d velocity %d, expected %d/%d at %d-%d velocity %d", what, i, n.note,
			n.channel, n.position, n.off, n.velocity, e.note, e.channel, e.position, e.off, e.velocity)
	end
end

-- The settings chunk of the plug-in's LV2 state in the saved session, and
-- the file it is in.
local function saved_state ()
	local xml = T.read_file (session_file)
	local id = xml:match ('<Processor id="(%d+)" name="' .. T.plugin_name .. '"[^>]- type="lv2"')
	T.check (id, "session file: no LV2 processor %s", T.plugin_name)
	local state_dir = xml:match ('<lv2 [^>]-state%-dir="([^"]+)"')
	T.check (state_dir, "session file: the LV2 plug-in has no state folder")
	local path = string.format ("%s/plugins/%s/%s/state.ttl", dir, id, state_dir)
	local ttl = T.read_file (path)
	local text = ttl:match ('<' .. uri .. '#settingsChunk>%s*"""([^"]*)"""')
	T.check (text, "%s holds no settings chunk", path)
	return T.base64_decode (text), path, ttl
end

local function parameter_values (qz)
	local values = {}
	for index = 0, count - 1 do
		values[index] = ARDOUR.LuaAPI.get_processor_param (qz, control (index))
	end
	return values
end

T.step ("read the drum recording")
local recording = T.read_wav (T.env ("QZ_RECORDING"))
T.check (recording.rate == rate and #recording.channels == 1, "the recording has %d channels at %d Hz",
	#recording.channels, recording.rate)
local frames = recording.frames
local range_end = position + frames + rate
local wav = work .. "/drums-stereo.wav"
T.write_wav (wav, rate, { recording.channels[1], recording.channels[1] })

T.step ("make a session with the LV2 plug-in and the MIDI capture on a stereo track")
T.start_engine ()
T.check (create_session (dir, T.session_name, rate), "Ardour could not create a session in %s", dir)
local tl = Session:new_audio_track (2, 2, nil, 1, T.track_name, ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true)
local track = tl:front ()
local plugin = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
T.check (not plugin:isnil (), "Ardour could not instantiate the LV2 plug-in")
T.check (track:add_processor_by_index (plugin, 0, nil, true) == 0, "Ardour could not add it to the track")
local capture = ARDOUR.LuaAPI.new_luaproc (Session, T.capture_name)
T.check (not capture:isnil (), "the Lua processor '%s' is not installed", T.capture_name)
T.check (track:add_processor_by_index (capture, 1, nil, true) == 0, "Ardour could not add the MIDI capture")
T.check (Session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
tl, track, plugin, capture = nil, nil, nil, nil
T.close_session ()
T.write_file (session_file, T.place_region (T.read_file (session_file), wav, frames, position, range_end))
T.start_engine ()
T.check (load_session (dir, T.session_name), "Ardour could not load the session")
local qz = T.processor (T.plugin_name)
local lv2 = qz:to_plugininsert ():plugin (0)

local last
for _, p in ipairs (programs) do
	local name = T.chunk_program_name (bank, p.program)
	if p.preset then
		T.step (string.format ("choose '%s' from Ardour's preset list", name))
		local record = lv2:preset_by_label (name)
		T.check (record, "Ardour lists no preset named '%s'", name)
		T.check (lv2:load_preset (record), "Ardour could not load the preset '%s'", name)
	else
		T.step (string.format ("set the control ports to '%s'", name))
		for index = 0, count - 1 do
			T.check (ARDOUR.LuaAPI.set_processor_param (qz, control (index), T.chunk_value (bank, p.program, index)),
				"Ardour could not set parameter %d", index)
		end
	end
	for index = 0, count - 1 do
		local value = ARDOUR.LuaAPI.get_processor_param (qz, control (index))
		T.check (math.abs (value - T.chunk_value (bank, p.program, index)) < 1e-6,
			"%s is %f with '%s', the bank holds %f", names[index + 1], value, name, T.chunk_value (bank, p.program, index))
	end

	T.step (string.format ("export with '%s': the VST 2 module's notes", name))
	T.clear_capture ()
	T.export ("lv2-program-" .. p.program, range_end)
	local notes = T.notes (T.captured_events ())
	check_same_notes (notes, converter_notes (p.csv), name)
	print (string.format ("  '%s': %d notes, as the VST 2 module gives them", name, #notes))
	last = notes
end
local before = parameter_values (qz)

T.step ("save the session, and give its LV2 state what the ports do not show")
T.check (Session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
qz, lv2 = nil, nil
T.close_session ()
local chunk, path, ttl = saved_state ()
T.check (T.chunk_program_count (chunk) == 16, "the state holds %d programs", T.chunk_program_count (chunk))
for program = 1, 15 do
	T.check (T.chunk_program_name (chunk, program) == T.chunk_program_name (bank, program - 1),
		"the state names program %d '%s', the bank's program %d is '%s'", program,
		T.chunk_program_name (chunk, program), program - 1, T.chunk_program_name (bank, program - 1))
end
-- Controller 7 on channel 10 drives the output gain; program 9 is renamed
-- and its kick note moved; the current program's output gain (which moves
-- no note) differs from the session's port value.
local gain, kick_note = 0, T.band_parameter (T.kind_note, 1)
for index, name in ipairs (names) do
	if name == "AudioOutputGain" then
		gain = index - 1
	end
end
local assignment = { 1, 9, 7, 0, 0, 0, 0, 0.0, 0.0 }
chunk = T.chunk_set_assignment (chunk, gain, assignment)
chunk = T.chunk_set_program_name (chunk, 9, "Ardour LV2")
chunk = T.chunk_set_value (chunk, 9, kick_note, T.integer_normalised (35, 0, 127))
local gain_value = before[gain] > 0.5 and 0.25 or 0.75
chunk = T.chunk_set_value (chunk, 0, gain, gain_value)
local s, e = ttl:find ('"""[^"]*"""')
T.write_file (path, ttl:sub (1, s - 1) .. '"""' .. T.base64_encode (chunk) .. '"""' .. ttl:sub (e + 1))

T.step ("reload the session: every port value as before")
T.start_engine ()
T.check (load_session (dir, T.session_name), "Ardour could not load the session")
qz = T.processor (T.plugin_name)
local after = parameter_values (qz)
for index = 0, count - 1 do
	T.check (after[index] == before[index], "%s is %f after the reload, %f before", names[index + 1], after[index],
		before[index])
end

T.step ("export the reloaded session: the same notes")
T.clear_capture ()
T.export ("lv2-reloaded", range_end)
check_same_notes (T.notes (T.captured_events ()), last, "the reloaded session")
print (string.format ("  %d notes, as before the reload", #last))

T.step ("save again: the state holds every program and the MIDI assignment")
T.check (Session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
qz = nil
T.close_session ()
local saved = saved_state ()
T.check (T.chunk_program_name (saved, 9) == "Ardour LV2", "program 9 is '%s'", T.chunk_program_name (saved, 9))
T.check (T.chunk_value (saved, 0, gain) == gain_value,
	"the current program's AudioOutputGain is %f, the restored state held %f", T.chunk_value (saved, 0, gain),
	gain_value)
local record = T.chunk_assignment (saved, gain)
for i = 1, #assignment do
	T.check (record[i] == assignment[i], "the saved assignment's field %d is %s, expected %s", i, record[i],
		assignment[i])
end
T.check (saved == chunk, "the saved chunk differs from the restored one")
print ("ardour test: LV2 notes, programs and state passed")
