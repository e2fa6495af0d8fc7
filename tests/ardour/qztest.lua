-- Helpers shared by the session scripts of the Ardour host test. Loaded with
-- dofile() from ardour7-lua; everything is in the table returned.
--
-- Environment (set by scripts/test-ardour.sh):
--   QZ_WORK        work folder (session, generated audio, exports)
--   QZ_TEST_DIR    this folder
--   QZ_RECORDING   the drum generator's recording (mono WAV)
--   QZ_GROUND_TRUTH  its ground truth (CSV: time_s,sample,instrument,note,level)
--   QZ_BANK        the drum bank (.fxb)

io.stdout:setvbuf ("line")

local T = {}

T.rate = 44100
T.session_name = "qztympora"
T.track_name = "Drums"
T.plugin_name = "QzTympora"
T.capture_name = "QzTympora Test MIDI Capture"
T.unique_id = "1364875597" -- 'QZYM'
T.latency = 882 -- the default scan time of 0.02 s at 44100 Hz
-- The float WAV export preset shipped in this folder (qz-float.preset).
T.export_preset = "c677c8c9-c39b-4a28-8f60-8168a8324107"
-- Ardour 7 stores times in superclock ticks: 282240000 per second.
T.ticks_per_sample = 282240000 // T.rate

------------------------------------------------------------------------------
-- Steps and failures

local current = "start"

function T.step (name)
	current = name
	print ("ardour test: " .. name)
end

function T.fail (fmt, ...)
	error (string.format ("FAILED in step '%s': " .. fmt, current, ...), 0)
end

function T.check (cond, fmt, ...)
	if not cond then
		T.fail (fmt, ...)
	end
end

function T.env (name)
	local v = os.getenv (name)
	T.check (v and v ~= "", "environment variable %s is not set", name)
	return v
end

------------------------------------------------------------------------------
-- Files

function T.read_file (path)
	local f = io.open (path, "rb")
	T.check (f, "cannot read %s", path)
	local data = f:read ("a")
	f:close ()
	return data
end

function T.write_file (path, data)
	local f = io.open (path, "wb")
	T.check (f, "cannot write %s", path)
	f:write (data)
	f:close ()
end

function T.file_exists (path)
	local f = io.open (path, "rb")
	if f then
		f:close ()
		return true
	end
	return false
end

------------------------------------------------------------------------------
-- 32-bit float arithmetic, for the reference model

function T.f32 (x)
	return (string.unpack ("<f", string.pack ("<f", x)))
end
local f32 = T.f32

------------------------------------------------------------------------------
-- WAV files

-- Returns { rate, frames, channels = { {samples of channel 1}, ... } }.
function T.read_wav (path)
	local d = T.read_file (path)
	T.check (d:sub (1, 4) == "RIFF" and d:sub (9, 12) == "WAVE", "%s is not a WAV file", path)
	local pos, format, chans, rate, bits, data_pos, data_size = 13
	while pos + 8 <= #d do
		local id, size = d:sub (pos, pos + 3), string.unpack ("<I4", d, pos + 4)
		if id == "fmt " then
			format, chans, rate = string.unpack ("<I2I2I4", d, pos + 8)
			bits = string.unpack ("<I2", d, pos + 22)
			if format == 0xFFFE then
				format = string.unpack ("<I2", d, pos + 32)
			end
		elseif id == "data" then
			data_pos, data_size = pos + 8, math.min (size, #d - pos - 7)
		end
		pos = pos + 8 + size + (size % 2)
	end
	T.check (format and data_pos, "%s has no fmt or data chunk", path)
	local layout, scale
	if format == 3 and bits == 32 then
		layout, scale = "<f", 1
	elseif format == 1 and (bits == 16 or bits == 24 or bits == 32) then
		layout, scale = "<i" .. (bits // 8), 1 / (1 << (bits - 1))
	else
		T.fail ("%s: unsupported sample format %d with %d bits", path, format, bits)
	end
	local frames = data_size // (chans * bits // 8)
	local channels = {}
	for c = 1, chans do
		channels[c] = {}
	end
	local p = data_pos
	for i = 1, frames do
		for c = 1, chans do
			local v
			v, p = string.unpack (layout, d, p)
			channels[c][i] = v * scale
		end
	end
	return { rate = rate, frames = frames, channels = channels }
end

-- Writes 32-bit float samples; every channel is a table of the same length.
function T.write_wav (path, rate, channels)
	local chans, frames = #channels, #channels[1]
	local parts = {}
	local size = frames * chans * 4
	parts[1] = "RIFF" .. string.pack ("<I4", 36 + size) .. "WAVE"
	parts[2] = "fmt " .. string.pack ("<I4I2I2I4I4I2I2", 16, 3, chans, rate, rate * chans * 4, chans * 4, 32)
	parts[3] = "data" .. string.pack ("<I4", size)
	local frame = "<" .. string.rep ("f", chans)
	local one = {}
	for i = 1, frames do
		for c = 1, chans do
			one[c] = channels[c][i]
		end
		parts[#parts + 1] = string.pack (frame, table.unpack (one, 1, chans))
	end
	T.write_file (path, table.concat (parts))
end

------------------------------------------------------------------------------
-- Base64, as Ardour stores plug-in chunks in the session file

local b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local b64_value = {}
for i = 1, 64 do
	b64_value[b64:byte (i)] = i - 1
end

function T.base64_encode (data)
	local out = {}
	for i = 1, #data, 3 do
		local a, b, c = data:byte (i, i + 2)
		local n = (a << 16) | ((b or 0) << 8) | (c or 0)
		local s = { b64:sub ((n >> 18) + 1, (n >> 18) + 1), b64:sub (((n >> 12) & 63) + 1, ((n >> 12) & 63) + 1),
			b and b64:sub (((n >> 6) & 63) + 1, ((n >> 6) & 63) + 1) or "=",
			c and b64:sub ((n & 63) + 1, (n & 63) + 1) or "=" }
		out[#out + 1] = table.concat (s)
	end
	return table.concat (out)
end

function T.base64_decode (text)
	text = text:gsub ("[^%w%+/=]", "")
	T.check (#text % 4 == 0, "base64 text of %d characters is not a multiple of 4", #text)
	local out = {}
	for i = 1, #text, 4 do
		local n, pad = 0, 0
		for j = 0, 3 do
			local ch = text:byte (i + j)
			if ch == 61 then -- '='
				pad = pad + 1
				n = n << 6
			else
				local v = b64_value[ch]
				T.check (v, "invalid base64 character")
				n = (n << 6) | v
			end
		end
		local bytes = string.char ((n >> 16) & 255, (n >> 8) & 255, n & 255)
		out[#out + 1] = bytes:sub (1, 3 - pad)
	end
	return table.concat (out)
end

------------------------------------------------------------------------------
-- The plug-in's settings chunk (little-endian) and VST bank files

-- The opaque chunk of a VST bank file (.fxb, big-endian header).
function T.fxb_chunk (path)
	local d = T.read_file (path)
	T.check (d:sub (1, 4) == "CcnK" and d:sub (9, 12) == "FBCh", "%s is not an opaque-chunk VST bank", path)
	T.check (string.unpack (">I4", d, 17) == tonumber (T.unique_id), "%s is not a bank of QzTympora", path)
	local size = string.unpack (">I4", d, 157)
	T.check (#d >= 160 + size, "%s is truncated", path)
	return d:sub (161, 160 + size)
end

local function chunk_layout (chunk)
	T.check (#chunk >= 32, "chunk of %d bytes has no header", #chunk)
	local magic, version, lowest, header, nparams, nprograms = string.unpack ("<i4i4i4i4i4i4", chunk)
	T.check (magic == tonumber (T.unique_id), "chunk magic %d is not 'QZYM'", magic)
	local record = 32 + 4 * nparams
	T.check (#chunk >= header + 4 * nparams + nprograms * record, "chunk of %d bytes is truncated", #chunk)
	local ids = {}
	for k = 0, nparams - 1 do
		ids[string.unpack ("<i4", chunk, header + 4 * k + 1)] = k
	end
	return { header = header, nparams = nparams, nprograms = nprograms, record = record, ids = ids,
		programs = header + 4 * nparams, version = version }
end

function T.chunk_program_count (chunk)
	return chunk_layout (chunk).nprograms
end

function T.chunk_program_name (chunk, program)
	local l = chunk_layout (chunk)
	local field = chunk:sub (l.programs + program * l.record + 1, l.programs + program * l.record + 32)
	return (field:match ("^[^%z]*"))
end

function T.chunk_set_program_name (chunk, program, name)
	local l = chunk_layout (chunk)
	T.check (#name < 32, "program name too long")
	local at = l.programs + program * l.record
	return chunk:sub (1, at) .. name .. string.rep ("\0", 32 - #name) .. chunk:sub (at + 33)
end

-- The chunk with parameter `index` of `program` (found by its ID) set to a
-- normalised value.
function T.chunk_set_value (chunk, program, index, value)
	local l = chunk_layout (chunk)
	local k = l.ids[index]
	T.check (k, "chunk has no parameter with ID %d", index)
	local at = l.programs + program * l.record + 32 + 4 * k
	return chunk:sub (1, at) .. string.pack ("<f", value) .. chunk:sub (at + 5)
end

-- Normalised value of parameter `index` in `program`, found by its ID.
function T.chunk_value (chunk, program, index)
	local l = chunk_layout (chunk)
	local k = l.ids[index]
	T.check (k, "chunk has no parameter with ID %d", index)
	return (string.unpack ("<f", chunk, l.programs + program * l.record + 32 + 4 * k + 1))
end

-- The MIDI assignment record (36 bytes: event type, channel, number, upper
-- number, behaviour, step count, step range as 32-bit integers, then two
-- floats) of parameter `index` in a bank chunk, found by its ID.
local function assignment_at (chunk, index)
	local l = chunk_layout (chunk)
	local k = l.ids[index]
	T.check (k, "chunk has no parameter with ID %d", index)
	local size = string.unpack ("<i4", chunk, 25)
	T.check (size >= 36, "chunk records of %d bytes hold no assignment", size)
	return l.programs + l.nprograms * l.record + k * size
end

function T.chunk_assignment (chunk, index)
	local record = { string.unpack ("<i4i4i4i4i4i4i4ff", chunk, assignment_at (chunk, index) + 1) }
	record[10] = nil -- the position after it
	return record
end

function T.chunk_set_assignment (chunk, index, record)
	local at = assignment_at (chunk, index)
	return chunk:sub (1, at) .. string.pack ("<i4i4i4i4i4i4i4ff", table.unpack (record)) .. chunk:sub (at + 37)
end

------------------------------------------------------------------------------
-- Parameters

-- Names in index order, as the plug-in hands them to a host: cut to 23
-- characters.
local kinds = { "Filter%iType", "Filter%iCutoff", "Filter%iQ", "Filter%iGain", "EnvFollower%iAttack",
	"EnvFollower%iRelease", "Trigger%iThreshold", "Trigger%iHysteresis", "Trigger%iMinimumIOT",
	"Drum%iMIDINoteNumber", "Drum%iMIDIChannel", "Drum%iUseMIDIVelocity", "MIDI%iCompanderRatio",
	"MIDI%iCompanderThreshold", "MIDI%iCompanderGain", "MIDI%iState", "Audio%iState", "Audio%iOutputGain",
	"Band%iState" }
local globals = { "AudioInputGain", "AudioOutputGain", "AudioOutputMode", "MIDIOutputGainFactor", "VelocityScanTime",
	"AttackWindow", "VelocityAttackTime" }
-- The band kinds appended after those: the detector extensions.
local appended = { "Retrigger%iFall", "Retrigger%iDrop", "Rearm%iRise", "Rearm%iTime", "Crosstalk%iGroup",
	"Crosstalk%iRatio", "Crosstalk%iWindow", "Ring%iTime", "Ring%iFall", "Ring%iNote" }

function T.expected_parameter_names ()
	local names = {}
	for _, pattern in ipairs (kinds) do
		for band = 1, 24 do
			names[#names + 1] = string.format (pattern, band):sub (1, 23)
		end
	end
	for _, name in ipairs (globals) do
		names[#names + 1] = name
	end
	for _, pattern in ipairs (appended) do
		for band = 1, 24 do
			names[#names + 1] = string.format (pattern, band):sub (1, 23)
		end
	end
	return names
end

-- Index of a per-band parameter: kind 0..18, band 1..24.
function T.band_parameter (kind, band)
	return kind * 24 + band - 1
end
T.kind_note, T.kind_channel = 9, 10

-- The normalised value a host reads for a whole-numbered parameter.
function T.integer_normalised (value, minimum, maximum)
	return f32 ((value - minimum) / (maximum - minimum))
end

------------------------------------------------------------------------------
-- Session objects

-- Closes the session once Lua holds none of its objects. Ardour hands its
-- objects to Lua as shared pointers that the garbage collector releases; one
-- released after the session is gone reaches freed parts of it (seen as a
-- crash at exit, in the track's port teardown). Callers drop their own
-- references first, by setting them to nil.
function T.close_session ()
	collectgarbage ()
	collectgarbage ()
	close_session ()
end

function T.start_engine ()
	T.check (AudioEngine:set_backend ("None (Dummy)", "", ""), "the dummy audio backend is missing")
end

function T.track ()
	local r = Session:route_by_name (T.track_name)
	T.check (not r:isnil (), "track %s not found", T.track_name)
	return r:to_track ()
end

-- The track's processor whose plug-in has this name.
function T.processor (name)
	local tr = T.track ()
	local i = 0
	while true do
		local p = tr:nth_plugin (i)
		if p:isnil () then
			break
		end
		if p:to_plugininsert ():plugin (0):name () == name then
			return p
		end
		i = i + 1
	end
	T.fail ("no plug-in '%s' on track %s", name, T.track_name)
end

function T.session_file ()
	return T.env ("QZ_WORK") .. "/session/" .. T.session_name .. ".ardour"
end

function T.template_file ()
	return T.env ("QZ_WORK") .. "/" .. T.session_name .. "-empty.ardour"
end

-- Ardour lists a VST plug-in's programs as presets "VST:<unique ID>:<program>",
-- labelled with the names the plug-in gives for them.
function T.check_program_name (vst, program, name)
	local record = vst:preset_by_label (name)
	T.check (record, "Ardour lists no program named '%s'", name)
	local uri = string.format ("VST:%s:%04d", T.unique_id, program)
	T.check (record.uri == uri, "Ardour lists '%s' as %s, expected program %d (%s)", name, record.uri, program, uri)
end

function T.load ()
	T.start_engine ()
	T.check (load_session (T.env ("QZ_WORK") .. "/session", T.session_name), "Ardour could not load the session")
end

------------------------------------------------------------------------------
-- Session file editing

local function replace_once (xml, pattern, replacement, what)
	local out, n = xml:gsub (pattern, function () return replacement end, 1)
	T.check (n == 1, "session file: %s not found", what)
	return out
end

-- Places a stereo WAV file (absolute path) as one region at `position`
-- samples on the track, and sets the session range to [0, range_end).
-- Ardour has no way to import audio without its editor, so the session file
-- is edited while the session is closed, as Ardour itself writes it.
function T.place_region (xml, wav_path, frames, position, range_end)
	local route_id = xml:match ('<Route [^>]-id="(%d+)" name="' .. T.track_name .. '"')
	T.check (route_id, "session file: track %s not found", T.track_name)
	local base = tonumber (xml:match ('id%-counter="(%d+)"')) + 1000
	local length = string.format ("a%d@a%d", frames * T.ticks_per_sample, position * T.ticks_per_sample)
	local sources = {}
	for c = 0, 1 do
		sources[#sources + 1] = string.format (
			'<Source name="%s" type="audio" flags="" id="%d" captured-for="" channel="%d" origin="" gain="1"/>',
			wav_path, base + c, c)
	end
	local function region (id, name, whole)
		return string.format ('<Region name="%s" muted="0" opaque="1" locked="0" video-locked="0" automatic="0"'
			.. ' whole-file="%d" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0"'
			.. ' hidden="0" position-locked="0" valid-transients="0" start="a0" length="%s" sync-position="a0"'
			.. ' ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" tags=""'
			.. ' contents="0" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="0"'
			.. ' fade-out-active="0" scale-amplitude="1" id="%d" type="audio" first-edit="nothing"'
			.. ' source-0="%d" source-1="%d" master-source-0="%d" master-source-1="%d" channels="2"/>',
			name, whole, length, id, base, base + 1, base, base + 1)
	end
	xml = replace_once (xml, "<Sources/>", "<Sources>\n" .. table.concat (sources, "\n") .. "\n</Sources>", "empty Sources")
	xml = replace_once (xml, "<Regions/>", "<Regions>\n" .. region (base + 2, "recording", 1) .. "\n</Regions>",
		"empty Regions")
	local s, e, open = xml:find ('(<Playlist [^>]-orig%-track%-id="' .. route_id .. '"[^>]-)/>')
	T.check (s, "session file: the track's empty playlist not found")
	xml = xml:sub (1, s - 1) .. open .. ">\n" .. region (base + 3, "recording.1", 0) .. "\n</Playlist>" .. xml:sub (e + 1)
	xml = replace_once (xml, "<Locations/>", string.format ('<Locations>\n<Location id="%d" name="session" start="a0"'
		.. ' end="a%d" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n</Locations>',
		base + 4, range_end * T.ticks_per_sample), "empty Locations")
	return (xml:gsub ('id%-counter="%d+"', 'id-counter="' .. (base + 10) .. '"', 1))
end

-- The plug-in's chunk as Ardour stores it: <chunk program="N">base64</chunk>.
function T.session_chunk (xml)
	local program, text = xml:match ('<lxvst [^>]*>%s*<chunk program="(%d+)">([^<]*)</chunk>')
	T.check (program, "session file: the plug-in's state holds no chunk")
	return T.base64_decode (text), tonumber (program)
end

function T.set_session_chunk (xml, chunk, program)
	local s, e = xml:find ('<chunk program="%d+">[^<]*</chunk>')
	T.check (s, "session file: the plug-in's state holds no chunk")
	return xml:sub (1, s - 1) .. string.format ('<chunk program="%d">', program) .. T.base64_encode (chunk)
		.. "</chunk>" .. xml:sub (e + 1)
end

------------------------------------------------------------------------------
-- Offline export and MIDI capture

-- Freewheel export of the session range [0, range_end) as float WAV;
-- returns the file's path.
function T.export (name, range_end)
	local folder = T.env ("QZ_WORK") .. "/export"
	os.remove (folder .. "/" .. name .. ".wav")
	local e = Session:simple_export ()
	T.check (e:set_preset (T.export_preset), "the float WAV export preset was not found")
	e:set_name (name)
	e:set_folder (folder)
	e:set_range (0, range_end)
	T.check (e:check_outputs (), "the session has no outputs to export")
	T.check (e:run_export (), "the export did not finish")
	local path = folder .. "/" .. name .. ".wav"
	T.check (T.file_exists (path), "the export wrote no %s", path)
	return path
end

local function capture_store ()
	return T.processor (T.capture_name):to_plugininsert ():plugin (0):to_luaproc ():shmem ()
end

function T.clear_capture ()
	capture_store ():clear ()
end

-- The MIDI events the capture processor recorded, as
-- { position = timeline sample, status, data1, data2 }, in order.
function T.captured_events ()
	local proc = T.processor (T.capture_name)
	-- what follows the capture point on the route is still to be compensated
	local later = proc:output_latency ()
	local store = capture_store ():to_int (0):array ()
	T.check (store[2] == 0, "the capture store overflowed (%d events lost)", store[2])
	local events = {}
	for k = 0, store[1] - 1 do
		local b = 2 + k * 4
		events[#events + 1] = { position = store[b + 1] + later, status = store[b + 2], data1 = store[b + 3],
			data2 = store[b + 4] }
	end
	return events
end

-- Pairs note-ons with their note-offs. Returns the notes in order of their
-- note-on: { position, channel (1-16), note, velocity, off = position }.
-- Fails on anything but note events, and on a note-on or note-off out of turn.
function T.notes (events)
	local notes, sounding = {}, {}
	for _, ev in ipairs (events) do
		local kind, channel = ev.status & 0xF0, (ev.status & 0x0F) + 1
		local key = channel * 128 + ev.data1
		if kind == 0x90 and ev.data2 > 0 then
			T.check (not sounding[key], "second note-on of note %d, channel %d at %d without a note-off", ev.data1,
				channel, ev.position)
			local n = { position = ev.position, channel = channel, note = ev.data1, velocity = ev.data2 }
			notes[#notes + 1] = n
			sounding[key] = n
		elseif kind == 0x80 or kind == 0x90 then
			local n = sounding[key]
			T.check (n, "note-off of note %d, channel %d at %d without a note-on", ev.data1, channel, ev.position)
			n.off = ev.position
			sounding[key] = nil
		else
			T.fail ("unexpected MIDI status 0x%02X at %d", ev.status, ev.position)
		end
	end
	for _, n in pairs (sounding) do
		T.fail ("note %d, channel %d from %d has no note-off", n.note, n.channel, n.position)
	end
	return notes
end

function T.write_notes (path, notes)
	local lines = { "position,channel,note,velocity,off" }
	for _, n in ipairs (notes) do
		lines[#lines + 1] = string.format ("%d,%d,%d,%d,%d", n.position, n.channel, n.note, n.velocity, n.off)
	end
	T.write_file (path, table.concat (lines, "\n") .. "\n")
end

function T.read_notes (path)
	local notes = {}
	for line in T.read_file (path):gmatch ("[^\n]+") do
		local p, c, k, v, o = line:match ("^(%d+),(%d+),(%d+),(%d+),(%d+)$")
		if p then
			notes[#notes + 1] = { position = tonumber (p), channel = tonumber (c), note = tonumber (k),
				velocity = tonumber (v), off = tonumber (o) }
		end
	end
	return notes
end

------------------------------------------------------------------------------
-- Ground truth

-- The generator's hits: { sample, instrument, note, level }.
function T.read_ground_truth (path)
	local hits = {}
	for line in T.read_file (path):gmatch ("[^\n]+") do
		local s, instrument, note, level = line:match ("^[%d.]+,(%d+),(%a+),(%d+),([%d.]+)$")
		if s then
			hits[#hits + 1] = { sample = tonumber (s), instrument = instrument, note = tonumber (note),
				level = tonumber (level) }
		end
	end
	T.check (#hits > 0, "no hits in %s", path)
	return hits
end

-- Matches the notes of each note number one to one, in order, with the hits
-- (at `offset` on the timeline) that carry the same note number. Every note
-- must follow its hit by `min_delay` (0 when not given; below 0 lets a note
-- come that early) to `max_delay` samples: the detection takes that long,
-- and the plug-in's latency is compensated. Returns a table of the note
-- numbers with { count, min_delay, max_delay }, and the matches.
function T.match_ground_truth (notes, hits, offset, max_delay, min_delay)
	min_delay = min_delay or 0
	local by_note = {}
	for _, h in ipairs (hits) do
		by_note[h.note] = by_note[h.note] or { hits = {}, notes = {} }
		table.insert (by_note[h.note].hits, h)
	end
	for _, n in ipairs (notes) do
		T.check (by_note[n.note], "note %d at %d matches no instrument of the recording", n.note, n.position)
		table.insert (by_note[n.note].notes, n)
	end
	local summary = {}
	for note, group in pairs (by_note) do
		T.check (#group.notes == #group.hits, "note %d: %d notes for %d hits", note, #group.notes, #group.hits)
		local lo, hi = math.huge, -math.huge
		for i, h in ipairs (group.hits) do
			local n = group.notes[i]
			local delay = n.position - (offset + h.sample)
			T.check (delay >= min_delay and delay <= max_delay,
				"note %d #%d at %d is %d samples after its hit at %d (allowed %d to %d)", note, i, n.position, delay,
				offset + h.sample, min_delay, max_delay)
			n.hit = h
			lo, hi = math.min (lo, delay), math.max (hi, delay)
		end
		summary[note] = { count = #group.notes, instrument = group.hits[1].instrument, min_delay = lo, max_delay = hi }
	end
	return summary
end

------------------------------------------------------------------------------
-- Reference model of band 1 with the default program

local function normalise (v, lo, hi, mapping)
	if v < lo then
		v = lo
	elseif v >= hi then
		v = hi
	end
	if mapping == "log" then
		return f32 (math.log (v / lo) / math.log (hi / lo))
	end
	if mapping == "int" then
		v = math.floor (v + 0.5)
	end
	return f32 ((v - lo) / (hi - lo))
end

local function denormalise (n, lo, hi, mapping)
	if n < 0 then
		n = 0
	elseif n >= 1 then
		n = 1
	end
	if mapping == "log" then
		return f32 (lo * (hi / lo) ^ n)
	end
	local v = lo + n * (hi - lo)
	if mapping == "int" then
		v = math.floor (v + 0.5)
	end
	return f32 (v)
end

-- The real value the engine holds for a default: the program stores the
-- normalised default and setParameter turns it back into a real value.
local function default_real (default, lo, hi, mapping)
	return denormalise (normalise (f32 (default), f32 (lo), f32 (hi), mapping), f32 (lo), f32 (hi), mapping)
end

local decibel_factor = f32 (math.log (10) * f32 (0.05))
local function gain_of (db)
	return f32 (math.exp (f32 (db * decibel_factor)))
end

local function biquad_lowpass (frequency, q, gain_db, rate)
	local w0 = frequency * 6.283185307179586 / rate
	local cs, alpha = math.cos (w0), math.sin (w0) / (2 * q)
	local g = 10 ^ (gain_db * 0.05)
	local b0, b1, b2 = g * (1 - cs) / 2, g * (1 - cs), g * (1 - cs) / 2
	local a0, a1, a2 = 1 + alpha, -2 * cs, 1 - alpha
	local s = { nb0 = b0 / a0, nb1 = b1 / a0, nb2 = b2 / a0, na1 = a1 / a0, na2 = a2 / a0, x1 = 0, x2 = 0, y1 = 0, y2 = 0 }
	return function (x)
		local y = s.nb0 * x + s.nb1 * s.x1 + s.nb2 * s.x2 - s.na1 * s.y1 - s.na2 * s.y2
		if math.abs (y) < 1e-12 then
			y = 0
		end
		s.x2, s.x1, s.y2, s.y1 = s.x1, x, s.y1, y
		return f32 (y)
	end
end

-- Runs band 1 of the default program (low pass 2000 Hz, Q 1, threshold -6 dB,
-- hysteresis 6 dB, minimum time 0.1 s, attack and release 0.005 s) over the
-- input, from silence. Returns the "Filtered" output before the plug-in's
-- delay, and the samples at which the detector triggers (+1) and re-arms (-1).
function T.default_band1 (input, rate)
	local cutoff = default_real (2000, 40, 20000, "log")
	local q = default_real (1, 0.05, 20, "log")
	local section_gain = f32 (default_real (0, -24, 12, "lin") * 0.5)
	local attack = default_real (0.005, 0.0005, 0.1, "log")
	local release = default_real (0.005, 0.0005, 0.1, "log")
	local threshold = default_real (-6, -48, 0, "lin")
	local hysteresis = default_real (6, 0, 24, "lin")
	local min_time = default_real (0.1, 0.005, 1, "log")
	local input_gain = gain_of (default_real (0, -24, 12, "lin"))
	local band_gain = gain_of (default_real (0, -24, 12, "lin"))
	local output_gain = gain_of (default_real (0, -24, 12, "lin"))

	local first = biquad_lowpass (cutoff, q, section_gain, f32 (rate))
	local second = biquad_lowpass (cutoff, q, section_gain, f32 (rate))
	local up = f32 (2 ^ (-1 / (attack * rate)))
	local down = f32 (2 ^ (-1 / (release * rate)))
	local trigger_level = gain_of (threshold)
	local rearm_level = gain_of (f32 (threshold - hysteresis))
	local min_samples = math.floor (min_time * rate)

	local out, triggers, rearms = {}, {}, {}
	local envelope, armed, countdown = 0, true, 0
	for i = 1, #input do
		local x = f32 (input[i] * input_gain)
		local y = second (first (x))
		out[i] = f32 (f32 (band_gain * y) * output_gain)
		local r = math.abs (y)
		if r >= envelope then
			envelope = f32 (r + f32 (f32 (envelope - r) * up))
		else
			envelope = f32 (r + f32 (f32 (envelope - r) * down))
		end
		if math.abs (envelope) < 1e-12 then
			envelope = 0
		end
		if armed then
			if envelope >= trigger_level and countdown == 0 then
				armed, countdown = false, min_samples
				triggers[#triggers + 1] = i - 1
			end
		elseif envelope <= rearm_level then
			armed = true
			rearms[#rearms + 1] = i - 1
		end
		if countdown > 0 then
			countdown = countdown - 1
		end
	end
	return out, triggers, rearms
end

-- The notes of 36, 38 and 42 (open hi-hats, 46 in the truth, count as 42)
-- lie on the hits placed at `position`: for each hit the nearest note within
-- 50 ms, a median offset within 2 ms and 90 % within 5 ms. `what` names the
-- notes in the messages ("note", "recorded note").
function T.check_notes_on_hits (notes, hits, position, rate, what)
	local tolerance = 0.05 * rate
	for _, note in ipairs ({ 36, 38, 42 }) do
		local offsets = {}
		for _, h in ipairs (hits) do
			local hit_note = h.note == 46 and 42 or h.note
			if hit_note == note then
				local best
				for _, n in ipairs (notes) do
					local d = n.position - (position + h.sample)
					if n.note == note and math.abs (d) <= tolerance and (not best or math.abs (d) < math.abs (best)) then
						best = d
					end
				end
				T.check (best, "no %s %d within 50 ms of its hit at %d", what, note, position + h.sample)
				offsets[#offsets + 1] = best
			end
		end
		T.check (#offsets > 0, "the recording has no hit of note %d", note)
		table.sort (offsets)
		local median = offsets[(#offsets + 1) // 2]
		local within = 0
		for _, d in ipairs (offsets) do
			if math.abs (d) <= 0.005 * rate then
				within = within + 1
			end
		end
		print (string.format ("  note %d: %d hits, median %+.1f ms, %d%% within 5 ms", note, #offsets,
			1000 * median / rate, 100 * within // #offsets))
		T.check (math.abs (median) <= 0.002 * rate, "note %d: the median %s is %+.1f ms from its hit", note,
			what, 1000 * median / rate)
		T.check (within >= 0.9 * #offsets, "note %d: %d of %d %ss within 5 ms of their hits", note, within,
			#offsets, what)
	end
end

return T
