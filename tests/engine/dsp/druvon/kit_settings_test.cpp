/*
 * Checks how a pad's, a mic's and the bus's values are settled from the kit, the chosen mix and
 * the player's stored changes. One shared kit, built with awkward names, keys and ranges, goes
 * through the resolver in raw state, with the default mix and with a named one. The accessor tests
 * then cover the other direction: what is stored when a value is set, and how stored values are
 * laid over the resolved ones.
 */
#include "engine/dsp/druvon/kit_settings.h"

#include <gtest/gtest.h>

#include "engine/dsp/druvon/pad_names.h"

namespace hm {
namespace {

// Throws when the note has no resolved pad. The name must be a parameter row, since the index is
// dereferenced unchecked.
double pad_value(const KitSettings& s, std::uint8_t note, const char* name) {
  return s.pads.at(note)[*pad_param_index(name)];
}

// The three hats groups differ in case and, for note 46, in a trailing blank, so the tests can
// tell which differences count in a match.
KitManifest mixed_kit() {
  KitManifest kit;
  kit.mics = {"main", "room"};
  auto pad = [&](std::uint8_t note, const char* name, const char* group, ParamValues settings) {
    PadDef p;
    p.note = note;
    p.name = name;
    p.group = group;
    p.choke = 1;
    p.settings = std::move(settings);
    kit.pads.push_back(p);
  };
  pad(36, "Kick", "kick", {{"decay", 50000}, {"gain", -100}, {"nonsense", 3}});
  pad(38, "Snare", "Hats", {{"hit", 2.6}});
  pad(42, "Closed", "HATS", {});
  pad(46, "Open", "hats ", {});
  kit.mix = {{"main", {{"level_db", -2}, {"LEVEL_DB", 5}}}, {"room", {{"pan", -0.5}}}};
  MixDef punch{"Punch", "", {}, {}, {{"glue", 0.4}}};
  // Keys in an order that would give the wrong answer if applied as read.
  punch.pads = {{"snare", {{"room", 0.8}}}, {"group:hats", {{"room", 0.5}}}, {" ALL ", {{"room", 0}}}};
  punch.mics = {{"over", {{"level_db", 20}}}, {"room", {{"level_db", -6}}}};
  MixDef dry{"Dry Room", "", {{"group:", {{"pan", 1}}}, {"group: hats", {{"pan", -1}}}}, {}, {}};
  kit.mixes = {punch, dry};
  return kit;
}

TEST(ResolveKitSettings, KitValuesClampedToTheirRows) {
  DruvonState raw;
  raw.raw = true;
  const KitSettings s = resolve_kit_settings(raw, mixed_kit());
  EXPECT_FALSE(s.mix);
  EXPECT_TRUE(s.bus.empty());
  EXPECT_EQ(pad_value(s, 36, "decay_ms"), 10000);
  EXPECT_EQ(pad_value(s, 36, "level_db"), -48);
  EXPECT_EQ(pad_value(s, 38, "hit"), 2.6);  // rounding is the setters' work
  EXPECT_EQ(pad_value(s, 36, "choke"), -1);  // the kit's choke field is left to the kit
  // The mix would lower this to 0.5, so 1 shows that raw leaves the mix out.
  EXPECT_EQ(pad_value(s, 42, "room"), 1);
  // Raw keeps the kit's own mic balance; entry names are exact.
  EXPECT_EQ(s.mics.at("main"), (MicSettings{-2, 0, 0}));
  EXPECT_EQ(s.mics.at("room"), (MicSettings{0, -0.5, 0}));
}

TEST(ResolveKitSettings, AllThenGroupsThenPads) {
  const KitSettings s = resolve_kit_settings(DruvonState{}, mixed_kit());
  EXPECT_EQ(s.mix, "Punch");
  EXPECT_EQ(s.bus.at("glue"), 0.4);
  EXPECT_EQ(pad_value(s, 36, "room"), 0);
  EXPECT_EQ(pad_value(s, 42, "room"), 0.5);
  EXPECT_EQ(pad_value(s, 38, "room"), 0.8);  // in the group too, the pad's own entry wins
  EXPECT_EQ(pad_value(s, 46, "room"), 0);    // "hats " is another group
  // The kit does not list this mic, but the mix's entry for it still yields settings.
  EXPECT_EQ(s.mics.at("over"), (MicSettings{20, 0, 0}));
  // Merged by value: the level comes from the mix, the pan from the kit.
  EXPECT_EQ(s.mics.at("room"), (MicSettings{-6, -0.5, 0}));
}

TEST(ResolveKitSettings, MixChosenByNameElseTheFirst) {
  DruvonState s;
  s.mix = "DRY ROOM";
  const KitSettings dry = resolve_kit_settings(s, mixed_kit());
  EXPECT_EQ(dry.mix, "Dry Room");
  // The bare group key does not reach this pad, whose group is kick.
  EXPECT_EQ(pad_value(dry, 36, "pan"), 0);
  EXPECT_EQ(pad_value(dry, 42, "pan"), 0);  // "group: hats" has a blank after the colon
  s.mix = "unknown";
  EXPECT_EQ(resolve_kit_settings(s, mixed_kit()).mix, "Punch");

  KitManifest empty_group = mixed_kit();
  empty_group.pads[0].group = "";
  s.mix = "dry room";
  // With an empty group name the pad does match the bare group key and takes its pan of 1.
  EXPECT_EQ(pad_value(resolve_kit_settings(s, empty_group), 36, "pan"), 1);
}

TEST(StateAccessors, PadAndMicValuesAreStoredOnlyWhileTheyDepart) {
  DruvonState s;
  const auto row = [](const char* n) { return *pad_param_index(n); };
  s.set_pad_param(36, row("hit"), 2.6, 0);
  s.set_pad_param(36, row("choke"), -0.6, 0);
  s.set_pad_param(36, row("tune_st"), 30, 0);
  // Stepped values are rounded, 2.6 to 3 and -0.6 to -1, and 30 is clamped to the row's top of 24.
  EXPECT_EQ(s.pads.at(36), (ParamValues{{"choke", -1}, {"hit", 3}, {"tune_st", 24}}));
  // Setting the base value again removes the entry, and the pad goes with its last one.
  for (const char* n : {"hit", "choke", "tune_st"}) s.set_pad_param(36, row(n), 0, 0);
  EXPECT_TRUE(s.pads.empty());
  s.set_mic_param("room", 2, 0.7, 0);
  s.set_mic_param("room", 0, -80, 0);
  EXPECT_EQ(s.mics.at("room"), (ParamValues{{"level_db", -60}, {"mute", 1}}));

  s.pads[38] = {{"pan", 0.5}, {"old_name", 7}, {"Pan", 1}};
  PadValues base = default_pad_values();
  const PadValues laid = pad_params(s, 38, base);
  EXPECT_EQ(laid[row("pan")], 0.5);
  // Changing this one row makes the base equal to the result, so the unknown and the wrongly cased
  // key had no effect.
  base[row("pan")] = 0.5;
  EXPECT_EQ(laid, base);
  EXPECT_EQ(mic_settings(s, "room", {1, 0.25, 0}), (MicSettings{-60, 0.25, 1}));
  EXPECT_EQ(mic_settings(s, "Room", {1, 0.25, 0}), (MicSettings{1, 0.25, 0}));
}

TEST(StateAccessors, KitValuesMoveWithTheMix) {
  KitSettings mixed;
  mixed.mix = "Glued";
  mixed.bus = {{"glue", 0.4}};
  const std::size_t glue = 1, level = 0;
  // With a mix value the stored number is the distance from it: 0.5 less 0.4 is 0.1.
  EXPECT_NEAR(stored_kit_param(mixed, glue, 0.5), 0.1, 1e-12);
  EXPECT_NEAR(effective_kit_param(mixed, {{"glue", 0.1}}, glue), 0.5, 1e-12);
  EXPECT_EQ(effective_kit_param(mixed, {}, glue), 0.4);
  EXPECT_EQ(effective_kit_param(mixed, {{"level_db", 50}}, level), 50);  // no mix value: as stored
  // Storing clamps 50 to 6, although reading a stored 50 gives it back unclamped.
  EXPECT_EQ(stored_kit_param(mixed, level, 50), 6);
  mixed.raw = true;
  EXPECT_EQ(effective_kit_param(mixed, {{"glue", 0.1}}, glue), 0.1);
  EXPECT_EQ(stored_kit_param(mixed, glue, 2), 1);
}

TEST(StateAccessors, NotesInGroup) {
  KitManifest kit = mixed_kit();
  // Note 46 stays out because of the blank in its group name.
  EXPECT_EQ(notes_in_group(kit.pads, "group:HATS"), (std::vector<std::uint8_t>{38, 42}));
  EXPECT_TRUE(notes_in_group(kit.pads, "group:").empty());
}

}  // namespace
}  // namespace hm
