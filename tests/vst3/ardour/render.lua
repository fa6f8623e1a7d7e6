-- Run by ardour7-lua in a fresh session folder (HM_SESSION_DIR): two stereo tracks play the
-- same test tone, one dry, one through the Sothren VST3 plug-in; each is bounced for one second
-- through its last processor. Prints the bounced files as "dry PATH" and "wet PATH" lines.
AudioEngine:set_backend ("None (Dummy)", "", "")
local dir = os.getenv ("HM_SESSION_DIR")
local s = create_session (dir, "hushmere", 48000)
assert (s, "no session")
-- The session started the (dummy) engine; left running, it would run the tracks in real time
-- and move the test tone on by however long the script takes. Bounces run without it.
AudioEngine:stop (false)

local function track (name, with_plugin)
	local t = Session:new_audio_track (2, 2, nil, 1, name, -1, ARDOUR.TrackMode.Normal, true):front ()
	local tone = ARDOUR.LuaAPI.new_luaproc (Session, "Hushmere Test Tone")
	assert (not tone:isnil (), "no test tone")
	t:add_processor_by_index (tone, 0, nil, true)
	if not with_plugin then return t, tone end
	local p = ARDOUR.LuaAPI.new_plugin (Session, "Sothren", ARDOUR.PluginType.VST3, "")
	assert (not p:isnil (), "Sothren not found among the VST3 plug-ins")
	t:add_processor_by_index (p, 1, nil, true)
	return t, p
end

-- Both tracks first: a track added after a bounce starts its tone elsewhere.
local tracks = {}
for _, name in ipairs ({ "dry", "wet" }) do
	local t, last = track (name, name == "wet")
	tracks[name] = { t, last }
end
for _, name in ipairs ({ "dry", "wet" }) do
	local t, last = tracks[name][1], tracks[name][2]
	local r = t:bounce_range (0, 48000, ARDOUR.InterThreadInfo (), last, true, name)
	assert (not r:isnil (), "bounce failed")
	for c = 0, 1 do
		print (name, r:source (c):to_filesource ():path ())
	end
end
Session:save_state ("", false, false, false, false, false)
