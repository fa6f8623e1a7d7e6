ardour {
	["type"]    = "dsp",
	name        = "Hushmere Test Tone",
	category    = "Utility",
	license     = "MIT",
	author      = "Hushmere tests",
	description = [[A fixed, repeatable stereo test signal.]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local pos = 0
local rate = 48000

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		local o = outs[c]:array ()
		for i = 1, n_samples do
			local t = (pos + i - 1) / rate
			o[i] = 0.3 * math.sin (2 * math.pi * 220 * c * t) + 0.2 * math.sin (2 * math.pi * 3100 * t) * math.sin (2 * math.pi * 3 * t)
		end
	end
	pos = pos + n_samples
end
