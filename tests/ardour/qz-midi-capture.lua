ardour {
	["type"]    = "dsp",
	name        = "QzTympora Test MIDI Capture",
	category    = "Utility",
	license     = "MIT",
	author      = "QzTympora",
	description = [[Records the MIDI events that reach it while the transport rolls, for the host test of QzTympora. Audio passes unchanged; MIDI ends here.]]
}

-- Shared memory, 32-bit integers, read by the session scripts:
--   [1] number of records, [2] events dropped because the store was full,
--   then per record: position, status, data 1, data 2.
-- position = transport sample of the cycle + offset in the cycle. Ardour's
-- latency compensation makes that the timeline position of what this
-- processor hears, less the latency that still follows it on the route
-- (the session scripts add Processor:output_latency()).
local capacity = 8192
local header = 2
local fields = 4

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2, midi_in = 1, midi_out = 0 } }
end

function dsp_init (rate)
	self:shmem ():allocate (header + capacity * fields)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	for c = 1, 2 do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
	if not Session:transport_rolling () then
		return
	end
	local store = self:shmem ():to_int (0):array ()
	local cycle_start = Session:transport_sample ()
	local count = store[1]
	for _, ev in ipairs (midiin) do
		if count < capacity then
			local base = header + count * fields
			-- ev.time counts from 1 within the cycle
			store[base + 1] = cycle_start + ev.time - 1
			store[base + 2] = ev.data[1] or 0
			store[base + 3] = ev.data[2] or 0
			store[base + 4] = ev.data[3] or 0
			count = count + 1
		else
			store[2] = store[2] + 1
		end
	end
	store[1] = count
end
