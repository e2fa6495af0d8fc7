-- The default program in Ardour: band 1 (low pass 2000 Hz, threshold -6 dB)
-- sends note 35 on channel 10 with velocity 100, and the "Filtered" output is
-- band 1's filtered signal. A recording of low tone bursts at known samples,
-- over quiet noise and a 6 kHz tone, plays from the track; Ardour exports it
-- offline. The notes must lie where an independent model of band 1 puts
-- them, sample for sample after Ardour's latency compensation, and the
-- exported audio must be the model's filtered signal, aligned with the input.
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")

local work = T.env ("QZ_WORK")
local rate = T.rate
local position = rate // 2 -- the region starts 0.5 s into the session
local frames = 4 * rate
local range_end = position + frames + rate // 2
local bursts = { 11025, 35000, 57321, 80000, 104999, 130000, 151111 }
local burst_hz, burst_decay, burst_level = 120, 0.08 * rate, 0.95

T.step ("generate the test recording")
local signal = {}
do
	local seed = 12345
	for i = 1, frames do
		seed = (seed * 1103515245 + 12345) % 2147483648
		signal[i] = (seed / 2147483648 - 0.5) * 0.02 + 0.05 * math.sin (2 * math.pi * 6000 * i / rate)
	end
	for _, start in ipairs (bursts) do
		for n = 0, math.floor (0.3 * rate) do
			local i = start + n + 1
			signal[i] = signal[i] + burst_level * math.sin (2 * math.pi * burst_hz * n / rate) * math.exp (-n / burst_decay)
		end
	end
	for i = 1, frames do
		signal[i] = T.f32 (signal[i])
	end
end
local wav = work .. "/bursts.wav"
T.write_wav (wav, rate, { signal, signal })

T.step ("place the recording on the track")
local xml = T.read_file (T.template_file ())
T.write_file (T.session_file (), T.place_region (xml, wav, frames, position, range_end))

T.step ("load the session")
T.load ()
local track = T.track ()
T.check (track:playlist ():n_regions () == 1, "the track holds %d regions, expected 1", track:playlist ():n_regions ())
local region
for r in track:playlist ():region_list ():iter () do
	region = r
end
T.check (region:position ():samples () == position and region:length ():samples () == frames,
	"the region lies at %d for %d samples, expected %d for %d", region:position ():samples (),
	region:length ():samples (), position, frames)
local qz = T.processor (T.plugin_name)

T.step ("check the default program through Ardour")
local function param (index)
	local value = ARDOUR.LuaAPI.get_processor_param (qz, index)
	return value
end
local note_index = T.band_parameter (T.kind_note, 1)
local channel_index = T.band_parameter (T.kind_channel, 1)
T.check (math.abs (param (note_index) - T.integer_normalised (35, 0, 127)) < 1e-6,
	"Drum1MIDINoteNumber is %f, expected note 35", param (note_index))
T.check (math.abs (param (channel_index) - T.integer_normalised (10, 1, 16)) < 1e-6,
	"Drum1MIDIChannel is %f, expected channel 10", param (channel_index))
local vst = qz:to_plugininsert ():plugin (0)
T.check_program_name (vst, 0, "Default")

T.step ("export offline")
T.clear_capture ()
local exported = T.export ("default-program", range_end)

T.step ("model band 1 of the default program")
-- from the region's start to the end of the export: the filters ring on
local heard = {}
for i = 1, range_end - position do
	heard[i] = signal[i] or 0
end
local model, triggers, rearms = T.default_band1 (heard, rate)
T.check (#triggers == #bursts and #rearms == #bursts, "the model finds %d triggers and %d re-arms for %d bursts",
	#triggers, #rearms, #bursts)

T.step ("check the notes")
local notes = T.notes (T.captured_events ())
T.check (#notes == #bursts, "Ardour received %d notes for %d bursts", #notes, #bursts)
for i, n in ipairs (notes) do
	T.check (n.channel == 10 and n.note == 35 and n.velocity == 100,
		"note %d is note %d, channel %d, velocity %d; expected note 35, channel 10, velocity 100", i, n.note,
		n.channel, n.velocity)
	local on, off = position + triggers[i], position + rearms[i]
	T.check (n.position == on and n.off == off, "note %d lies at %d to %d, the model says %d to %d", i, n.position,
		n.off, on, off)
	-- the envelope's half-life of 5 ms takes about 16 ms to lift a burst over -6 dB
	local delay = n.position - (position + bursts[i])
	T.check (delay >= 0 and delay < 0.03 * rate, "note %d is %d samples after its burst", i, delay)
	print (string.format ("  burst at %6d: note 35 ch 10 vel 100 at %6d (+%3d), off at %6d", position + bursts[i],
		n.position, delay, n.off))
end

T.step ("check the exported Filtered audio")
local out = T.read_wav (exported)
T.check (out.rate == rate and #out.channels == 2, "the export has %d channels at %d Hz", #out.channels, out.rate)
T.check (out.frames == range_end, "the export has %d samples, expected %d", out.frames, range_end)
local worst, peak = 0, 0
for c = 1, 2 do
	local got = out.channels[c]
	for i = 1, out.frames do
		local k = i - position
		local want = k >= 1 and model[k] or 0
		worst = math.max (worst, math.abs (got[i] - want))
		peak = math.max (peak, math.abs (want))
	end
end
T.check (peak > 0.5, "the model's filtered signal peaks at only %f", peak)
-- The same float arithmetic in both: only the last bit may differ.
T.check (worst <= 1e-6, "the exported audio differs from band 1's filtered input by up to %g", worst)
print (string.format ("  %d samples per channel, peak %.4f, largest difference %g", out.frames, peak, worst))

track, region, qz, vst = nil, nil, nil, nil
T.close_session ()
print ("ardour test: default program passed")
