/*
 * Checks how SFZ regions become an instrument manifest, in two layers. The SfzFamily tests build a
 * manifest and regions by hand and call decide_family directly, which rewrites the manifest's
 * family, profile, strings and range and appends to a list of notes. The SfzArticulations tests go
 * the whole way: text is written to a temporary folder, tokenized, then mapped, and the manifest
 * is compared with the report made beside it. Expected ids, notes and string lists are compared in
 * order, so a change of order or wording in the mapper fails here.
 */
#include "engine/dsp/sampled/sfz/sfz_mapping.h"

#include <gtest/gtest.h>

#include "engine/assets/audio_file.h"
#include "engine/dsp/sampled/sfz/sfz_test_folder.h"

namespace hm::sfz {
namespace {

using test::SfzFolder;
using KeyPair = std::pair<std::uint8_t, std::uint8_t>;

// One articulation with one zone is enough for decide_family: the range comes from the zone's
// keys, and kind decides whether that zone counts. The casts narrow to a byte, so lo and hi must
// stay within 0 to 255.
sampled::Manifest with_zone(int lo, int hi, const char* kind = "sustain") {
  sampled::Manifest m;
  sampled::Articulation a;
  a.kind = kind;
  sampled::Zone z;
  z.keys = KeyPair{static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi)};
  a.zones.push_back(z);
  m.articulations.push_back(a);
  return m;
}

// The sounding pitch is the keycenter less tune_cents / 100, so a positive tune means a sample
// recorded lower than its key: sounding(28, 200) stands for pitch 26.
MappedRegion sounding(double keycenter, double tune_cents = 0) {
  MappedRegion r;
  r.pitch_keycenter = keycenter;
  r.tune_cents = tune_cents;
  return r;
}

// Joins the string's name to its open note number, not to an octave: "E28" is an E string whose
// open note is 28. One comparison then covers names, tuning and order.
std::vector<std::string> names_of(const sampled::Fretted& f) {
  std::vector<std::string> out;
  for (const auto& s : f.strings) out.push_back(s.name + std::to_string(s.open));
  return out;
}

TEST(SfzFamily, BassesGuitarsAndTheRest) {
  std::vector<std::string> notes;
  // The same manifest goes through several calls on purpose: each call must replace what the
  // previous one decided, while notes keeps growing.
  sampled::Manifest m = with_zone(28, 60);
  // Only the folder mentions a bass here, so this also shows that the folder's name can decide the
  // family.
  decide_family(m, {sounding(28)}, "Fingered", "/lib/x.sfz", "/lib/Upright Bass", notes);
  EXPECT_EQ(m.family, "bass");
  EXPECT_EQ(m.profile, "fretted");
  ASSERT_TRUE(m.fretted);
  EXPECT_EQ(names_of(*m.fretted), (std::vector<std::string>{"E28", "A33", "D38", "G43"}));
  // Key 60 is 17 frets above the open G43, yet 20 are expected: a bass neck does not get shorter
  // than that.
  EXPECT_EQ(m.fretted->frets, 20);
  EXPECT_EQ(m.range, (KeyPair{28, 60}));

  // A region tuned down two semitones sounds at 26: five strings from B.
  decide_family(m, {sounding(28, 200), sounding(40)}, "Fingered", "/lib/x.sfz",
                "/lib/Upright Bass", notes);
  ASSERT_TRUE(m.fretted);
  EXPECT_EQ(names_of(*m.fretted).front(), "B23");
  EXPECT_EQ(m.fretted->strings.size(), 5u);

  // Pitch 20 lies below even the B23 of five strings. The family stays bass, but the profile falls
  // back to generic and the strings from the call before must be cleared.
  decide_family(m, {sounding(20)}, "Fingered", "/lib/x.sfz", "/lib/Upright Bass", notes);
  EXPECT_EQ(m.profile, "generic");
  EXPECT_EQ(m.family, "bass");
  EXPECT_FALSE(m.fretted);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "bass goes below a standard tuning (lowest sample G#0): plays as generic, not on strings"}));

  // The word Bass alone is not enough: this name gives no family, and the "bass" left by the
  // previous call must go too.
  decide_family(m, {sounding(28)}, "Double Bass Pizz", "/lib/x.sfz", "", notes);
  EXPECT_EQ(m.family, "");
  EXPECT_EQ(m.profile, "generic");

  m = with_zone(40, 88);
  decide_family(m, {sounding(40)}, "x", "/lib/Nylon Guitar.sfz", "", notes);
  // The top string of a standard guitar opens at 64, so key 88 needs 88 - 64 = 24 frets.
  EXPECT_EQ(m.fretted->frets, 24);
  EXPECT_EQ(m.fretted->strings.size(), 6u);
  m = with_zone(40, 70);
  decide_family(m, {sounding(36)}, "x", "/lib/guitar.sfz", "", notes);
  // Key 70 needs only 6 frets, so the guitar minimum of 21 applies. The pitch 36 is below E40,
  // which adds a low B35 string.
  EXPECT_EQ(m.fretted->frets, 21);
  EXPECT_EQ(names_of(*m.fretted).front(), "B35");
  m = with_zone(40, 127);
  decide_family(m, {sounding(40)}, "x", "/lib/guitar.sfz", "", notes);
  // Key 127 would need 63 frets; the neck stops at 24.
  EXPECT_EQ(m.fretted->frets, 24);

  decide_family(m, {}, "Electric Piano Rhodes", "/lib/x.sfz", "", notes);
  EXPECT_EQ(m.family, "piano");
  EXPECT_EQ(m.profile, "keys");
  EXPECT_FALSE(m.fretted);
  decide_family(m, {}, "Church Organ", "/lib/x.sfz", "", notes);
  EXPECT_EQ(m.family, "organ");
  EXPECT_EQ(m.profile, "organ");
  // Still the single note from the bass that went too low: no later call added one.
  EXPECT_EQ(notes.size(), 1u);
}

TEST(SfzFamily, RangeFromSustainAndOneShotZones) {
  std::vector<std::string> notes;
  sampled::Manifest m = with_zone(30, 40, "release");
  decide_family(m, {}, "x", "x.sfz", "", notes);
  // A release zone does not count towards the range, and with nothing left to count the range is
  // the full 0 to 127.
  EXPECT_EQ(m.range, (KeyPair{0, 127}));
  m = with_zone(30, 40, "oneshot");
  m.articulations[0].zones.push_back({});
  // Without keys, the zone is placed by its root alone: it counts as 45 to 45 and stretches 30 to
  // 40 into 30 to 45.
  m.articulations[0].zones[1].keys.reset();
  m.articulations[0].zones[1].root = 45;
  decide_family(m, {}, "x", "x.sfz", "", notes);
  EXPECT_EQ(m.range, (KeyPair{30, 45}));
  m.articulations[0].zones.erase(m.articulations[0].zones.begin());
  decide_family(m, {}, "x", "x.sfz", "", notes);
  EXPECT_EQ(m.range, (KeyPair{45, 45}));
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and the
// five short samples, which the SFZ texts name by relative path.
class SfzArticulations : public ::testing::Test {
 protected:
  SfzArticulations() {
    const AudioChannels mono{std::vector<float>(480, 0.1f)};
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
      // A false result means the file was written. EXPECT is used because the ASSERT macros return
      // from the function, which a constructor does not allow.
      EXPECT_FALSE(write_wav_file(dir_.root() / name, mono, 48000, 16));
    }
  }
  SfzMapping map(const std::string& sfz, std::string_view name = "Test") {
    const auto path = dir_.write("test.sfz", sfz);
    const auto doc = tokenize_sfz(path);
    // std::get throws if tokenizing gave something other than a document, so a test with
    // unreadable SFZ text stops here.
    return map_sfz_regions(path, std::get<SfzDocument>(doc), name);
  }
  std::vector<std::string> ids(const SfzMapping& m) {
    std::vector<std::string> out;
    for (const auto& a : m.manifest.articulations) out.push_back(a.id);
    return out;
  }
  SfzFolder dir_;
};

TEST_F(SfzArticulations, DefaultWithoutKeyswitches) {
  const SfzMapping m = map("<region> sample=a.wav lokey=60 hikey=72 ampeg_release=0.2\n"
                           "<region> sample=b.wav lokey=60 hikey=72 trigger=release\n"
                           "<region> sample=c.wav key=40 trigger=legato\n");
  EXPECT_EQ(ids(m), (std::vector<std::string>{"default", "default-release", "default-legato"}));
  const auto& arts = m.manifest.articulations;
  EXPECT_EQ(arts[0].name, "Default");
  EXPECT_EQ(arts[0].kind, "sustain");
  EXPECT_FALSE(arts[0].keyswitch);
  EXPECT_EQ(arts[1].name, "Default release");
  EXPECT_EQ(arts[1].kind, "release");
  EXPECT_EQ(arts[1].for_, "default");
  EXPECT_EQ(arts[2].kind, "legato");
  EXPECT_EQ(m.manifest.play, (std::map<std::string, double>{{"release_ms", 200}, {"release_noise", 1}}));
  EXPECT_EQ(m.manifest.tags, std::vector<std::string>{"sfz"});
  EXPECT_EQ(m.manifest.made.at("tool"), "sfz import");
  EXPECT_EQ(m.manifest.made.at("sfz"), m.report.sfz);
  EXPECT_EQ(m.report.files, 3u);
  EXPECT_TRUE(m.report.notes.empty());
  // The legato region on key 40 leaves the range alone; it comes from the sustain zone, 60 to 72.
  EXPECT_EQ(m.report.range, (KeyPair{60, 72}));
  ASSERT_EQ(m.report.articulations.size(), 3u);
  EXPECT_EQ(m.report.articulations[0].zones, 1u);
  EXPECT_EQ(m.report.articulations[0].layers, 1u);
  EXPECT_EQ(m.report.articulations[0].round_robins, 1u);
}

TEST_F(SfzArticulations, KeyswitchesLabelsAndPruning) {
  const SfzMapping m = map(
      "<region> sample=a.wav key=60\n"
      "<region> sample=b.wav key=61 sw_last=36 sw_label=Legato\n"
      "<region> sample=c.wav key=62 sw_last=38 sw_label=Legato sw_default=38\n"
      "<region> sample=d.wav key=63 sw_last=40 sw_label=!!!\n"
      "<region> sample=e.wav key=64 sw_last=41\n"
      "<region> sample=e.wav key=64 sw_last=43 trigger=release\n");
  // Two switches share the label Legato. The one named by sw_default, 38, comes first and takes
  // the plain id; 36 gets its number as a suffix. A label with no usable characters gives ks-40,
  // and a missing label gives the note name, 41 being F2.
  EXPECT_EQ(ids(m), (std::vector<std::string>{"legato", "legato-36", "ks-40", "keyswitch-f2",
                                              "keyswitch-g2", "keyswitch-g2-release"}));
  const auto& arts = m.manifest.articulations;
  EXPECT_EQ(arts[0].keyswitch, 38);
  EXPECT_EQ(arts[3].name, "Keyswitch F2");
  // The region without sw_last plays in every articulation; the default articulation is not made.
  EXPECT_EQ(arts[0].zones.size(), 2u);
  EXPECT_EQ(m.report.notes.front(),
            "5 keyswitches (C2, D2, E2, F2, G2); regions without sw_last play in every articulation");

  // Release regions on a keyswitch without attack regions: the articulation and its variant go.
  const SfzMapping pruned = map("<region> sample=a.wav key=60 sw_last=36\n"
                                "<region> sample=b.wav key=60 sw_last=38 trigger=release\n"
                                "<region> sample=c.wav key=60 sw_last=36 trigger=release\n");
  // Keyswitch 38 has only a release region, and no region without sw_last lends it an attack, so
  // it is dropped and b.wav is not counted. Above, keyswitch-g2 survives because a.wav plays in
  // it.
  EXPECT_EQ(ids(pruned), (std::vector<std::string>{"keyswitch-c2", "keyswitch-c2-release"}));
  EXPECT_EQ(pruned.report.files, 2u);
}

TEST_F(SfzArticulations, AnImportWithHostileNumbersSavesAManifestThatReadsBack) {
  SfzMapping m = map("<region> sample=a.wav lokey=40 hikey=50 tune=nan volume=inf amplitude=1e39 "
                     "end=1e30 loop_mode=loop_continuous loop_start=0 loop_end=1e300 ampeg_release=nan\n"
                     "<region> sample=b.wav key=c99999999999\n");
  m.manifest.id = "test";
  EXPECT_TRUE(validate_manifest(m.manifest, std::nullopt).empty());
  const auto back = sampled::Manifest::from_json(sampled::write_manifest(m.manifest));
  // The message after << is evaluated only on failure, so std::get<std::string> does not throw
  // when a manifest came back.
  ASSERT_TRUE(std::holds_alternative<sampled::Manifest>(back)) << std::get<std::string>(back);
  // Equality also catches a NaN that slipped through, as NaN differs from itself.
  EXPECT_EQ(std::get<sampled::Manifest>(back), m.manifest);
}

TEST_F(SfzArticulations, KindsNotesAndReleaseTimes) {
  SfzMapping m = map(
      "<region> sample=a.wav key=60 loop_mode=one_shot ampeg_release=0.2\n"
      "<region> sample=b.wav key=61 loop_mode=one_shot ampeg_release=3\n"
      "<region> sample=c.wav key=62 loop_mode=one_shot ampeg_release=1\n"
      "<region> sample=d.wav key=63 ampeg_release=0.5\n"
      "<region> sample=e.wav key=64\n");
  // The majority decides: three one-shots against two plain regions, and the two are reported.
  EXPECT_EQ(m.manifest.articulations.at(0).kind, "oneshot");
  // 1000 is the middle of the one-shots' 0.2, 1 and 3 seconds, not their mean of 1.4 or the
  // largest.
  EXPECT_EQ(m.manifest.play.at("release_ms"), 1000);
  EXPECT_EQ(m.report.notes, std::vector<std::string>{
                                "2 default: regions whose loop_mode differs from the articulation (oneshot)"});

  m = map("<region> sample=a.wav lokey=70 hikey=73\n<region> sample=b.wav lokey=70 hikey=73\n"
          "<region> sample=c.wav key=60 loop_mode=one_shot\n"
          "<region> sample=d.wav key=61 loop_mode=one_shot\n");
  // Keys 70 to 73 hold two regions each, hence 4 cells. Two regions of each kind make a tie, which
  // goes to sustain.
  EXPECT_EQ(m.report.notes,
            (std::vector<std::string>{
                "4 key/velocity cells had regions that sound together in the SFZ (unison or "
                "layered); they became round robins (one plays per note)",
                "2 default: regions whose loop_mode differs from the articulation (sustain)"}));

  m = map("<region> sample=a.wav key=60 loop_mode=one_shot ampeg_release=0.001\n"
          "<region> sample=b.wav key=61 loop_mode=one_shot\n<region> sample=c.wav key=62\n"
          "<region> sample=d.wav key=63\n");
  EXPECT_EQ(m.manifest.articulations.at(0).kind, "sustain");
  // The release time is kept within bounds: 0.001 s would be 1 ms but 5 is expected, and 10 s
  // below ends at 2000.
  EXPECT_EQ(m.manifest.play.at("release_ms"), 5);
  EXPECT_EQ(m.report.notes,
            std::vector<std::string>{"2 default: regions whose loop_mode differs from the articulation (sustain)"});
  m = map("<region> sample=a.wav key=60 ampeg_release=10\n");
  EXPECT_EQ(m.manifest.play.at("release_ms"), 2000);

  m = map("<region> sample=a.wav lokey=40 hikey=70\n", "Steel Guitar");
  EXPECT_EQ(m.manifest.profile, "fretted");
  EXPECT_EQ(m.manifest.play.at("legato"), 0);
  EXPECT_EQ(m.report.family, "guitar");
}

}  // namespace
}  // namespace hm::sfz
