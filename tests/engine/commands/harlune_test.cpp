/*
 * Exercises the two Harlune commands without a host: harlune_set against a CommandContext built in
 * memory, and harlune_audition against a running device. Set calls edit the context's params and
 * state in place, so a test passes one context through several calls and reads it back afterwards.
 * The set tests go through the dispatcher or straight to the handler, which also shows what each
 * leaves unhandled. Audition calls push records into the device's ring; they take effect once
 * process_events drains it, so those tests step the device before reading events or meters.
 */
#include "engine/commands/harlune.h"

#include <gtest/gtest.h>

#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/tap/tap.h"
#include "engine/harlune/device.h"
#include "engine/harlune/key_map.h"

namespace hm {
namespace {

// Params and state start out empty unless given, so whatever a test later finds in them was
// written by the call under test.
CommandContext harlune_context(ParamMap params = {}, std::optional<std::string> state = std::nullopt) {
  CommandContext c;
  c.device = "harlune";
  c.params = std::move(params);
  c.state = std::move(state);
  return c;
}

// Takes the context by reference because callers inspect the params and state the call leaves
// behind. It uses EXPECT, not ASSERT, since gtest's fatal assertions cannot be used in a function
// that returns a value; a failed call therefore yields a null Json.
Json set_ok(CommandContext& ctx, const Json& args) {
  CommandResult r = run_command("harlune_set", args, ctx);
  EXPECT_TRUE(r.is_value()) << args.dump() << ": " << (r.is_error() ? r.error_text() : "not handled");
  return r.is_value() ? r.json() : Json();
}

// The context is a by-value default argument, built anew for each call, so no error case sees the
// edits of the one before. A call that succeeds gives "(no error)", which then shows up in the
// failed comparison.
std::string set_error(const Json& args, CommandContext ctx = harlune_context()) {
  CommandResult r = harlune_set_command("harlune_set", args, ctx);
  return r.is_error() ? r.error_text() : "(no error)";
}

TEST(HarluneSet, DefaultAnswerDescribesDeepHouse) {
  CommandContext ctx = harlune_context();
  const Json a = set_ok(ctx, Json::object());
  EXPECT_EQ(a["set"], "Deep House");
  EXPECT_EQ(a["key"], "A dorian");
  EXPECT_EQ(a["set_key"], "A dorian");
  EXPECT_EQ(a["genre"], "house");
  EXPECT_EQ(a["plugin"], "plugin");
  EXPECT_EQ(a["bypass"], false);
  EXPECT_EQ(a["voicing"]["style"], "producer (stab: four-note close stabs, rootless over the bass, up where they cut)");
  EXPECT_EQ(a["voicing"]["range"], Json::array({57, 86}));
  // Twenty-four slots from the default base note 48 end at 48 + 23 = 71. Note names count octaves
  // so that 48 is C3: 48 / 12 - 1 = 3.
  EXPECT_EQ(a["trigger_range"], Json::array({48, 71}));
  EXPECT_EQ(a["playing"]["velocity"], "as played");
  EXPECT_EQ(a["playing"]["arp"], "off");
  EXPECT_EQ(a["playing"]["strum"], "up");
  EXPECT_EQ(a["outside"], "passed through");
  EXPECT_EQ(a["mode"], "chords");
  std::vector<std::string> keys;
  for (const auto& [k, v] : a.items()) keys.push_back(k);
  // items() walks the object in its stored order, so this pins that the answer lists its keys
  // alphabetically.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  ASSERT_EQ(a["keys"].size(), 24u);
  const Json& first = a["keys"][0];
  EXPECT_EQ(first["chord"], "Am9");
  EXPECT_EQ(first["roman"], "i9");
  EXPECT_EQ(first["function"], "in key");
  EXPECT_EQ(first["kind"], "diatonic");
  EXPECT_EQ(first["key"], "C3");
  EXPECT_EQ(first["note"], 48);
  EXPECT_EQ(first["role"], "main");
  EXPECT_EQ(first["spelled"], Json::array({"A", "C", "E", "G", "B"}));
  EXPECT_EQ(first["plays"]["midi"].size(), first["plays"]["names"].size());
  EXPECT_EQ(a["keys"][19]["role"], "rich colour");
  EXPECT_EQ(*ctx.state, R"({"set":null})");  // the state it was handed had none
}

TEST(HarluneSet, LayoutsTriggerNotesAndVoicingNames) {
  // The pad layout has sixteen notes, 36 to 51, for twenty-four slots, and base_note 60 does not
  // move them. Several slots therefore share a note: the nine in the loop below all report 51.
  CommandContext pads = harlune_context({{"layout", 1}, {"base_note", 60}});
  const Json p = set_ok(pads, Json::object());
  EXPECT_EQ(p["trigger_range"], Json::array({36, 51}));
  for (int s : {10, 11, 12, 13, 19, 20, 21, 22, 23}) EXPECT_EQ(p["keys"][s]["note"], 51) << s;
  EXPECT_EQ(p["keys"][14]["note"], 43);
  EXPECT_EQ(p["keys"][9]["note"], 50);
  // Slot order is not note order. From base 104, slot 14 lies 1 above (105, A7), slot 15 lies 3
  // above (107, B7) and slot 23 lies 22 above (126, F#9), so the highest slot does not hold the
  // highest note.
  CommandContext high = harlune_context({{"base_note", 104}, {"voicing", 4}, {"velocity", 100}});
  const Json h = set_ok(high, Json::object());
  EXPECT_EQ(h["keys"][23]["note"], 126);
  EXPECT_EQ(h["keys"][23]["key"], "F#9");
  EXPECT_EQ(h["keys"][15]["key"], "B7");
  EXPECT_EQ(h["keys"][14]["key"], "A7");
  EXPECT_EQ(h["voicing"]["style"], "drop2");
  EXPECT_EQ(h["playing"]["velocity"], 100);
}

TEST(HarluneSet, ArgumentCases) {
  CommandContext ctx = harlune_context();
  // Choosing a set also writes its tonic and scale as params, here 9 for A and 4 for dorian. The
  // state keeps the set's hyphenated id and the tonic, not the name as typed.
  set_ok(ctx, {{"set", "deep house"}});
  EXPECT_EQ(ctx.params.at("key"), 9);
  EXPECT_EQ(ctx.params.at("scale"), 4);
  EXPECT_EQ(*ctx.state, R"({"set":"deep-house","tonic":"A"})");
  EXPECT_EQ(set_ok(ctx, {{"set", "lofi"}})["set"], "Lo-fi");
  // A key given along with a set wins over the set's own tonic, while the scale still comes from
  // the set: D gives 2, and pop's scale 0 replaces what the earlier sets left.
  set_ok(ctx, {{"set", "pop"}, {"key", "D"}});
  EXPECT_EQ(ctx.params.at("key"), 2);
  EXPECT_EQ(ctx.params.at("scale"), 0);
  ctx = harlune_context({{"key", 5}});
  set_ok(ctx, {{"set", "pop"}, {"key", 4}});
  EXPECT_EQ(ctx.params.at("key"), 5);  // a number is no key, and the set's tonic is not taken
  EXPECT_EQ(ctx.params.at("scale"), 0);
  // A bare tonic leaves the scale alone. A key text that names a scale, such as "F minor", writes
  // both params.
  ctx = harlune_context({{"scale", 4}});
  set_ok(ctx, {{"key", "F"}});
  EXPECT_EQ(ctx.params.at("scale"), 4);
  set_ok(ctx, {{"key", "F minor"}});
  EXPECT_EQ(ctx.params.at("scale"), 1);
  EXPECT_EQ(ctx.params.at("key"), 5);
  struct Case {
    Json args;
    std::string_view param;
    double value;
  };
  // Names match without regard to case, spaces or hyphens, and numbers out of range are clamped:
  // register 200 becomes 84, voices 9 becomes 6, arp_rate 4 becomes 2. Rates are in beats of a
  // quarter note: 1/8 is 0.5, its triplet 0.5 * 2 / 3 = 1/3 and its dotted form 0.5 * 1.5 = 0.75.
  // Null resets top and arp to 0. "pad" is not "pads", and the call still succeeds with layout 0.
  const Case cases[] = {
      {{{"top", "Seventh"}}, "top", 7},        {{{"top", nullptr}}, "top", 0},
      {{{"register", "60"}}, "register", 60},  {{{"register", 200}}, "register", 84},
      {{{"register", "high"}}, "register", 74}, {{{"strum", "UP"}}, "strum_dir", 0},
      {{{"strum", "alternate"}}, "strum_dir", 2}, {{{"arp", true}}, "arp", 1},
      {{{"arp", "Up-Down"}}, "arp", 3},        {{{"arp", nullptr}}, "arp", 0},
      {{{"arp_rate", "1/8T"}}, "arp_rate", 1.0 / 3.0}, {{{"arp_rate", "0.5"}}, "arp_rate", 0.5},
      {{{"arp_rate", "1/8."}}, "arp_rate", 0.75}, {{{"arp_rate", 4}}, "arp_rate", 2},
      {{{"arp_pattern", "Deep stab"}}, "arp_pattern", 6}, {{{"outside", "Scale lock"}}, "outside", 2},
      {{{"outside", "chords-only"}}, "outside", 0}, {{{"mode", "Chords"}}, "mode", 0},
      {{{"mode", "lock"}}, "mode", 1},          {{{"voices", 9}}, "voices", 6},
      {{{"voicing", "Drop 2"}}, "voicing", 4}, {{{"voicing", "drop-3"}}, "voicing", 5},
      {{{"layout", "PADS"}}, "layout", 1},      {{{"layout", "pad"}}, "layout", 0},
      {{{"lead", false}}, "lead", 0},           {{{"latch", true}}, "latch", 1},
  };
  for (const Case& c : cases) {
    CommandContext one = harlune_context();
    set_ok(one, c.args);
    // The context began without params, so at() throws when the call wrote nothing under that
    // name. The tolerance is for 1/3, which has no exact double.
    EXPECT_NEAR(one.params.at(std::string(c.param)), c.value, 1e-12) << c.args.dump();
  }
  // Patterns are chosen by name. A number is passed over without an error and leaves no param
  // behind, even where 6 is the value that a name would have stored.
  CommandContext pattern = harlune_context();
  set_ok(pattern, {{"arp_pattern", 6}});
  EXPECT_FALSE(pattern.params.count("arp_pattern"));
}

TEST(HarluneSet, ArgumentErrors) {
  std::string sets;
  // The expected list is built from the same table as the message, so a new set does not break
  // this test as long as the first two names stay in place.
  for (const ChordSet& s : chord_sets()) sets += (sets.empty() ? "" : ", ") + s.name;
  EXPECT_EQ(set_error({{"set", "zzz"}}), "no set 'zzz'. Sets: " + sets);
  EXPECT_EQ(sets.substr(0, 25), "Deep House, Classic House");
  struct Case {
    Json args;
    std::string_view error;
  };
  // "nan" is refused for register and arp_rate although common float parsers accept it, and "1/0"
  // is refused rather than divided. The strum name is not trimmed, so " up" fails. True is an
  // error for arp_rate, while arp takes it as on.
  const Case cases[] = {
      {{{"key", "H"}}, "'H' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")"},
      {{{"scale", "mixo"}}, "unknown scale 'mixo'"},
      {{{"voicing", "wide"}}, "voicing is one of producer, close, open, spread, drop2, drop3, shell, quartal"},
      {{{"top", "sixth"}}, "top is any, root, 3, 5, 7 or 9"},
      {{{"register", "loud"}}, "register is a MIDI note or low / mid / high"},
      {{{"register", "nan"}}, "register is a MIDI note or low / mid / high"},
      {{{"strum", " up"}}, "strum is up, down or alternate"},
      {{{"arp", "sideways"}}, "arp is off, up, down, updown, random, chord or pattern"},
      {{{"arp_rate", "1/0"}}, "arp_rate is beats or a note value like 1/16"},
      {{{"arp_rate", true}}, "arp_rate is beats or a note value like 1/16"},
      {{{"arp_rate", "nan"}}, "arp_rate is beats or a note value like 1/16"},
      {{{"arp_pattern", "swing"}},
       "arp_pattern is one of whole, half, quarters, eighths, pulse, offbeat, stab, garage, gospel, lazy, comp, "
       "afro, piano, funk, twofour, bossa, anthem, neo, push, church"},
      {{{"outside", "maybe"}}, "outside is chords_only, pass or scale_lock"},
      {{{"custom", {"H7"}}}, "'H7' does not start with a note name (A-G)"},
      {{{"match_song_key", true}, {"set", "pop"}}, "matching the song's key happens in Quorvane, the free DAW"},
  };
  for (const Case& c : cases) EXPECT_EQ(set_error(c.args), c.error) << c.args.dump();
}

TEST(HarluneSet, FailedCallLeavesTheStateAndOthersAreNotHandled) {
  CommandContext ctx = harlune_context({}, R"({"set":"jazz"})");
  // The set is valid and the strum is not, so the call fails with half of its arguments
  // acceptable. The stored set must still be jazz afterwards.
  const CommandResult r = run_command("harlune_set", {{"set", "pop"}, {"strum", "sideways"}}, ctx);
  ASSERT_TRUE(r.is_error());
  EXPECT_EQ(*ctx.state, R"({"set":"jazz"})");
  CommandContext other = harlune_context();
  other.device = "synth";
  // The device is checked before the arguments: even an array, which is no argument object, comes
  // back as not handled instead of as an error.
  EXPECT_TRUE(harlune_set_command("harlune_set", Json::array({1}), other).is_not_handled());
  CommandContext named = harlune_context();
  EXPECT_TRUE(harlune_set_command("harlune_describe", Json::object(), named).is_not_handled());
  CommandContext yes = harlune_context();
  // Only a true boolean asks for the song's key; the text "yes" is ignored and the call succeeds.
  // The array further down likewise counts as no arguments here, whereas harlune_audition refuses
  // anything but an object.
  set_ok(yes, {{"match_song_key", "yes"}});
  CommandContext not_object = harlune_context();
  EXPECT_TRUE(harlune_set_command("harlune_set", Json::array({1}), not_object).is_value());
}

TEST(HarluneSet, CustomChordsAreStoredAsNumeralsOfTheKey) {
  CommandContext ctx = harlune_context({{"key", 9}, {"scale", 1}});
  // In A minor, F lies (5 - 9 + 12) % 12 = 8 semitones above the tonic, hence bVI, and Am becomes
  // i. A text that is already a numeral is kept. The empty string and the number leave their slots
  // empty instead of moving later chords up, and the list is padded to twelve.
  set_ok(ctx, {{"custom", {"Fmaj7", "", 5, "IV", "Am"}}});
  const HarluneState s = std::get<0>(HarluneState::from_json(*ctx.state));
  ASSERT_EQ(s.custom.size(), 12u);
  EXPECT_EQ(s.custom[0], "bVImaj7");
  EXPECT_FALSE(s.custom[1]);
  EXPECT_FALSE(s.custom[2]);
  EXPECT_EQ(s.custom[3], "IV");
  EXPECT_EQ(s.custom[4], "i");
  for (std::size_t i = 5; i < 12; ++i) EXPECT_FALSE(s.custom[i]);
  // Index 0 of the result holds the beats, a sixteenth of a whole note being 0.25 of a quarter,
  // and index 1 the error text. A text without a slash gets the long hint; one with a bad
  // denominator gets the short wording.
  EXPECT_EQ(std::get<0>(parse_note_value("1/16")), 0.25);
  EXPECT_EQ(std::get<1>(parse_note_value("16th")), "bad grid '16th' \xE2\x80\x94 use e.g. 1/16, 1/8T");
  EXPECT_EQ(std::get<1>(parse_note_value("1/x")), "bad grid");
}

// A running device and its ring, drained by process_events.
struct Audition : ::testing::Test {
  void SetUp() override { device.prepare(48000.0f, 1024); }
  CommandResult audition(const Json& args, CommandContext ctx = harlune_context()) {
    return harlune_audition_command(*device.instance(), ctx, args);
  }
  // The chords the queue starts, with their start frames, over `seconds`.
  std::vector<std::pair<std::uint64_t, int>> run(double seconds) {
    // Starts are noticed once per 1000-frame block, so a frame count here is exact just when the
    // chord begins on a multiple of 1000. Comparing the playing readout rather than the root lets
    // a chord with the same root as the last still count.
    std::vector<std::pair<std::uint64_t, int>> starts;
    float last = 0;
    for (std::uint64_t at = 0; at < seconds * 48000; at += 1000) {
      EventBuffer out(4096);
      device.process_events(1000, ProcessContext{}, {}, false, out);
      const float playing = device.meters()->value(harlune_readout::kQueuePlaying);
      // The root readout is one higher than the pitch class, hence the minus one: a C is read as 1
      // and recorded as 0.
      if (playing != last && playing > 0)
        starts.emplace_back(at, static_cast<int>(device.meters()->value(harlune_readout::kLastRoot)) - 1);
      last = playing;
    }
    return starts;
  }
  HarluneDevice device;
};

TEST_F(Audition, SlotsVelocitiesAndStop) {
  // A slot is rounded and then kept within 0 to 23, so 2.5 gives 3, -4 gives 0 and 99 gives 23. A
  // slot sent as text counts as absent.
  EXPECT_EQ(audition({{"slot", 2.5}}).json(), (Json{{"on", true}, {"slot", 3}}));
  EXPECT_EQ(audition({{"slot", -4}}).json()["slot"], 0);
  EXPECT_EQ(audition({{"slot", 99}, {"on", false}}).json(), (Json{{"on", false}, {"slot", 23}}));
  EXPECT_EQ(audition({{"slot", "2"}}).error_text(), "give slot, chord, progression or chords");
  EXPECT_EQ(audition(Json::object()).error_text(), "give slot, chord, progression or chords");
  for (const Json& not_object : {Json(2), Json::array({2}), Json("C"), Json(nullptr)})
    EXPECT_EQ(audition(not_object).error_text(), "arguments must be a JSON object") << not_object;
  // Stop is looked at first and makes the slot irrelevant; an explicit false lets the slot
  // through.
  EXPECT_EQ(audition({{"slot", 1}, {"stop", true}}).json(), (Json{{"stopped", true}}));
  EXPECT_EQ(audition({{"stop", false}, {"slot", 1}}).json()["slot"], 1);
  EventBuffer out(4096);
  device.process_events(64, ProcessContext{}, {}, false, out);  // drains the ring
  // Velocity is clamped to 1 through 127. Zero must not pass, because MIDI reads a note-on with
  // velocity 0 as a note-off and the chord would be silent.
  audition({{"velocity", 0}, {"slot", 0}});
  out.clear();
  device.process_events(64, ProcessContext{}, {}, false, out);
  for (const NoteEvent& e : out.events())
    if (e.status == 0x90) { EXPECT_EQ(e.data2, 1); }
  audition({{"velocity", 300}, {"slot", 5}});
  out.clear();
  device.process_events(64, ProcessContext{}, {}, false, out);
  for (const NoteEvent& e : out.events())
    if (e.status == 0x90) { EXPECT_EQ(e.data2, 127); }
}

TEST_F(Audition, ChordsInTheKey) {
  // A named chord ignores the key, while a numeral needs one: IV is F in the context's C major,
  // and C once the call's own key argument says G.
  EXPECT_EQ(audition({{"chord", "Am7"}}, harlune_context({{"key", 2}, {"scale", 0}})).json(),
            (Json{{"chord", "Am7"}, {"on", true}}));
  EXPECT_EQ(audition({{"chord", "IV"}}, harlune_context({{"key", 0}, {"scale", 0}})).json()["chord"], "F");
  EXPECT_EQ(audition({{"chord", "IV"}, {"key", "G"}}).json()["chord"], "C");
  EXPECT_EQ(audition({{"chord", "xyz"}}).error_text(), "'xyz' does not start with a note name (A-G)");
  EXPECT_EQ(audition({{"chord", "I"}, {"key", "H"}}).error_text(), "'H' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")");
  EXPECT_EQ(audition({{"progression", "zzz"}}).error_text(), "no progression 'zzz'");
  EXPECT_EQ(audition({{"progression", std::string(500, 'z')}}).error_text(),
            "no progression '" + std::string(80, 'z') + "\xE2\x80\xA6'");
  // Chord and progression are skipped when they are not text, so the list is what plays: one
  // chord, four beats.
  EXPECT_EQ(audition({{"chord", 5}, {"progression", 7}, {"chords", {"C"}}}).json()["beats"], 4.0);
}

TEST_F(Audition, ListsQueueOnTheBeat) {
  const Json a = audition({{"chords", {"C", 5, "G"}}}).json();
  // The number in the list is dropped, leaving two chords of four beats each.
  EXPECT_EQ(a, (Json{{"beats", 8.0}, {"playing", {"C", "G"}}}));
  std::vector<std::string> forty(40, "C");
  const Json b = audition({{"chords", forty}}).json();
  // All forty names are echoed, yet the beats stop at 32 * 4 = 128.
  EXPECT_EQ(b["beats"], 128.0);
  EXPECT_EQ(b["playing"].size(), 40u);
  EXPECT_EQ(audition({{"chords", Json::array()}}).json(), (Json{{"beats", 0.0}, {"playing", Json::array()}}));
  EXPECT_EQ(audition({{"chords", {"C", "zz"}}}).error_text(), "'zz' does not start with a note name (A-G)");
}

TEST_F(Audition, ProgressionsFollowTheInstrumentsTonic) {
  // Axis of Pop under A dorian: the relative major, C: C G Am F, four bars of 2 s at 120 bpm.
  audition({{"progression", "axis of pop"}}, harlune_context({{"key", 9}, {"scale", 4}}));
  // Nine seconds outlast the four two-second chords, so the queue has run out before the next
  // progression is sent. Roots are pitch classes (0 C, 7 G, 9 A, 5 F), and 2 s at 48000 Hz is
  // 96000 frames.
  EXPECT_EQ(run(9), (std::vector<std::pair<std::uint64_t, int>>{{0, 0}, {96000, 7}, {192000, 9}, {288000, 5}}));
  // Heartbreak under C major: A minor's i bVI bIII bVII: Am F C G.
  audition({{"progression", "heartbreak"}}, harlune_context({{"key", 0}, {"scale", 0}}));
  EXPECT_EQ(run(9), (std::vector<std::pair<std::uint64_t, int>>{{0, 9}, {96000, 5}, {192000, 0}, {288000, 7}}));
}

TEST_F(Audition, AFullRingTakesNothingAndSaysSo) {
  for (int i = 0; i < 254; ++i) ASSERT_TRUE(push_command(*device.instance(), UiCommand::start_queue()));
  // Stop, three chords and the start need five records; two are left.
  EXPECT_EQ(audition({{"chords", {"C", "F", "G"}}}).error_text(), "Harlune's command queue is full");
  // These two calls fit because the refused list pushed none of its five records. They take the
  // last two places of 256, and as nothing drains the ring, the call after them is turned away.
  EXPECT_TRUE(audition({{"slot", 1}}).is_value());
  EXPECT_TRUE(audition({{"stop", true}}).is_value());
  EXPECT_EQ(audition({{"slot", 1}}).error_text(), "Harlune's command queue is full");
}

}  // namespace
}  // namespace hm
