// JSON patches: preset lookup by loose name and category, parameters, modulation rows and the
// effects-rack order.
#include <gtest/gtest.h>

#include "engine/dsp/orvo/patch/describe.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/dsp/orvo/presets/patch_json.h"

namespace hm {
namespace {

// The preset's name, "(none)" for no preset, or the error text.
std::string outcome(const PresetLookup& r) {
  // PresetLookup holds either an error text or a preset pointer, so the text is tested first:
  // std::get for the pointer throws when the variant holds the string.
  if (auto* e = std::get_if<std::string>(&r)) return *e;
  const FactoryPreset* p = std::get<const FactoryPreset*>(r);
  // A null pointer is not an error: it means that the patch asked for no preset.
  return p ? std::string(p->name) : "(none)";
}

// The map is edited in place. Patches without a preset give "(none)" on success, and errors from
// params, mods and fx_order come back through the same string as lookup errors.
std::string patch_with(ParamMap& m, std::string_view patch) { return outcome(apply_patch_json(m, Json::parse(patch))); }

TEST(OrvoPatchJson, PresetLookups) {
  // Case, spaces and hyphens don't count in names, and a category alone picks one preset. A preset
  // or category that is not a string counts as absent: category 7 still finds Warm Pad. A name
  // with no letters or digits must fail, not match everything.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"preset":"warm pad"})", "Warm Pad"},
      {R"({"preset":"WARM-PAD"})", "Warm Pad"},
      {R"({"preset":" moog BASS "})", "Ladder Bass"},
      {R"({"preset":"wurli"})", "Reed Piano"},
      {R"({"category":"BASS"})", "Sub Sine"},
      {R"({"category":"dnb"})", "Classic Reese"},
      {R"({"preset":"reese","category":"dnb"})", "Classic Reese"},
      {R"({"preset":"reese wide","category":"bass"})", "Reese Wide"},
      {R"({"preset":"hoover","category":"dnb"})", "Jungle Hoover"},
      {R"({"preset":"warm pad","category":7})", "Warm Pad"},
      {R"({"preset":"pad"})",
       "'pad' matches several presets: Supersaw Pad, Warm Pad, Evolving Pad, Choir Pad, Glass Pad, Dark Pad, PWM Pad, "
       "Sweep Pad, Airy Pad, Analog Brass Pad"},
      // No name holds "glassypluck": the words rank, and only one sound is both glassy and a pluck.
      {R"({"preset":"glassy pluck"})", "Glass Pluck"},
      {R"({"preset":"!!"})", "no preset named '!!'. synth_presets lists them by category"},
      {R"({"preset":"xy zz"})", "no preset named 'xy zz'. synth_presets lists them by category"},
      {R"({"category":"basses"})",
       "unknown category 'basses'. Categories: bass, lead, supersaw, pluck, keys, pad, strings, brass, bell, arp, fx, "
       "drums, vocal, texture, huge, funk, house, electro, dubstep, dnb, drone, edm, synthwave"},
      {R"({"preset":"zzz","category":"pad"})",
       "no 'pad' preset matches 'zzz' (synth_presets category=pad lists them)"},
      {R"({"preset":7})", "(none)"},
      {"{}", "(none)"},
      {"null", "(none)"},
  };
  // This only resolves the preset, with no map involved, so a failure here lies in the lookup and
  // not in applying the patch.
  for (const auto& [patch, expected] : cases) EXPECT_EQ(outcome(resolve_patch_preset(Json::parse(patch))), expected) << patch;
  // A name of any length comes back cut.
  const std::string cut = std::string(80, 'q') + "\xE2\x80\xA6";
  // The first 80 characters stay, followed by the three UTF-8 bytes of one ellipsis, so a huge
  // name can't make a huge error.
  EXPECT_EQ(outcome(resolve_patch_preset(Json{{"preset", std::string(120000, 'q')}})),
            "no preset named '" + cut + "'. synth_presets lists them by category");
  // With a category the message is a different one, so the cut has to hold there as well.
  EXPECT_EQ(outcome(resolve_patch_preset(Json{{"preset", std::string(120000, 'q')}, {"category", "pad"}})),
            "no 'pad' preset matches '" + cut + "' (synth_presets category=pad lists them)");
}

TEST(OrvoPatchJson, WordsRankNameThenCategoryTagAndDescription) {
  // Both words in the name beat a name hit plus a description hit.
  const auto ranked = orvo_rank_presets({"kick", "punch"});
  // Weaker matches stay in the list behind the best one. The assertion also guards the index
  // below.
  ASSERT_GT(ranked.size(), 1u);
  EXPECT_EQ(ranked[0]->name, "Kick Punch");
  // Name hits (4) first, then the category's presets (3).
  const auto pads = orvo_rank_presets({"pad"});
  // The 'pad' error above names ten presets, so more than 14 results means that presets without a
  // name hit are ranked too. Equal scores keep the order of that error's list.
  ASSERT_GT(pads.size(), 14u);
  EXPECT_EQ(pads[0]->name, "Supersaw Pad");
  EXPECT_EQ(pads[1]->name, "Warm Pad");
  // Several ranked: the error names the closest, best first.
  EXPECT_EQ(outcome(orvo_find_preset("punch kick")),
            "no preset named 'punch kick'. Closest: Kick Punch, Kick Drop Tone, Club Kick Short");
  // Only the start is compared, which leaves open which presets come closest.
  EXPECT_TRUE(outcome(orvo_find_preset("sub bass")).starts_with("no preset named 'sub bass'. Closest: "));
}

TEST(OrvoPatchJson, PresetReplacesTheMapAndInitResets) {
  // Neither entry may leak into the result: a preset replaces the whole map and doesn't merge into
  // it.
  ParamMap m{{"osc1_pos", 0.5}, {"mode", 1}};
  // With both keys present, init doesn't wipe the preset, and params go on last, so osc1_level
  // overrides the preset's own value.
  EXPECT_EQ(patch_with(m, R"({"preset":"warm pad","init":true,"params":{"osc1_level":0.5}})"), "Warm Pad");
  // This is a copy, so the override below leaves the factory preset alone.
  ParamMap warm_pad = std::get<const FactoryPreset*>(orvo_find_preset("Warm Pad"))->params;
  warm_pad["osc1_level"] = 0.5;
  EXPECT_EQ(m, warm_pad);
  m = {{"osc1_pos", 0.5}};
  // Without a preset, init empties the map before params are applied, so osc1_pos goes and
  // osc1_level stays.
  EXPECT_EQ(patch_with(m, R"({"init":true,"params":{"osc1_level":0.5}})"), "(none)");
  EXPECT_EQ(m, (ParamMap{{"osc1_level", 0.5}}));
  // Patches that are not objects are accepted as empty ones, and init counts only when true.
  for (std::string_view nothing : {"{}", "null", "3", "[1]", R"({"init":false})"}) {
    ParamMap kept{{"osc1_pos", 0.5}};
    EXPECT_EQ(patch_with(kept, nothing), "(none)");
    EXPECT_EQ(kept, (ParamMap{{"osc1_pos", 0.5}})) << nothing;
  }
  // A failed lookup comes first and changes nothing.
  EXPECT_TRUE(patch_with(m, R"({"preset":"pad","init":true})").starts_with("'pad' matches"));
  // The failed patch also asked for init, so the old entry survives only if the lookup runs before
  // the reset.
  EXPECT_EQ(m, (ParamMap{{"osc1_level", 0.5}}));
}

TEST(OrvoPatchJson, ParamsByNumberBoolAndText) {
  ParamMap m;
  EXPECT_EQ(patch_with(m, R"({"params":{"mode":"mono","osc2_on":true,"filter1_cutoff":"1200","osc1_pos":0.25}})"), "(none)");
  // The name "mono" becomes 1, true becomes 1, and the text "1200" is read as a number.
  EXPECT_EQ(m, (ParamMap{{"filter1_cutoff", 1200}, {"mode", 1}, {"osc1_pos", 0.25}, {"osc2_on", 1}}));
  const std::pair<std::string, std::string> errors[] = {
      {R"({"params":{"osc1_level":null}})", "osc1_level must be a number or a name"},
      {R"({"params":{"osc1_level":[1]}})", "osc1_level must be a number or a name"},
      {R"({"params":{"nope":"x"}})", "Orvo has no parameter 'nope'"},
      {R"({"params":{"osc1_level":"loud"}})", "osc1_level needs a number"},
      {R"({"params":{"osc2_on":"maybe"}})", "osc2_on is on/off"},
      {R"({"params":[1]})", "'params' must be an object of parameter name to number or name"},
  };
  for (const auto& [patch, error] : errors) EXPECT_EQ(patch_with(m, patch), error) << patch;
  // A near miss gets a further hint after the full stop, while 'nope' above gets none.
  EXPECT_TRUE(patch_with(m, R"({"params":{"osc1_levle":1}})").starts_with("Orvo has no parameter 'osc1_levle'. "));
  // A null params counts as absent, unlike the array above, which is an error.
  EXPECT_EQ(patch_with(m, R"({"params":null})"), "(none)");
}

TEST(OrvoPatchJson, ModsAddUpdateRemoveAndReplace) {
  ParamMap m;
  const std::string add = R"({"mods":[{"from":"lfo1","to":"pitch","amount":0.2}]})";
  EXPECT_EQ(patch_with(m, add), "(none)");
  // A row is found again by its source and destination, so the same patch twice updates one row
  // and doesn't add a second.
  EXPECT_EQ(patch_with(m, add), "(none)");
  ASSERT_EQ(orvo_mod_rows(m, 0, 32).size(), 1u);
  EXPECT_EQ(patch_with(m, R"({"mods":[{"source":"lfo1","destination":"pitch","amount":0}]})"), "(none)");
  // Amount 0 removes every key of the row, not just its amount.
  EXPECT_TRUE(m.empty());

  // The first key holding a string wins; the first amount key is taken whatever it holds.
  EXPECT_EQ(patch_with(m, R"({"mods":[{"from":3,"src":"lfo2","to":"cutoff","amt":0.5,"depth":"x","via":"modwheel"}]})"),
            "(none)");
  auto rows = orvo_mod_rows(m, 0, 32);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].src, 6u);
  EXPECT_EQ(rows[0].via, 12u);
  // Replacing drops the lfo2 row first. The new rows follow the array's order, and the amount 3 is
  // held at 1.
  EXPECT_EQ(patch_with(m, R"({"mods_replace":true,"mods":[{"from":"env2","to":"osc1_pos","amount":0.4},
                                                     {"from":"macro1","to":"pitch","amount":3}]})"),
            "(none)");
  rows = orvo_mod_rows(m, 0, 32);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].src, 2u);
  EXPECT_EQ(rows[1].amt, 1.0);

  // An entry that is not an object gets the "from" message. Numeric text is refused as an amount,
  // though params accept it.
  const std::pair<std::string, std::string> errors[] = {
      {R"({"mods":{}})", "'mods' must be an array of { from, to, amount, via? }"},
      {R"({"mods":[3]})", "each mod needs \"from\" (a source such as lfo1, env2, velocity, macro1)"},
      {R"({"mods":[{"to":"pitch","amount":1}]})", "each mod needs \"from\" (a source such as lfo1, env2, velocity, macro1)"},
      {R"({"mods":[{"from":"lfo1","amount":1}]})", "each mod needs \"to\" (a parameter name such as filter1_cutoff)"},
      {R"({"mods":[{"src":"lfo1","dst":"pitch","amt":"0.2"}]})", "each mod needs a numeric \"amount\" (-1 to 1; 0 removes it)"},
      {R"({"mods":[{"from":"none","to":"pitch","amount":1}]})", "a modulation needs a source and a destination"},
  };
  for (const auto& [patch, error] : errors) EXPECT_EQ(patch_with(m, patch), error) << patch;
  // What came before the failing step stays.
  ParamMap partial;
  // Steps write straight into the map: params, then the first mod, then the failure at the second.
  // A caller that wants all or nothing has to work on a copy.
  EXPECT_EQ(patch_with(partial, R"({"params":{"osc1_pos":0.3},"mods":[{"from":"lfo1","to":"pitch","amount":0.1},{"x":1}]})"),
            "each mod needs \"from\" (a source such as lfo1, env2, velocity, macro1)");
  EXPECT_EQ(partial.at("osc1_pos"), 0.3);
  EXPECT_EQ(orvo_mod_rows(partial, 0, 32).size(), 1u);
}

TEST(OrvoPatchJson, FxOrderPutsNamedUnitsFirst) {
  ParamMap m;
  // The fx_ prefix and the case are optional, and a unit named twice keeps its first place.
  EXPECT_EQ(patch_with(m, R"({"fx_order":["reverb","fx_delay","FX_Reverb"]})"), "(none)");
  const RackOrder order = orvo_map_rack_order(m);
  // Numbers index the unit list in the error text below: reverb is 8 and delay 7. The rest follow
  // in their earlier order.
  EXPECT_EQ(order, (RackOrder{8, 7, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(m.at("fx_reverb_pos"), 1);
  // Ordering a unit doesn't switch it on.
  EXPECT_FALSE(m.contains("fx_reverb_on"));
  EXPECT_EQ(patch_with(m, R"({"fx_order":["compressor","distortion"]})"), "(none)");
  // Unnamed units keep their current order, not the default one, so reverb and delay still come
  // before filter.
  EXPECT_EQ(orvo_map_rack_order(m), (RackOrder{6, 0, 8, 7, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16}));

  // Shared positions become distinct ones, the lower index first.
  ParamMap tied{{"fx_pump_pos", 1}, {"fx_dist_pos", 1}};
  // Even an empty list rewrites the positions. Dist (index 0) and pump (16) share 1, so dist stays
  // first, pump gets 2 and filter moves to 3.
  EXPECT_EQ(patch_with(tied, R"({"fx_order":[]})"), "(none)");
  EXPECT_EQ(tied.at("fx_pump_pos"), 2);
  // Dist is back at its default place, so its entry is erased and not stored as 1.
  EXPECT_FALSE(tied.contains("fx_dist_pos"));
  EXPECT_EQ(tied.at("fx_filter_pos"), 3);

  // Part of a name is not enough here, unlike in the preset lookup.
  EXPECT_EQ(patch_with(m, R"({"fx_order":["verb"]})"),
            "unknown effects unit 'verb'. Units: dist, filter, chorus, phaser, flanger, eq, comp, delay, reverb, "
            "shimmer, dimension, shifter, resonator, gate, tape, wah, pump");
  EXPECT_EQ(patch_with(m, R"({"fx_order":[3]})"), "fx_order takes unit names");
  EXPECT_EQ(patch_with(m, R"({"fx_order":"reverb"})"), "'fx_order' must be an array of unit names");
}

}  // namespace
}  // namespace hm
