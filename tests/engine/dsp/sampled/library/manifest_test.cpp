/*
 * Tests the life of an instrument manifest: parsing JSON text, reading it from a folder, checking
 * it, writing it and saving it. Manifest::from_json gives either a Manifest or an error text and
 * keeps odd values as they stand; read_manifest adds the folder's name, default outputs and a
 * fixed order of zones and layers; validate_manifest then lists what is wrong without changing
 * anything. The writer tests fix the exact text and check that from_json gets back an equal
 * Manifest. The tests that need files share the TempDir fixture.
 */
#include "engine/dsp/sampled/library/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace hm::sampled;

namespace {

// Gives the fault text, or "(read)" when the text parses, so that a case which wrongly succeeds
// shows up as a plain mismatch.
std::string error_of(std::string_view text) {
  auto r = Manifest::from_json(text);
  if (auto* e = std::get_if<std::string>(&r)) return *e;
  return "(read)";
}

// A fault is recorded as a test failure, and a default Manifest is returned so that the caller can
// carry on without a check of its own.
Manifest read_ok(std::string_view text) {
  auto r = Manifest::from_json(text);
  if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << text << ": " << *e;
  return std::get_if<Manifest>(&r) ? std::get<Manifest>(r) : Manifest{};
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("hm-manifest-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id and test name may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::path dir_;
};

}  // namespace

TEST(ManifestReader, EmptyObjectReadsAtDefaults) {
  const Manifest m = read_ok("{}");
  EXPECT_EQ(m.format, 1u);
  EXPECT_EQ(m.profile, "generic");
  // A manifest that leaves out outputs still has one, main, unlike one that gives an empty list,
  // which from_json keeps empty.
  EXPECT_EQ(m.outputs, std::vector<std::string>{"main"});
  EXPECT_EQ(m.range, (std::pair<std::uint8_t, std::uint8_t>{0, 127}));
  EXPECT_EQ(m.level_db, 0.0f);
  EXPECT_FALSE(m.fretted);
  EXPECT_FALSE(m.art);
  EXPECT_TRUE(m.id.empty() && m.name.empty() && m.tags.empty() && m.articulations.empty() &&
              m.play.empty() && m.made.empty());
}

TEST(ManifestReader, FaultTextsAndPositions) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Columns count from 1 and point at the last character taken in. In {"range": [40]} the bracket
  // is column 11 and the digits are 12 and 13, so the missing second value is reported at 13. With
  // [40, 50, 60] the fault is at 20, where the unwanted third value begins. Empty input gives
  // column 0. The texts are compared whole, so wording and position are both part of the contract.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"({"range": [40]})", "invalid length 1, expected an array of length 2 at line 1 column 13"},
      {R"({"range": [40, 50, 60]})", "trailing characters at line 1 column 20"},
      {"{\"name\": \"a\",\n \"name\": \"b\"}", "duplicate field `name` at line 2 column 7"},
      {R"({"format": 1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 14"},
      {R"({"name": null})", "invalid type: null, expected a string at line 1 column 13"},
      {R"({"fretted": {}})", "missing field `strings` at line 1 column 14"},
      {R"({"fretted": {"strings": [{"name": "E"}]}})", "missing field `open` at line 1 column 38"},
      {R"({"fretted": {"strings": [{"name": "E", "open": 300}]}})",
       "invalid value: integer `300`, expected u8 at line 1 column 50"},
      {R"({"fretted": {"strings": [{"name": "E", "open": -1}]}})",
       "invalid value: integer `-1`, expected u8 at line 1 column 49"},
      {R"({"fretted": {"strings": [{"name": "E", "open": "E2"}]}})",
       "invalid type: string \"E2\", expected u8 at line 1 column 51"},
      {R"({"fretted": [[["E"]]]})", "invalid length 1, expected struct StringDef with 2 elements at line 1 column 19"},
      {R"({"fretted": []})", "invalid length 0, expected struct Fretted with 2 elements at line 1 column 14"},
      {R"({"articulations": [{"id": "a", "kind": "sustain", "zones": [{"root": 60, "layers": [{"vel": [1, 127], "rr": [[]]}]}]}]})",
       "invalid length 0, expected struct Sample with 9 elements at line 1 column 111"},
      {R"({"articulations": [["x"]]})", "invalid length 2, expected struct Articulation with 9 elements at line 1 column 24"},
      {R"({"articulations": [{"id": "x"}]})", "missing field `kind` at line 1 column 30"},
      {R"({"articulations": [{"id": "x", "kind": "sustain", "mode": null}]})",
       "invalid type: null, expected a string at line 1 column 62"},
      {R"({"articulations": [{"id": "x", "kind": "sustain", "zones": [{"root": 60.0}]}]})",
       "invalid type: floating point `60.0`, expected u8 at line 1 column 73"},
      {R"({"made": {"a": 1}})", "invalid type: integer `1`, expected a string at line 1 column 16"},
      {R"("piano")", "invalid type: string \"piano\", expected struct Manifest at line 1 column 7"},
      {R"({} x)", "trailing characters at line 1 column 4"},
      {R"({"tags": ["a",]})", "trailing comma at line 1 column 15"},
      {R"({"id" "x"})", "expected `:` at line 1 column 7"},
      {R"({"id": "x")", "EOF while parsing an object at line 1 column 10"},
      {R"([1, "i", "n", "generic", "", [], "", "", "", "", [], [0, 1], 0, null, [], {}, {}, null, 5])",
       "trailing characters at line 1 column 89"},
  };
  // Two kinds of case are easy to misread. The length in an array fault is the place of the
  // required field that is missing, not the number of values given: ["x"] holds one value, the
  // articulation's name may be left out, and kind at index 2 is missing, hence length 2. The last
  // case fills all 18 manifest fields by position, so its 19th value, the 5 at column 89, is
  // trailing.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(ManifestReader, FormsThatRead) {
  // Keys match with case, so Name and Root are unknown keys and are skipped whatever they hold. A
  // repeated struct field is a fault, but in the maps play and files the last value wins. Structs
  // may also be given as arrays in field order, as fretted, position and the sample are here.
  const Manifest m = read_ok(R"({
    "Name": "skipped", "unknown": {"a": [1, null, {"b": [[]]}], "c": -2.5e3},
    "format": 2, "level_db": -6, "range": [100, 20],
    "fretted": [[["E", 40]], 19], "art": null,
    "play": {"tone": 0.3, "tone": 0.5},
    "articulations": [
      {"id": "a", "kind": "sustain", "mode": "", "keyswitch": null, "zones": [
        {"root": 60, "Root": 1, "keys": [72, 48], "position": [1, 3], "layers": [
          {"vel": [1, 127], "rr": [[{"main": "x.wav", "main": "y.wav"}]]}]}]}]})");
  EXPECT_TRUE(m.name.empty());
  EXPECT_EQ(m.format, 2u);
  // A whole number is accepted for a float field, whereas 1.0 for an integer field is a fault.
  EXPECT_EQ(m.level_db, -6.0f);
  // A reversed pair is kept as written; parsing does not swap or reject it.
  EXPECT_EQ(m.range, (std::pair<std::uint8_t, std::uint8_t>{100, 20}));
  ASSERT_TRUE(m.fretted);
  ASSERT_EQ(m.fretted->strings.size(), 1u);
  EXPECT_EQ(m.fretted->strings[0], (StringDef{"E", 40}));
  EXPECT_EQ(m.fretted->frets, 19);
  EXPECT_EQ(m.play.at("tone"), 0.5);
  const Articulation& a = m.articulations.at(0);
  // An empty mode is a value like any other and is not replaced by a default, while null for
  // keyswitch means not given.
  EXPECT_EQ(a.mode, "");
  EXPECT_FALSE(a.keyswitch);
  const Zone& z = a.zones.at(0);
  EXPECT_EQ(z.root, 60);
  EXPECT_EQ(z.keys, (std::pair<std::uint8_t, std::uint8_t>{72, 48}));
  EXPECT_EQ(z.position, (Position{1, 3}));
  const Sample& s = z.layers.at(0).rr.at(0);
  // The sample array holds files alone; the fields after it take their defaults.
  EXPECT_EQ(s.files.at("main"), "y.wav");
  EXPECT_EQ(s.gain_db, 0.0f);
  EXPECT_FALSE(s.root || s.offset || s.end || s.loop_frames);

  // An array may stop early when the fields left over have defaults.
  const Manifest arr = read_ok(R"([1, "pno", "Piano"])");
  EXPECT_EQ(arr.id, "pno");
  EXPECT_EQ(arr.name, "Piano");
  EXPECT_EQ(arr.profile, "generic");
  // The empty list stays empty here; filling in main is the work of read_manifest.
  EXPECT_TRUE(read_ok(R"({"outputs": []})").outputs.empty());
  EXPECT_EQ(read_ok(R"({"fretted": {"strings": []}})").fretted->frets, 24);
}

TEST_F(TempDir, ReadManifestFillsInAndOrders) {
  // The zones are out of order on purpose, and some layers have no samples. Both layers of the
  // third zone that do have samples are also given high before low.
  write(dir_ / "Grand" / "instrument.json", R"({"id": "", "outputs": [], "articulations": [
    {"id": "s", "kind": "sustain", "zones": [
      {"root": 62, "layers": [{"vel": [1, 127], "rr": [{"files": {}}]}]},
      {"root": 60, "position": {"string": 2, "fret": 0}, "layers": [{"vel": [1, 127], "rr": [{"files": {}}]}]},
      {"root": 60, "layers": [
        {"vel": [65, 127], "rr": [{"files": {"main": "hi.wav"}}]},
        {"vel": [1, 64], "rr": []},
        {"vel": [1, 64], "rr": [{"files": {"main": "lo.wav"}}]}]},
      {"root": 60, "position": {"string": 1, "fret": 0}, "layers": [{"vel": [1, 127], "rr": [{"files": {}}]}]},
      {"root": 61, "layers": [{"vel": [1, 127], "rr": []}]}]}]})");
  auto read = read_manifest(dir_ / "Grand");
  ASSERT_TRUE(std::holds_alternative<Manifest>(read)) << std::get<std::string>(read);
  const Manifest& m = std::get<Manifest>(read);
  // An empty id takes the folder's name, and so does the missing name.
  EXPECT_EQ(m.id, "Grand");
  EXPECT_EQ(m.name, "Grand");
  EXPECT_EQ(m.outputs, std::vector<std::string>{"main"});
  const auto& zones = m.articulations.at(0).zones;
  // Five zones go in and four come out: the only layer of zone 61 has no samples, and a zone left
  // without layers is dropped.
  ASSERT_EQ(zones.size(), 4u);
  EXPECT_EQ(zones[0].root, 60);
  // Zones go by root first, then by position: the zone without one comes first, then string 1,
  // then string 2.
  EXPECT_FALSE(zones[0].position);
  EXPECT_EQ(zones[1].position->string, 1);
  EXPECT_EQ(zones[2].position->string, 2);
  EXPECT_EQ(zones[3].root, 62);
  // The empty layer for 1..64 is gone, and the two others are ordered by velocity, so lo.wav for
  // 1..64 precedes hi.wav for 65..127.
  ASSERT_EQ(zones[0].layers.size(), 2u);
  EXPECT_EQ(zones[0].layers[0].rr[0].files.at("main"), "lo.wav");
  EXPECT_EQ(zones[0].layers[1].rr[0].files.at("main"), "hi.wav");

  const std::string file = (dir_ / "Broken" / "instrument.json").string();
  write(file, "{\n  \"format\": -1}");
  // A fault in the text is worded as not a valid instrument, with the line and column in the file.
  EXPECT_EQ(std::get<std::string>(read_manifest(dir_ / "Broken")),
            file + " is not a valid instrument: invalid value: integer `-1`, expected u32 at line 2 column 14");
  // The byte 0xff cannot occur in UTF-8. This is reported as a failure to read, before any
  // parsing, so there is no line or column.
  write(dir_ / "Bytes" / "instrument.json", "{\"id\": \"\xff\"}");
  EXPECT_EQ(std::get<std::string>(read_manifest(dir_ / "Bytes")),
            "cannot read " + (dir_ / "Bytes" / "instrument.json").string() +
                ": stream did not contain valid UTF-8");
  EXPECT_EQ(std::get<std::string>(read_manifest(dir_ / "None")),
            "cannot read " + (dir_ / "None" / "instrument.json").string() +
                ": No such file or directory (os error 2)");
}

TEST_F(TempDir, ChecksListEveryProblem) {
  // Zones are built to break one rule apiece, next to zones that keep it. Zone 61 has a gap at 65,
  // and zone 63 starts at 0 where velocities begin at 1. Zone 45 is right, since string 0 is open
  // at 40 and fret 5 gives 45, while zone 46 claims the same place. Zone 4 is the trap: 250 + 10 =
  // 260, which would wrap to 4 in eight bits and look correct, so the sum has to be made in a
  // wider type.
  const Manifest m = read_ok(R"({"profile": "fretted", "fretted": {"strings": [
      {"name": "E", "open": 40}, {"name": "A", "open": 45}, {"name": "X", "open": 250}]},
    "articulations": [
    {"id": "a", "kind": "sustain", "zones": [
      {"root": 60, "layers": [{"vel": [1, 64], "rr": []}, {"vel": [65, 127], "rr": []}]},
      {"root": 61, "layers": [{"vel": [1, 64], "rr": []}, {"vel": [66, 127], "rr": []}]},
      {"root": 62, "layers": [{"vel": [1, 100], "rr": []}]},
      {"root": 63, "layers": [{"vel": [0, 127], "rr": []}]},
      {"root": 60, "keys": [62, 64], "layers": [{"vel": [1, 100], "rr": []}]},
      {"root": 45, "position": [0, 5], "layers": []},
      {"root": 46, "position": [0, 5], "layers": []},
      {"root": 47, "position": [3, 5], "layers": []},
      {"root": 4, "position": [2, 10], "layers": []}]},
    {"id": "n", "kind": "noise", "for": "n", "zones": [{"root": 50, "layers": [{"vel": [1, 100], "rr": []}]}]},
    {"id": "w", "kind": "whistle", "for": "gone", "zones": [{"root": 70, "layers": [{"vel": [1, 100], "rr": [
      {"files": {"main": "here.wav", "room": "nowhere.wav", "dir": "sub"}}]}]}]}]})");
  write(dir_ / "here.wav", "x");
  // A folder with the sample's name is not a sample, so sub counts as missing although it exists.
  fs::create_directories(dir_ / "sub");
  // Some faults are left out by rule. The noise articulation n also stops at 100 and is not
  // reported, whereas w, whose kind is unknown, is. Zone 60 with keys 62..64 stops at 100 as well,
  // but only its keys are named. Zones with an empty layer list draw no complaint about
  // velocities.
  const std::vector<std::string> no_folder = {
      "a zone 61: velocity layers must cover 1..127 without gaps",
      "a zone 62: velocity layers stop at 100",
      "a zone 63: velocity layers must cover 1..127 without gaps",
      "a zone 60: keys 62..64 do not contain the root",
      "a zone 46: string 0 fret 5 is note 45",
      "a zone 47: string 3 does not exist",
      "a zone 4: string 2 fret 10 is note 260",
      "w: unknown kind whistle",
      "w: `for` names missing articulation gone",
      "w zone 70: velocity layers stop at 100",
  };
  // Without a folder the samples are not looked for, so the list holds faults of the manifest
  // alone.
  EXPECT_EQ(validate_manifest(m, std::nullopt), no_folder);
  auto with_folder = no_folder;
  // Missing samples come after the other problems, by output name and not as written: dir with sub
  // precedes room with nowhere.wav.
  with_folder.push_back("missing sample sub");
  with_folder.push_back("missing sample nowhere.wav");
  EXPECT_EQ(validate_manifest(m, dir_), with_folder);

  // The zone's position names string 5, which does not exist. Without strings there is nothing to
  // check it against, so neither check below mentions it.
  Manifest other = read_ok(R"({"profile": "Keys", "articulations": [{"id": "z", "kind": "sustain", "zones": [
      {"root": 60, "position": [5, 0], "layers": []}]}]})");
  EXPECT_EQ(validate_manifest(other, std::nullopt),
            (std::vector<std::string>{"unknown profile Keys (plays as generic)"}));
  other.profile = "fretted";
  EXPECT_EQ(validate_manifest(other, std::nullopt),
            (std::vector<std::string>{"fretted profile without strings"}));
}

TEST(ManifestWriter, NumbersAndOmittedKeys) {
  Manifest m;
  m.id = "p";
  m.name = "P";
  // Set but empty, to show that such an art block is left out of the text.
  m.art = Art{};
  m.articulations.push_back({.id = "s", .kind = "sustain"});
  Zone z;
  z.root = 60;
  Layer l;
  // The values lie on both sides of the points where the writer changes to an exponent. For floats
  // 1e12 is written out and 1e13 is not; for the doubles in play the change falls between 1e15 and
  // 1e16. At the small end the float 1e-6 becomes 0.000001, but the double 1e-6 stays as it is.
  for (float g : {0.1f, 120.0f, 1e-7f, 2.5e13f, -0.5f, 1e-6f, 1e12f, 1e13f}) {
    Sample s;
    s.gain_db = g;
    l.rr.push_back(s);
  }
  z.layers.push_back(l);
  m.articulations[0].zones.push_back(z);
  m.play = {{"a", 0.00001}, {"b", 1e-6}, {"c", 1e15}, {"d", 1e16}, {"e", 0.0}};
  const std::string text = write_manifest(m);
  // The line break or comma after the number is part of the search. It rules out longer digits,
  // such as the 0.10000000149 that 0.1f would become if it were widened to a double first. Whole
  // values keep their .0 so that they still look like floats.
  for (std::string_view v : {"\"gain_db\": 0.1\n", "\"gain_db\": 120.0\n", "\"gain_db\": 1e-7\n",
                             "\"gain_db\": 2.5e+13\n", "\"gain_db\": -0.5\n", "\"gain_db\": 0.000001\n",
                             "\"gain_db\": 1000000000000.0\n", "\"gain_db\": 1e+13\n",
                             "\"a\": 0.00001,", "\"b\": 1e-6,", "\"c\": 1000000000000000.0,",
                             "\"d\": 1e+16,", "\"e\": 0.0\n"})
    EXPECT_NE(text.find(v), std::string::npos) << v << "\n" << text;
  // Zero levels, zero tuning and absent options leave no key behind. art is searched with its
  // quotes because articulations begins with the same letters.
  for (std::string_view k : {"level_db", "fretted", "made", "\"art\"", "tune_cents", "keyswitch"})
    EXPECT_EQ(text.find(k), std::string::npos) << k;
  EXPECT_NE(text.find("  \"range\": [\n    0,\n    127\n  ],\n"), std::string::npos);
  // Unlike the keys above, an empty tag list is written.
  EXPECT_NE(text.find("  \"tags\": [],\n"), std::string::npos);
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');

  // One filled field brings the art block back, without its empty fields. With play cleared the
  // block ends the text, so the two closing braces can be matched as well.
  m.art->palette = {"#102030"};
  m.play.clear();
  const std::string with_art = write_manifest(m);
  EXPECT_NE(with_art.find("  \"art\": {\n    \"palette\": [\n      \"#102030\"\n    ]\n  }\n}"),
            std::string::npos)
      << with_art;
  EXPECT_EQ(with_art.find("\"play\""), std::string::npos);

  Manifest texts;
  texts.id = std::string("q\"\\\b\t\n\f\r\x01\x1f") + "é";
  EXPECT_NE(write_manifest(texts).find(R"("id": "q\"\\\b\t\n\f\r\u0001\u001fé",)"), std::string::npos);
}

TEST(ManifestWriter, ReadsBackWhatItWrites) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto text = [&]() {
    // Words that need care in JSON: letters beyond ASCII, a quote, a tab, an empty text and a
    // control character.
    static const char* kWords[] = {"a", "Ünï", "x\"y", "tab\there", "", "\x01", "long words here"};
    return std::string(kWords[pick(7)]);
  };
  auto number = [&]() {
    std::uniform_real_distribution<float> d(-1e6f, 1e6f);
    const float v = d(rng);
    // Mixes large values, exact zeros, which the writer leaves out, and values scaled by 1e-12,
    // which need an exponent.
    return pick(4) == 0 ? v * 1e-12f : pick(3) == 0 ? 0.0f : v;
  };
  for (int round = 0; round < 200; ++round) {
    Manifest m;
    m.format = static_cast<std::uint32_t>(rng());
    m.id = "id" + text();
    m.name = "n" + text();
    m.profile = text();
    m.tags = {text(), text()};
    m.source = text();
    m.outputs = {"main", text()};
    m.range = {static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256))};
    m.level_db = number();
    if (pick(2)) m.fretted = Fretted{{{text(), 40}, {text(), 45}}, static_cast<std::uint8_t>(pick(30))};
    if (pick(2)) m.art = Art{.accent = "#ffffff", .palette = {text()}};
    // A 32-bit integer divided by up to 2^59 gives doubles of widely differing size, which must
    // come back bit for bit.
    if (pick(2)) m.play = {{text(), std::ldexp(static_cast<double>(rng()), -pick(60))}};
    if (pick(2)) m.made = {{"samples", text()}};
    // The limit is drawn again before each pass, which gives at most two articulations, and by the
    // same rule at most three zones below.
    for (int a = 0; a < pick(3); ++a) {
      Articulation art{.id = text(), .name = text(), .kind = text(), .mode = text()};
      if (pick(2)) art.keyswitch = static_cast<std::uint8_t>(pick(256));
      if (pick(2)) art.for_ = text();
      if (pick(2)) art.via = text();
      for (int zi = 0; zi < pick(4); ++zi) {
        Zone z;
        z.root = static_cast<std::uint8_t>(pick(128));
        if (pick(2)) z.keys = std::pair<std::uint8_t, std::uint8_t>{10, 20};
        if (pick(2)) z.position = Position{static_cast<std::uint8_t>(pick(3)), 2};
        if (pick(2)) z.pedal = text();
        if (pick(2)) z.from = 3;
        // The low end may be 0, which validate_manifest would report, but writing and reading must
        // carry it unchanged.
        Layer l{{static_cast<std::uint8_t>(pick(128)), 127}, {}};
        Sample s;
        s.files = {{"main", text()}, {"room", text()}};
        s.gain_db = number();
        s.tune_cents = number();
        // UINT64_MAX has no exact double, so the number must be read and written as an integer all
        // the way.
        if (pick(2)) s.loop_frames = std::pair<std::uint64_t, std::uint64_t>{rng(), UINT64_MAX};
        if (pick(2)) s.peak_db = number();
        if (pick(2)) s.heard_vel = 9;
        if (pick(2)) s.root = 61;
        if (pick(2)) s.offset = rng();
        // A zero that is set must come back as set, not as an absent end.
        if (pick(2)) s.end = 0;
        l.rr.push_back(s);
        z.layers.push_back(l);
        art.zones.push_back(z);
      }
      m.articulations.push_back(art);
    }
    m.normalize_layers();
    const std::string written = write_manifest(m);
    auto back = Manifest::from_json(written);
    ASSERT_TRUE(std::holds_alternative<Manifest>(back)) << std::get<std::string>(back) << "\n" << written;
    ASSERT_EQ(std::get<Manifest>(back), m) << written;
  }
}

TEST_F(TempDir, SavesWholeManifests) {
  Manifest a, b;
  a.id = "a";
  a.name = "A";
  b.id = "b";
  // The two manifests differ in every field compared below and in size, so a mixture of both
  // cannot equal either one.
  b.name = std::string(200000, 'b');  // large enough for the two writes to overlap
  const fs::path folder = dir_ / "new" / "deeper";
  // Which thread wins is open, so the race is run 20 times, and either result is accepted as long
  // as it is whole.
  for (int round = 0; round < 20; ++round) {
    std::optional<std::string> ea, eb;
    std::thread ta([&] { ea = save_manifest(a, folder); });
    std::thread tb([&] { eb = save_manifest(b, folder); });
    // Both threads write to locals of this round, so they must be joined before the results are
    // read.
    ta.join();
    tb.join();
    EXPECT_FALSE(ea) << *ea;
    EXPECT_FALSE(eb) << *eb;
    auto read = read_manifest(folder);
    ASSERT_TRUE(std::holds_alternative<Manifest>(read)) << std::get<std::string>(read);
    const Manifest& got = std::get<Manifest>(read);
    EXPECT_TRUE(got == a || got == b);
    // Any file used on the way to the finished manifest must be gone, or it would be found here.
    for (const auto& item : fs::directory_iterator(folder))
      EXPECT_EQ(item.path().filename(), "instrument.json");
  }
  // A save that cannot write leaves the old manifest as it was.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // A user with full rights can write in spite of the permissions, and then the save would rightly
  // succeed, so the check is skipped.
  if (::access(folder.c_str(), W_OK) != 0) {
    EXPECT_TRUE(save_manifest(a, folder));
    EXPECT_TRUE(std::holds_alternative<Manifest>(read_manifest(folder)));
  }
  // TearDown needs write permission to delete what is in the folder.
  fs::permissions(folder, fs::perms::owner_all);
}
