/*
 * Runs the druvon commands through the dispatcher against one small kit on disk and checks three
 * things: the answer, the error text and the state left behind. A context carries the state text
 * and the bus parameters from one command to the next, so the order of calls within a test
 * matters. Pad, mic, sample and mix choices are read back from the state text, while bus values
 * are read from the parameters. Expected numbers often combine the kit's own settings with what a
 * command stored on top.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/assets/audio_file.h"
#include "engine/commands/druvon.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "engine/dsp/druvon/pack_install.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKit = R"({
  "name": "Boom Room",
  "mics": ["main", "overhead", "room"],
  "mix": {"room": {"level_db": -4}},
  "pads": [
    {"note": 36, "name": "Kick", "group": "kick", "settings": {"level_db": -2},
     "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "k.wav"}}]}]},
    {"note": 38, "name": "Snare", "group": "snare",
     "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "s.wav"}}]}]},
    {"note": 42, "name": "Hat", "group": "hats",
     "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "h.wav"}}]}]}
  ],
  "mixes": [
    {"name": "Natural", "bus": {"glue": 0.4, "level_db": -1}},
    {"name": "Punchy Room", "about": "loud", "pads": {"all": {"room": 0.5}}}
  ]
})";

class DruvonCommands : public ::testing::Test {
 protected:
  // HOME is the folder that holds snare.wav, so "~/snare.wav" in the tests names the sample
  // written here. The pack address points to a folder that is not created, which makes a pack
  // install fail. If the sample cannot be written, the ASSERT keeps the test body from running.
  void SetUp() override {
    env.set("QUORVANE_KITS_DIR", lib.path().string());
    env.set("HOME", home.path().string());
    env.set("QUORVANE_PACKS_URL", "file://" + (lib / "server").string() + "/");
    kit = testing::write_kit(lib.path(), "boom-room", kKit);
    sample = home / "snare.wav";
    ASSERT_FALSE(write_wav_file(sample, {std::vector<float>(480, 0.25f)}, 48000, 16));
    testing::write_file(home / "broken.wav", "not audio at all");
    ctx.device = "druvon";
    ctx.state = R"({"kit":")" + kit.string() + R"(","kit_id":"boom-room"})";
  }
  // Runs a command; on success the context keeps the new state.
  CommandResult run(const char* name, const char* args) { return run_command(name, Json::parse(args), ctx); }
  // Besides fetching the message, checks that the failed command left the state text alone. An
  // unexpected success comes back as "(no error)" and the answer, so the caller's comparison fails
  // and shows what happened instead.
  std::string error(const char* name, const char* args) {
    const std::optional<std::string> before = ctx.state;
    CommandResult r = run(name, args);
    EXPECT_EQ(ctx.state, before) << "a failure leaves the state text";
    return r.is_error() ? r.error_text() : "(no error) " + (r.is_value() ? r.json().dump() : std::string());
  }
  // Parses the stored text on each call, so a check sees what was really saved and not just what
  // the command answered.
  DruvonState state() const { return DruvonState::parse_or_default(ctx.state); }

  testing::ScopedEnv env;
  testing::TempFolder lib, home;
  fs::path kit, sample;
  CommandContext ctx;
};

// A near miss has to come back as not handled, which is different from an error. The whole context
// is compared, parameters included.
TEST_F(DruvonCommands, OnlyExactNamesAreHandled) {
  const CommandContext before = ctx;
  for (const char* name : {"Druvon_pad_set", "druvon_pad_set ", "druvon_pad_sets", "druvon_kit_load_x"})
    EXPECT_TRUE(run(name, R"({"pad":"kick","set":{"level_db":1}})").is_not_handled()) << name;
  EXPECT_EQ(ctx, before);
}

// A state whose kit cannot be found and a state that is not JSON at all end in the same message.
TEST_F(DruvonCommands, EditsNeedAKit) {
  ctx.state = R"({"kit_id":"nowhere"})";
  EXPECT_EQ(error("druvon_pad_set", R"({"pad":"kick","set":{"pan":1}})"),
            "this Druvon has no kit loaded (druvon_kit_load)");
  ctx.state = "not json";
  EXPECT_EQ(error("druvon_mix", "{}"), "this Druvon has no kit loaded (druvon_kit_load)");
}

TEST_F(DruvonCommands, PadSetStoresDeparturesFromTheKit) {
  // A signed string moves the control from where it stands, so running it twice gives -2 + 3 = 1
  // and then 1 + 3 = 4. A plain number, as in the calls below, sets the value outright.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(run("druvon_pad_set", R"({"pad":"kick","set":{"level_db":"+3"}})").is_value());
  EXPECT_EQ(state().pads.at(36).at("level_db"), 4.0);  // the kit's -2, raised 6 dB
  // 30 is capped at 12.0 and not refused. The pad is addressed by its note here and by its name
  // above.
  CommandResult r = run("druvon_pad_set", R"({"pad":36,"set":{"level_db":30}})");
  EXPECT_EQ(r.json().dump(), R"({"pads":[{"note":36,"pad":"Kick","shaped":{"level_db":12.0}}],"track":""})");
  // "gain" is accepted for level_db. Since -2 is the kit's own value, nothing departs from the kit
  // any more and the pad's whole entry is dropped, not stored as -2.
  ASSERT_TRUE(run("druvon_pad_set", R"({"pad":"kick","set":{"gain":-2}})").is_value());
  EXPECT_TRUE(state().pads.empty());
  EXPECT_EQ(*ctx.state, R"({"kit":")" + kit.string() + R"(","kit_id":"boom-room","pads":{},"mics":{},"samples":[]})");
}

TEST_F(DruvonCommands, PadSetAddressing) {
  // "ALL" in pad covers the three pads whatever the list says, and the unknown name in that list
  // raises no error.
  CommandResult all = run("druvon_pad_set", R"({"pads":["snare","nothing"],"pad":"ALL","set":{"pan":0.5}})");
  ASSERT_TRUE(all.is_value()) << all.error_text();
  EXPECT_EQ(all.json()["pads"].size(), 3u);
  // The pads are answered in the order asked, the list first and pad last: 38, 36, 42. Entries in
  // the list that cannot be a note, -1 and 2.5, are passed over, whereas the same -1 given as pad
  // is an error.
  CommandResult several = run("druvon_pad_set", R"({"pads":["snare",36,-1,2.5],"pad":"hat","set":{"pan":0.25}})");
  ASSERT_TRUE(several.is_value());
  std::vector<int> notes;
  for (const Json& item : several.json()["pads"]) notes.push_back(item["note"].get<int>());
  EXPECT_EQ(notes, (std::vector<int>{38, 36, 42}));
  EXPECT_EQ(error("druvon_pad_set", R"({"pad":-1,"set":{"pan":1}})"),
            "no pad '-1' in Boom Room. Pads: Kick (36), Snare (38), Hat (42)");
  EXPECT_EQ(error("druvon_pad_set", R"({"set":{"pan":1}})"), "say which pad (pad) or pads");
  EXPECT_EQ(error("druvon_pad_set", R"({"pad":"all"})").substr(0, 46), "nothing to set: set takes level_db, pan, tune_");
  ASSERT_TRUE(run("druvon_pad_set", R"({"pad":"all","reset":true})").is_value());
  EXPECT_TRUE(state().pads.empty());
}

TEST_F(DruvonCommands, PadSetValues) {
  // A choice is stored as its position, so tape, the second of soft, tape, tube, hard, becomes
  // 1.0. Units after a number are dropped, and "decay" and "tune" stand for decay_ms and tune_st.
  ASSERT_TRUE(run("druvon_pad_set", R"({"pad":"snare","set":{"sat_type":"Tape","decay":"120ms","tune":"3 st"}})").is_value());
  EXPECT_EQ(state().pads.at(38).at("sat_type"), 1.0);
  EXPECT_EQ(state().pads.at(38).at("decay_ms"), 120.0);
  EXPECT_EQ(state().pads.at(38).at("tune_st"), 3.0);
  // The leading plus makes this a move and the rest is its amount, so 3 becomes 3 + -1 = 2.
  ASSERT_TRUE(run("druvon_pad_set", R"({"pad":"snare","set":{"tune":"+-1"}})").is_value());
  EXPECT_EQ(state().pads.at(38).at("tune_st"), 2.0);
  // A choice must be given by name when it is text, so "2" is refused. With two unknown controls
  // the message names alpha, because a Json object keeps its keys sorted and zeta comes later. The
  // \t in the raw string is a JSON escape and reaches the command as a real tab.
  struct Case {
    const char* set;
    const char* error;
  } cases[] = {
      {R"({"sat_type":"2"})", "sat_type is one of soft, tape, tube, hard"},
      {R"({"level_db":null})", "level_db: give a number"},
      {R"({"level_db":"abc"})", R"(level_db: 'abc' is not a number (use 3, "+2" or "-1.5"))"},
      {R"({"level_db":"3\tdB"})", "level_db: '3\tdB' is not a number (use 3, \"+2\" or \"-1.5\")"},
      {R"({"zeta":1,"alpha":2})", "pads have no control 'alpha'. Controls: level_db, pan, tune_st, cents, "
                                  "start_ms, attack_ms, hold_ms, decay_ms, release_ms, gated, lowpass_hz, "
                                  "highpass_hz, resonance, drive, vel_sens, reverse, choke, mute, solo, room, "
                                  "eq_low_hz, eq_low_db, eq_mid1_hz, eq_mid1_db, eq_mid1_q, eq_mid2_hz, "
                                  "eq_mid2_db, eq_mid2_q, eq_high_hz, eq_high_db, comp_threshold_db, comp_ratio, "
                                  "comp_attack_ms, comp_release_ms, comp_makeup_db, trans_attack_db, "
                                  "trans_sustain_db, sat_type, hit"},
  };
  for (const Case& c : cases) {
    const std::string args = std::string(R"({"pad":"snare","set":)") + c.set + "}";
    const std::optional<std::string> before = ctx.state;
    CommandResult r = run_command("druvon_pad_set", Json::parse(args), ctx);
    ASSERT_TRUE(r.is_error()) << c.set;
    EXPECT_EQ(r.error_text(), c.error);
    EXPECT_EQ(ctx.state, before);
  }
}

TEST_F(DruvonCommands, MicSet) {
  // The answer gives the values in effect, not only the stored ones: the room mic shows the kit's
  // own -4.0 although only mute was sent.
  CommandResult r = run("druvon_mic_set", R"({"mic":"ALL","mute":true})");
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(r.json().dump(),
            R"({"mics":[{"level_db":0.0,"mic":"main","mute":true,"pan":0.0},)"
            R"({"level_db":0.0,"mic":"overhead","mute":true,"pan":0.0},)"
            R"({"level_db":-4.0,"mic":"room","mute":true,"pan":0.0}],"track":""})");
  // "o" picks overhead by its beginning, although room contains an o too. Unmuting returns to the
  // kit's own setting, so the mute key vanishes from the state instead of being stored as false.
  ASSERT_TRUE(run("druvon_mic_set", R"({"mic":"o","level_db":-6,"mute":false})").is_value());
  EXPECT_EQ(state().mics.at("overhead").at("level_db"), -6.0);
  EXPECT_EQ(state().mics.at("overhead").count("mute"), 0u);
  const std::optional<std::string> before = ctx.state;
  // Room has been muted since the first command, and this call leaves the state text exactly as it
  // was. Naming one mic still answers with all three.
  CommandResult same = run("druvon_mic_set", R"({"mic":"room","mute":1})");
  ASSERT_TRUE(same.is_value());
  EXPECT_EQ(same.json()["mics"].size(), 3u);
  EXPECT_EQ(ctx.state, before);
  EXPECT_EQ(error("druvon_mic_set", R"({"mic":"snare"})"), "Boom Room has no mic 'snare'. Mics: main, overhead, room");
  EXPECT_EQ(error("druvon_mic_set", R"({"level_db":1})"), "missing 'mic'");
}

// Every error that repeats a user's text repeats at most 80 characters of it and "…".
TEST_F(DruvonCommands, ErrorsCutTheUsersTextTheyRepeat) {
  const std::string x(5000, 'x');
  const std::string cut = "x\u2026";  // and never 81 x in a row: at most 80 characters of the text
  // The long text is put in turn where a pad, a control, a value, a mic, a mix, a file or a kit
  // name belongs, since a message can repeat any of these.
  const std::pair<const char*, Json> cases[] = {
      {"druvon_pad_set", {{"pad", x}, {"set", {{"pan", 1}}}}},
      {"druvon_pad_set", {{"pad", "kick"}, {"set", {{x, 1}}}}},
      {"druvon_pad_set", {{"pad", "kick"}, {"set", {{"pan", x}}}}},
      {"druvon_mic_set", {{"mic", x}}},
      {"druvon_mix", {{"mix", x}}},
      {"druvon_mix", {{"bus", {{x, 1}}}}},
      {"druvon_mix", {{"bus", {{"glue", x}}}}},
      {"druvon_sample_assign", {{"pad", x}, {"file", sample.string()}}},
      {"druvon_sample_assign", {{"pad", "kick"}, {"file", "/" + x}}},
      {"druvon_kit_load", {{"kit", x}}},
      {"druvon_kit_save", {{"name", x}}},
  };
  for (const auto& [name, args] : cases) {
    const CommandResult r = run_command(name, args, ctx);
    ASSERT_TRUE(r.is_error()) << name << " " << args.dump().substr(0, 60);
    // Finding an x directly before the ellipsis shows that the text was repeated and cut. The next
    // check sets the limit, as 81 in a row would mean that more than 80 characters got through.
    EXPECT_NE(r.error_text().find(cut), std::string::npos) << name << ": " << r.error_text().substr(0, 200);
    EXPECT_EQ(r.error_text().find(std::string(81, 'x')), std::string::npos) << name << " " << args.dump().substr(0, 60);
  }
}

TEST_F(DruvonCommands, SampleAssignChecksItsArguments) {
  // remove counts only as a boolean. Given the text "true" the command goes on as an assignment
  // and then misses its file.
  EXPECT_EQ(error("druvon_sample_assign", R"({"pad":"kick","remove":"true"})"), "missing 'file'");
  // Only "~/" leads to the home folder; with a backslash the path stays as typed. 24 is the length
  // of the expected text, so the system's reason after it is not compared.
  EXPECT_EQ(error("druvon_sample_assign", R"({"pad":"kick","file":"~\\snare.wav"})").substr(0, 24),
            "cannot use ~\\snare.wav: ");
  const std::string broken = (home / "broken.wav").string();
  // 12 covers "cannot use " with its 11 characters and the colon after the path.
  EXPECT_EQ(error("druvon_sample_assign", (R"({"pad":"kick","file":")" + broken + R"("})").c_str()).substr(0, 12 + broken.size()),
            "cannot use " + broken + ":");
  EXPECT_EQ(error("druvon_sample_assign", R"({"file":"~/snare.wav"})"), "missing 'pad'");
  EXPECT_EQ(error("druvon_sample_assign", R"({"pad":" ","file":"~/snare.wav"})"), "missing 'pad'");
  // 127 is the highest MIDI note, so "128" can neither name a pad nor add one.
  EXPECT_EQ(error("druvon_sample_assign", R"({"pad":"128","file":"~/snare.wav"})"),
            "no pad '128' in Boom Room: give a pad name, or a MIDI note number to add a new pad");
  EXPECT_EQ(error("druvon_sample_assign", R"({"pad":"kick","file":"~/snare.wav","mode":"Layer"})"),
            "mode is replace, layer, rr or add_layer");
  EXPECT_EQ(error("druvon_sample_assign", R"({"pad":"kick","remove":true})"), "that pad has no user samples");
}

TEST_F(DruvonCommands, SampleAssignAddsAndRemovesPads) {
  // No pad sits on note 60, so the assignment creates one. It takes its name from the file, snare,
  // and one layer over the full velocity range.
  CommandResult r = run("druvon_sample_assign", R"({"pad":"60","file":"~/snare.wav"})");
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(r.json().dump(), R"({"layers":[{"round_robins":1,"vel":[1,127]}],"note":60,"pad":"snare","track":""})");
  ASSERT_EQ(state().samples.size(), 1u);
  EXPECT_EQ(state().samples[0].file, fs::canonical(sample).string());
  // A note next to the hat's General MIDI neighbour is a new pad, not the hat.
  CommandResult hat = run("druvon_sample_assign", R"({"pad":44,"file":"~/snare.wav","name":"Pedal"})");
  ASSERT_TRUE(hat.is_value());
  EXPECT_EQ(hat.json()["pad"], "Pedal");
  EXPECT_EQ(hat.json()["note"], 44);

  // Pad 60 existed only through its sample, so removing the sample removes the pad and the answer
  // holds nulls. The assignment left over belongs to note 44.
  CommandResult removed = run("druvon_sample_assign", R"({"pad":"60","remove":true})");
  ASSERT_TRUE(removed.is_value());
  EXPECT_EQ(removed.json().dump(), R"({"layers":null,"note":60,"pad":null,"track":""})");
  EXPECT_EQ(state().samples.size(), 1u);
}

TEST_F(DruvonCommands, SampleAssignRangesAndLayers) {
  // vel counts only with exactly two entries. Each is then capped, 200 to 127, or replaced by its
  // default, "a" to 1. Layers are counted from 1 in the call and from 0 in the state: 2.7 is cut
  // to 2 and stored as 1, and 0 and 1 both end as 0. A layer given as text is ignored.
  struct Case {
    const char* extra;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> vel;
    std::optional<std::uint64_t> layer;
  } cases[] = {
      {R"("vel":[100])", std::nullopt, std::nullopt},
      {R"("vel":[1,2,3])", std::nullopt, std::nullopt},
      {R"("vel":[0,200])", std::pair<std::uint8_t, std::uint8_t>(0, 127), std::nullopt},
      {R"("vel":["a",90])", std::pair<std::uint8_t, std::uint8_t>(1, 90), std::nullopt},
      {R"("layer":2.7)", std::nullopt, 1},
      {R"("layer":0)", std::nullopt, 0},
      {R"("layer":1)", std::nullopt, 0},
      {R"("layer":"2")", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string args = std::string(R"({"pad":"snare","file":"~/snare.wav","mode":"add_layer",)") + c.extra + "}";
    ASSERT_TRUE(run_command("druvon_sample_assign", Json::parse(args), ctx).is_value()) << c.extra;
    // Kept in a local because the reference below points into it. Each pass adds one more
    // assignment, so the newest is the last.
    const DruvonState s = state();
    const Assign& a = s.samples.back();
    EXPECT_EQ(a.vel, c.vel) << c.extra;
    EXPECT_EQ(a.layer, c.layer) << c.extra;
  }
  // "replace" clears the pad's earlier assignments.
  ASSERT_TRUE(run("druvon_sample_assign", R"({"pad":"snare","file":"~/snare.wav"})").is_value());
  EXPECT_EQ(state().samples.size(), 1u);
}

TEST_F(DruvonCommands, MixPicksAndMovesKitValues) {
  // Case and outer spaces are ignored when matching, but the state keeps the kit's own spelling.
  CommandResult r = run("druvon_mix", R"({"mix":"  punchy ROOM "})");
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(r.json()["mix"], "Punchy Room");
  EXPECT_EQ(state().mix, "Punchy Room");
  // Natural is the kit's first mix, and choosing it clears the stored name instead of writing it.
  // No stored mix therefore means the first one, whose glue of 0.4 shows in the answer.
  CommandResult first = run("druvon_mix", R"({"mix":"natural"})");
  EXPECT_EQ(first.json()["mix"], "Natural");
  EXPECT_FALSE(state().mix);
  EXPECT_EQ(first.json()["kit_settings"]["glue"], 0.4);
  EXPECT_EQ(first.json()["mixes"].dump(), R"([{"about":"","name":"Natural"},{"about":"loud","name":"Punchy Room"}])");

  // Under the mix's glue 0.4, a played 0.5 stores 0.1; level moves 2 dB from where it plays.
  ctx.params["level_db"] = -3;
  // The signed "+2" takes the parameter from -3 to -1, and a polyphony of 100 is capped at 64.
  // Glue is compared with a tolerance because 0.5 - 0.4 is not exactly 0.1 in floating point.
  CommandResult bus = run("druvon_mix", R"({"bus":{"glue":0.5,"level_db":"+2","polyphony":100}})");
  ASSERT_TRUE(bus.is_value());
  EXPECT_NEAR(ctx.params.at("glue"), 0.1, 1e-12);
  EXPECT_EQ(ctx.params.at("level_db"), -1.0);
  EXPECT_EQ(bus.json()["kit_settings"]["level_db"], 1.0);
  EXPECT_EQ(ctx.params.at("polyphony"), 64.0);

  // Raw takes the mix away and leaves the parameters alone, so the glue that plays falls from 0.5
  // to the stored 0.1.
  CommandResult raw = run("druvon_mix", R"({"raw":true})");
  EXPECT_EQ(raw.json()["mix"], nullptr);
  EXPECT_EQ(raw.json()["kit_settings"]["glue"], 0.1);
  EXPECT_EQ(error("druvon_mix", R"({"bus":{"Level_DB":1}})").substr(0, 46), "the kit bus has no 'Level_DB'. Bus: level_db, ");
  EXPECT_EQ(error("druvon_mix", R"({"mix":"Wet"})"), "Boom Room has no mix 'Wet'. Mixes: Natural, Punchy Room");
}

TEST_F(DruvonCommands, PackInstallAnswersAtOnce) {
  EXPECT_EQ(error("druvon_pack_install", R"({"id":7})"), "missing 'id'");
  // The answer comes before the install has got anywhere, with the id exactly as given, spaces
  // included. The same spaces are needed to look it up in the progress table.
  CommandResult r = run("druvon_pack_install", R"({"id":" Some Kit "})");
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(r.json().dump(), R"({"installing":" Some Kit "})");
  // The failure arrives from the running install, so the test waits up to about five seconds
  // before it reads the error.
  for (int i = 0; i < 500; ++i) {
    auto p = pack_progress(" Some Kit ");
    if (p && p->stage == "failed") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(pack_progress(" Some Kit ")->error.value_or("").substr(0, 12), "cannot read ");
}

TEST_F(DruvonCommands, KitLoadResetsOrKeepsTheShaping) {
  ASSERT_TRUE(run("druvon_pad_set", R"({"pad":38,"set":{"level_db":-6}})").is_value());
  ASSERT_TRUE(run("druvon_mic_set", R"({"mic":"room","set":{"mute":1}})").is_value());
  ASSERT_TRUE(run("druvon_sample_assign", (R"({"pad":39,"file":")" + sample.string() + R"("})").c_str()).is_value());
  ASSERT_TRUE(run("druvon_mix", R"({"mix":"punchy room"})").is_value());
  // This snapshot is put back before the later loads, since each load rewrites the state.
  const DruvonState shaped = state();
  ASSERT_FALSE(shaped.samples.empty());

  // The loaded kit again, its shaping kept: pads, mics and raw stay; samples and mix never do.
  CommandResult kept = run("druvon_kit_load", R"({"kit":"boom-room","keep_shaping":true})");
  ASSERT_TRUE(kept.is_value()) << kept.error_text();
  EXPECT_EQ(kept.json().dump(), R"({"id":"boom-room","kit":"Boom Room"})");
  EXPECT_EQ(state().pads, shaped.pads);
  EXPECT_EQ(state().mics, shaped.mics);
  EXPECT_TRUE(state().samples.empty());
  EXPECT_FALSE(state().mix);
  EXPECT_EQ(state().kit, kit.string());

  ctx.state = shaped.to_json();
  // Only the boolean true keeps the shaping. 1 and "true" act like no argument at all, and the
  // state is then nothing but the kit's folder and id.
  for (const char* args : {R"({"kit":"boom-room"})", R"({"kit":"boom-room","keep_shaping":1})",
                           R"({"kit":"boom-room","keep_shaping":"true"})"}) {
    ctx.state = shaped.to_json();
    ASSERT_TRUE(run("druvon_kit_load", args).is_value()) << args;
    DruvonState expected;
    expected.kit = kit.string();
    expected.kit_id = "boom-room";
    EXPECT_EQ(state(), expected) << args;
  }
  // Another kit with the shaping kept: note 38's settings apply to its pad on note 38.
  const fs::path other = testing::write_kit(lib.path(), "other-kit", R"({"name":"Other Kit","pads":[
    {"note":38,"name":"Snare Two","layers":[{"vel":[1,127],"rr":[{"files":{"main":"x.wav"}}]}]}]})");
  ctx.state = shaped.to_json();
  // The kit is found by its name here, where the calls above used the id. Settings are kept by
  // note number, so the -6 set on Snare reaches Snare Two, and pad_params returns it as its first
  // value.
  ASSERT_TRUE(run("druvon_kit_load", R"({"kit":"Other Kit","keep_shaping":true})").is_value());
  EXPECT_EQ(state().kit, other.string());
  EXPECT_TRUE(state().samples.empty());
  const KitManifest other_kit = *read_kit_manifest(other).manifest;
  const KitSettings played = resolve_kit_settings(state(), other_kit);
  EXPECT_EQ(pad_params(state(), 38, played.pads.at(38))[0], -6.0);

  EXPECT_EQ(error("druvon_kit_load", R"({"kit":5})"), "missing 'kit'");
  EXPECT_EQ(error("druvon_kit_load", R"({"kit":"Nowhere Kit"})"), "no kit 'Nowhere Kit'");
}

// A kit whose kit.json does not read is found, and its load names the file and the fault; the
// state stays as it was.
TEST_F(DruvonCommands, KitLoadOfAKitThatDoesNotReadSaysWhy) {
  // The first two are not valid JSON: one lacks a comma, so the parser stops at the quote in
  // column 14, and one starts with a byte order mark, which is not skipped. The other three parse,
  // but fail on a repeated id, a note given as text, and 300, which is above the 255 a u8 can
  // hold.
  struct Case {
    const char* folder;
    std::string json;
    const char* fault;
  } cases[] = {
      {"comma", R"({"name": "K" "pads": []})", "expected `,` or `}` at line 1 column 14"},
      {"mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"twice", R"({"id": "a", "id": "b"})", "duplicate field `id` at line 1 column 22"},
      {"typed", R"({"pads": [{"note": "36"}]})", "invalid type: string \"36\", expected u8 at line 1 column 23"},
      {"range", R"({"pads": [{"note": 300}]})", "invalid value: integer `300`, expected u8 at line 1 column 23"},
  };
  for (const Case& c : cases) {
    // Written after SetUp and found at once by its folder name, although nothing in it can be
    // read.
    const fs::path folder = testing::write_kit(lib.path(), c.folder, c.json);
    const std::optional<std::string> before = ctx.state;
    EXPECT_EQ(error("druvon_kit_load", (R"({"kit":")" + std::string(c.folder) + R"("})").c_str()),
              (folder / "kit.json").string() + " is not a valid kit: " + c.fault);
    EXPECT_EQ(ctx.state, before);
  }
  // The listing shows it among the kits, as one that does not load.
  const CommandResult listed = run("druvon_kits", "{}");
  ASSERT_TRUE(listed.is_value());
  bool shown = false;
  for (const Json& k : listed.json()["installed"])
    if (k["id"] == "comma") {
      shown = true;
      EXPECT_EQ(k["error"], (lib / "comma/kit.json").string() + " is not a valid kit: expected `,` or `}` at line 1 column 14");
      EXPECT_EQ(k["pads"], 0);
    } else if (k["id"] == "boom-room") {
      EXPECT_FALSE(k.contains("error"));
    }
  // Without this the loop would pass just as well if the broken kit were missing from the list.
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace hm
