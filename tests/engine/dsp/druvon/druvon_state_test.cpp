/*
 * Checks two things: the text form of DruvonState, and how apply_sample_assigns lays a user's
 * samples over a kit manifest. The text tests go both ways through to_json and from_json and
 * compare exact strings, so field order and number format count as part of the format. The
 * manifest tests pass a small kit and a list of assigns by value and inspect the manifest that
 * comes back, so the cases share no state.
 */
#include "engine/dsp/druvon/druvon_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hm {
namespace {

TEST(DruvonStateText, DefaultGivesNoText) {
  EXPECT_FALSE(DruvonState{}.to_json());
  auto s = DruvonState::from_json("{}");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->is_default());
}

TEST(DruvonStateText, WritesCompactInFieldOrder) {
  DruvonState raw;
  raw.raw = true;
  // A single non-default field is enough to produce text. The null and empty fields are still
  // written, but an unset mix is left out, just as the next state leaves out its false raw.
  EXPECT_EQ(raw.to_json(), R"({"kit":null,"kit_id":null,"pads":{},"mics":{},"samples":[],"raw":true})");

  DruvonState s;
  s.kit = "/k/boom";
  s.mix = "Punch";
  // Pads come out in numeric order: 9 before 36, where sorting the keys as text would put "36"
  // first. Parameters are sorted by name, so comp_ratio precedes level_db although it is given
  // second here.
  s.pads[36] = {{"level_db", -3.0}, {"comp_ratio", 4.0}};
  s.pads[9] = {{"pan", 0.5}, {"tune_st", NAN}};  // not finite: left out
  s.mics["room"] = {{"mute", 1.0}};
  s.samples.push_back(Assign{38, "/a/snare.wav", "replace", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  s.samples.push_back(Assign{40, "x.wav", "add_layer", 2, std::pair<std::uint8_t, std::uint8_t>(40, 90), "room", "Rim"});
  EXPECT_EQ(s.to_json(),
            R"({"kit":"/k/boom","kit_id":null,"pads":{"9":{"pan":0.5},"36":{"comp_ratio":4.0,"level_db":-3.0}},)"
            R"("mics":{"room":{"mute":1.0}},"samples":[)"
            R"({"note":38,"file":"/a/snare.wav","mode":"replace","layer":null,"vel":null,"mic":null,"name":null},)"
            R"({"note":40,"file":"x.wav","mode":"add_layer","layer":2,"vel":[40,90],"mic":"room","name":"Rim"}],)"
            R"("mix":"Punch"})");
  auto back = DruvonState::from_json(*s.to_json());
  ASSERT_TRUE(back);
  // The NaN was never written, so the state read back lacks tune_st. It has to go from the
  // original too before the two can compare equal.
  s.pads[9].erase("tune_st");
  EXPECT_EQ(*back, s);
}

TEST(DruvonStateText, InvalidTextsReadAsTheDefault) {
  // One bad part rejects the whole text, not just that part. A pad key must be a plain decimal
  // that fits a byte, so "036", "+36" and "256" fail. A repeated field is refused even when both
  // values agree, as with the two equal modes.
  const char* invalid[] = {
      R"({"pads":{"036":{"pan":1}}})",  R"({"pads":{"+36":{}}})", R"({"pads":{"abc":{}}})",
      R"({"pads":{"256":{}}})",         R"({"raw":null})",        R"({"kit":"a","kit":"b"})",
      R"({"pads":{"36":{"pan":null}}})", R"({"samples":[{"note":36}]})", R"({"samples":[[36]]})",
      R"({"samples":[{"note":36,"file":"f","vel":[1]}]})", R"({"kit":null} x)", "not json",
      R"(["a","b",{},{},[],null,false,1])", R"({"samples":[{"note":1,"file":"f","mode":"rr","mode":"rr"}]})",
  };
  for (const char* text : invalid) {
    EXPECT_FALSE(DruvonState::from_json(text)) << text;
    EXPECT_TRUE(DruvonState::parse_or_default(std::string(text)).is_default()) << text;
  }
  EXPECT_TRUE(DruvonState::parse_or_default(std::nullopt).is_default());
}

TEST(DruvonStateText, LenientWhereTheFormatAllows) {
  // Unknown keys are skipped. Inside a pad's parameters a repeated name is allowed and the last
  // value wins, giving -1, unlike a repeated field of the state. Pad 200 stays as an entry though
  // it has no parameters.
  auto s = DruvonState::from_json(R"({"extra":{"any":[1]},"kit":null,"pads":{"36":{"pan":1,"pan":-1},"200":{}}})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pads.at(36).at("pan"), -1.0);
  EXPECT_EQ(s->pads.count(200), 1u);

  auto a = DruvonState::from_json(R"({"samples":[{"note":38,"file":"s.wav"}]})");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->samples.size(), 1u);
  EXPECT_EQ(a->samples[0].mode, "replace");
  // These test whether the optionals hold a value, so a layer of 0 would count as present.
  EXPECT_FALSE(a->samples[0].layer || a->samples[0].vel || a->samples[0].mic || a->samples[0].name);

  // An array fills the fields by position, and those past its end keep their defaults. An assign
  // can be written the same way: note, file, mode, layer.
  auto arr = DruvonState::from_json(R"(["/kits/boom","boom-room"])");
  ASSERT_TRUE(arr);
  EXPECT_EQ(arr->kit, "/kits/boom");
  EXPECT_EQ(arr->kit_id, "boom-room");
  EXPECT_TRUE(arr->pads.empty() && !arr->raw);
  auto assign_array = DruvonState::from_json(R"({"samples":[[36,"k.wav","rr",0]]})");
  ASSERT_TRUE(assign_array);
  EXPECT_EQ(assign_array->samples[0].layer, 0u);
}

// ---- laying the user's samples over a kit ----------------------------------------------------

KitManifest two_mic_kit() {
  // One hat pad on note 42 with two touching layers, 1..63 and 64..127. Both use only "main", so a
  // file under "room" can come only from an assign.
  KitManifest m;
  m.mics = {"main", "room"};
  PadDef hat;
  hat.note = 42;
  hat.name = "Hat";
  LayerDef soft, hard;
  soft.vel[0] = 1;
  soft.vel[1] = 63;
  soft.rr.push_back(RrDef{{{"main", "soft.wav"}}, 0});
  hard.vel[0] = 64;
  hard.vel[1] = 127;
  hard.rr.push_back(RrDef{{{"main", "hard.wav"}}, 0});
  hat.layers = {soft, hard};
  m.pads.push_back(hat);
  return m;
}

Assign assign(std::uint8_t note, std::string file, std::string mode = "replace") {
  Assign a;
  a.note = note;
  a.file = std::move(file);
  a.mode = std::move(mode);
  return a;
}

TEST(SampleAssigns, NewPadFromAWindowsPath) {
  const KitManifest m = apply_sample_assigns(two_mic_kit(), {assign(36, "C:\\kits\\mine\\Kick 01.wav")});
  ASSERT_EQ(m.pads.size(), 2u);
  // The new pad sits ahead of the hat because 36 is below 42; a pad made on note 50 is found after
  // it, at index 1.
  const PadDef& kick = m.pads[0];
  EXPECT_EQ(kick.note, 36);
  EXPECT_EQ(kick.name, "Kick 01");
  EXPECT_EQ(kick.group, "perc");
  ASSERT_EQ(kick.layers.size(), 1u);
  EXPECT_EQ(kick.layers[0].vel[0], 1);
  EXPECT_EQ(kick.layers[0].vel[1], 127);
  EXPECT_EQ(kick.layers[0].rr[0].files.at("main"), "C:\\kits\\mine\\Kick 01.wav");
}

TEST(SampleAssigns, StemsAndNames) {
  // Only the last extension is dropped, a trailing slash is ignored and a leading dot belongs to
  // the name. Paths that leave no usable name give "Sample".
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"/a/b/snare.top.wav", "snare.top"}, {"/a/folder/", "folder"}, {"", "Sample"},
               {"D:", "Sample"},                     {"/x/..", "Sample"},      {"/x/.hidden", ".hidden"}};
  for (const Case& c : cases) {
    const KitManifest m = apply_sample_assigns(two_mic_kit(), {assign(50, c.file)});
    EXPECT_EQ(m.pads[1].name, c.name) << c.file;
  }
  Assign named = assign(42, "x.wav", "layer");
  named.name = "Bright Hat";
  EXPECT_EQ(apply_sample_assigns(two_mic_kit(), {named}).pads[0].name, "Bright Hat");
  // Without a name of its own, a replacing sample renames the existing pad from "Hat" to the
  // file's stem.
  EXPECT_EQ(apply_sample_assigns(two_mic_kit(), {assign(42, "/s/Open.wav")}).pads[0].name, "Open");
}

TEST(SampleAssigns, MicIsMatchedExactly) {
  // "Room" is not the kit's "room", so the file falls to "main". The same happens when the kit
  // lists no mics at all.
  Assign a = assign(42, "r.wav");
  a.mic = "Room";
  EXPECT_EQ(apply_sample_assigns(two_mic_kit(), {a}).pads[0].layers[0].rr[0].files.count("main"), 1u);
  a.mic = "room";
  EXPECT_EQ(apply_sample_assigns(two_mic_kit(), {a}).pads[0].layers[0].rr[0].files.count("room"), 1u);
  KitManifest no_mics = two_mic_kit();
  no_mics.mics.clear();
  EXPECT_EQ(apply_sample_assigns(no_mics, {a}).pads[0].layers[0].rr[0].files.count("main"), 1u);
}

TEST(SampleAssigns, RoundRobinsAndLayers) {
  const KitManifest rr = apply_sample_assigns(two_mic_kit(), {assign(42, "b.wav", "rr")});
  ASSERT_EQ(rr.pads[0].layers.size(), 2u);
  EXPECT_EQ(rr.pads[0].layers[1].rr.size(), 2u);  // the last layer, 64..127

  // The pad has only layers 0 and 1. An index past them makes the sample take over the pad as a
  // single layer over 1..127.
  Assign outside = assign(42, "b.wav", "rr");
  outside.layer = 5;
  const KitManifest one = apply_sample_assigns(two_mic_kit(), {outside});
  ASSERT_EQ(one.pads[0].layers.size(), 1u);
  EXPECT_EQ(one.pads[0].layers[0].vel[0], 1);
  EXPECT_EQ(one.pads[0].layers[0].vel[1], 127);

  // Mode "layer" swaps the round robins of one layer and keeps its velocity range, here 1..63.
  Assign layer0 = assign(42, "c.wav", "layer");
  layer0.layer = 0;
  const KitManifest replaced = apply_sample_assigns(two_mic_kit(), {layer0});
  ASSERT_EQ(replaced.pads[0].layers.size(), 2u);
  EXPECT_EQ(replaced.pads[0].layers[0].rr.size(), 1u);
  EXPECT_EQ(replaced.pads[0].layers[0].rr[0].files.at("main"), "c.wav");
  EXPECT_EQ(replaced.pads[0].layers[0].vel[1], 63);
}

std::string vel_range(const LayerDef& l) {
  return std::to_string(l.vel[0]) + ".." + std::to_string(l.vel[1]);
}

TEST(SampleAssigns, AddLayerCutsTheLayersAround) {
  KitManifest kit = two_mic_kit();
  // A single layer widened to 1..127, so that the new range falls inside it. Adding 40..90 then
  // splits it in two, and both remaining parts keep playing soft.wav.
  kit.pads[0].layers = {kit.pads[0].layers[0]};
  kit.pads[0].layers[0].vel[1] = 127;
  Assign a = assign(42, "new.wav", "add_layer");
  a.vel = std::pair<std::uint8_t, std::uint8_t>(40, 90);
  const KitManifest m = apply_sample_assigns(kit, {a});
  const auto& layers = m.pads[0].layers;
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(vel_range(layers[0]), "1..39");
  EXPECT_EQ(vel_range(layers[1]), "40..90");
  EXPECT_EQ(vel_range(layers[2]), "91..127");
  EXPECT_EQ(layers[0].rr[0].files.at("main"), "soft.wav");
  EXPECT_EQ(layers[1].rr[0].files.at("main"), "new.wav");
  EXPECT_EQ(layers[2].rr[0].files.at("main"), "soft.wav");

  // Without a velocity range the new layer takes 100..127. The hard layer is cut from 64..127 to
  // 64..99 and the soft one is untouched.
  Assign plain = assign(42, "top.wav", "add_layer");
  const auto top = apply_sample_assigns(two_mic_kit(), {plain}).pads[0].layers;
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[2].vel[0], 100);
  EXPECT_EQ(top[2].vel[1], 127);
  EXPECT_EQ(top[1].vel[1], 99);

  // The ends are put in order and held to 1..127. The new layer then covers everything, and both
  // old layers disappear because nothing is left of them.
  Assign reversed = assign(42, "r.wav", "add_layer");
  reversed.vel = std::pair<std::uint8_t, std::uint8_t>(200, 0);
  const auto all = apply_sample_assigns(two_mic_kit(), {reversed}).pads[0].layers;
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].vel[0], 1);
  EXPECT_EQ(all[0].vel[1], 127);
}

}  // namespace
}  // namespace hm
