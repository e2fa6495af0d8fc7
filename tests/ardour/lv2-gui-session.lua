-- Creates the session in which Ardour's own user interface opens the LV2
-- editor: a stereo audio track with the LV2 plug-in, and automation of band
-- 1's cutoff in Play mode that holds one value for the first second and
-- another from 1.5 s on, so that the editor must follow the change once the
-- transport rolls.
local T = dofile (os.getenv ("QZ_TEST_DIR") .. "/qztest.lua")
local uri = "urn:qztympora:lv2:qztympora"
-- Band 1's cutoff; Ardour counts the latency output among the controls
-- before the parameters.
local parameter = T.band_parameter (1, 1)
local control = parameter + 1
local first, second = tonumber (T.env ("QZ_FIRST_VALUE")), tonumber (T.env ("QZ_SECOND_VALUE"))

T.step ("start Ardour's dummy audio engine")
T.start_engine ()
local dir = T.env ("QZ_WORK") .. "/session"
T.check (create_session (dir, T.session_name, T.rate), "Ardour could not create a session in %s", dir)

T.step ("add the LV2 plug-in to a stereo audio track")
local tl = Session:new_audio_track (2, 2, nil, 1, T.track_name, ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true)
local track = tl:front ()
local plugin = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
T.check (not plugin:isnil (), "Ardour could not instantiate the LV2 plug-in")
T.check (track:add_processor_by_index (plugin, 0, nil, true) == 0, "Ardour could not add it to the track")

T.step ("automate band 1's cutoff")
local al, cl, pd = ARDOUR.LuaAPI.plugin_automation (plugin, control)
T.check (not al:isnil (), "no automation list for control %d", control)
local name = T.expected_parameter_names ()[parameter + 1]
T.check (pd.label == name, "control %d is '%s', expected '%s'", control, pd.label, name)
local second_start = Temporal.timepos_t (T.rate * 3 // 2)
cl:add (Temporal.timepos_t (0), first, false, false)
cl:add (Temporal.timepos_t (T.rate), first, false, false)
cl:add (second_start, second, false, false)
cl:add (Temporal.timepos_t (T.rate * 60), second, false, false)
-- The LV2 face's control ports follow its seven other ports.
local ac = plugin:to_automatable ():automation_control (
	Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 7 + parameter), false)
T.check (not ac:isnil (), "no automation control for port %d", 7 + parameter)
ac:set_automation_state (ARDOUR.AutoState.Play)
T.check (cl:eval (Temporal.timepos_t (0)) == first and cl:eval (second_start) == second,
	"the automation reads %s and %s", cl:eval (Temporal.timepos_t (0)), cl:eval (second_start))
print (string.format ("  '%s' at %s, then %s from 1.5 s", name, first, second))

T.step ("save the session")
T.check (Session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
al, cl, pd, ac, tl, track, plugin = nil, nil, nil, nil, nil, nil, nil
T.close_session ()
print ("ardour test: LV2 session created")
