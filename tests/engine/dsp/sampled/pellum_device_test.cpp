// The Pellum device on generated instruments: loading through its state, parameters, events,
// the output stage, swaps and rate changes; the fretted profile as the device plays it; the
// state text.
#include "engine/dsp/sampled/pellum_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/sampled/demo_library.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/rows.h"
#include "engine/dsp/sampled/sfz/sfz_import.h"
#include "engine/jobs/background_jobs.h"
#include "support/alloc_count.h"
#include "support/play_check.h"

namespace hm::sampled {
namespace {

using testing::DemoLibrary;

struct Out {
  std::vector<float> left, right;
  float peak() const {
    float p = 0;
    for (float v : left) p = std::fmax(p, std::fabs(v));
    return p;
  }
};

std::string state_of(const std::filesystem::path& folder, std::optional<std::string> articulation = std::nullopt) {
  PellumState s;
  s.instrument = folder.string();
  s.articulation = std::move(articulation);
  return *s.to_json();
}

std::unique_ptr<PellumDevice> device_for(const std::filesystem::path& folder) {
  auto d = std::make_unique<PellumDevice>();
  d->prepare(48000, 1024);
  d->load_state(state_of(folder));
  d->set_offline(true);
  return d;
}

Out run(PellumDevice& d, std::size_t frames, std::vector<NoteEvent> events = {}) {
  Out o{std::vector<float>(frames), std::vector<float>(frames)};
  ProcessContext ctx;
  ctx.events = events;
  ctx.position = 0;  // the transport stands still
  d.process(o.left, o.right, ctx);
  return o;
}

NoteEvent on(std::uint8_t note, std::uint8_t vel = 100, std::uint32_t at = 0, std::uint8_t channel = 0) {
  return {at, static_cast<std::uint8_t>(0x90 | channel), note, vel};
}
NoteEvent off(std::uint8_t note, std::uint32_t at = 0) { return {at, 0x80, note, 0}; }
NoteEvent cc(std::uint8_t controller) { return {0, 0xB0, controller, 0}; }

float readout(PellumDevice& d, std::size_t i) { return d.meters()->value(i); }

std::size_t active_voices(const PellumDevice& d) {
  std::size_t n = 0;
  for (const Voice& v : d.voices().voices) n += v.active ? 1 : 0;
  return n;
}

class Pellum : public DemoLibrary {};

TEST_F(Pellum, LoadsThroughItsStateAndPlaysNotes) {
  auto d = device_for(keys());
  EXPECT_EQ(readout(*d, kReadLoad), 0.0f);  // nothing swapped in before the first block
  const Out o = run(*d, 4800, {on(60), on(64, 120, 100)});
  ASSERT_NE(d->playing(), nullptr);
  EXPECT_EQ(d->playing()->manifest.id, "demo-keys");
  EXPECT_EQ(readout(*d, kReadLoad), 1.0f);
  EXPECT_EQ(readout(*d, kReadVoices), 2.0f);
  EXPECT_EQ(readout(*d, kReadNoteLayer), 1.0f);  // velocity 120: the hard layer
  EXPECT_EQ(readout(*d, kReadNoteCounter), 2.0f);
  EXPECT_GT(o.peak(), 0.05f);
  EXPECT_GE(readout(*d, kReadPeak), o.peak());
  EXPECT_EQ(d->clock(), 4800u);
  // Rendering allocates nothing.
  std::vector<float> l(1024), r(1024);
  const std::vector<NoteEvent> more = {on(67), off(60, 500)};
  ProcessContext ctx;
  ctx.events = more;
  // The loader's thread, its instrument handed over, may still be freeing its own state.
  ASSERT_TRUE(drain_jobs(std::chrono::seconds(5)));
  hm::test::start_counting_allocations();
  d->process(l, r, ctx);
  EXPECT_EQ(hm::test::stop_counting_allocations(), 0);
}

TEST_F(Pellum, ParametersKeepClampAndRamp) {
  PellumDevice d;
  d.apply_params({{"level_db", -6.0}, {"string_lock", 7.6}, {"legato", 0.2}, {"release_ms", 99999.0}});
  d.apply_params({});
  EXPECT_EQ(d.settings().string_lock, 8);
  EXPECT_FALSE(d.settings().legato);
  EXPECT_EQ(d.settings().release_ms, 2000.0f);
  EXPECT_NEAR(d.level(), std::pow(10.0f, -6.0f / 20.0f), 1e-6);  // before processing: at once
  EXPECT_FALSE(d.set_param(12, 1.0));
  EXPECT_TRUE(d.set_param(kHumanize, 5.0));
  EXPECT_EQ(d.settings().humanize, 1.0f);

  // After the first block a level change ramps over the next chunk; a twin keeps its level.
  auto dev = device_for(keys()), twin = device_for(keys());
  run(*dev, 4800, {on(60)});
  run(*twin, 4800, {on(60)});
  dev->set_param(kLevelDb, -36);
  const Out ramp = run(*dev, 256), same = run(*twin, 256);
  const float g1 = std::pow(10.0f, -36.0f / 20.0f);
  float worst = 0, peak = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    const float expected = same.left[i] * (1.0f + (g1 - 1.0f) * static_cast<float>(i + 1) / 256.0f);
    worst = std::fmax(worst, std::fabs(ramp.left[i] - expected));
    peak = std::fmax(peak, std::fabs(same.left[i]));
  }
  EXPECT_GT(peak, 0.01f);
  EXPECT_LT(worst, 1e-5f);
}

TEST_F(Pellum, KeyswitchesControlChangesAndOneShots) {
  auto d = device_for(keys());
  run(*d, 64);
  EXPECT_EQ(d->articulation(), 0u);
  run(*d, 64, {on(60), on(24)});  // a sustained note, then staccato chosen silently
  EXPECT_EQ(d->articulation(), 1u);
  EXPECT_EQ(active_voices(*d), 1u);
  run(*d, 64, {off(24), on(64)});  // the keyswitch's note-off goes nowhere; 64 plays staccato
  EXPECT_EQ(active_voices(*d), 2u);
  EXPECT_EQ(readout(*d, kReadNoteArticulation), 1.0f);
  EXPECT_EQ(readout(*d, kReadArticulation), 1.0f);
  run(*d, 64, {on(20)});  // outside every zone: nothing
  EXPECT_EQ(active_voices(*d), 2u);
  // All notes off releases the sustained note and leaves the one-shot playing to its end.
  run(*d, 64, {cc(123)});
  for (const Voice& v : d->voices().voices) {
    if (!v.active) continue;
    EXPECT_FALSE(v.held);
    EXPECT_EQ(v.released, v.kind == kSustain);
  }
  EXPECT_EQ(active_voices(*d), 2u);
  // All sound off fades every voice over 5 ms.
  run(*d, 64, {cc(120)});
  run(*d, 300);
  EXPECT_EQ(active_voices(*d), 0u);
}

// Driven with its events out of time order, nothing renders backwards: an event listed after a
// later one plays where the render has got to, in the block's first chunk or a later one.
TEST_F(Pellum, AnEventListedAfterALaterOnePlaysWhereTheRenderIs) {
  struct Case {
    std::size_t frames;
    std::uint32_t later, earlier;
  } cases[] = {{512, 400, 10}, {8192, 5000, 100}, {8192, 5000, 4500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.later);
    auto listed = device_for(keys()), together = device_for(keys());
    const Out got = run(*listed, c.frames, {on(60, 100, c.later), on(64, 100, c.earlier)});
    const Out want = run(*together, c.frames, {on(60, 100, c.later), on(64, 100, c.later)});
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.right, want.right);
    EXPECT_GT(got.peak(), 0.05f);
    for (std::size_t i = 0; i < c.later; ++i) ASSERT_EQ(got.left[i], 0.0f) << i;
  }
}

TEST_F(Pellum, ToneZeroIsGainOnlyAndBlendNeedsTwoOutputs) {
  auto plain = device_for(keys()), toned = device_for(keys());
  toned->apply_params({{"tone", 1.0}, {"blend", 1.0}});
  plain->apply_params({{"blend", 0.0}});
  run(*plain, 256, {on(60)});
  const Out bright = run(*toned, 256, {on(60)});
  toned->set_param(kTone, 0.0);
  run(*plain, 4096);
  run(*toned, 4096);  // the ramp back to 0
  const Out a = run(*plain, 512), b = run(*toned, 512);
  EXPECT_EQ(a.left, b.left);  // the filter's state is gone, one output ignores blend
  EXPECT_GT(bright.peak(), 0.0f);
}

TEST_F(Pellum, ASwapFadesTheOldVoicesAndARateChangeReloads) {
  auto d = device_for(keys());
  run(*d, 64, {on(60)});
  const std::uint64_t key = d->slot()->key.load();
  d->prepare(48000.3f, 1024);
  EXPECT_EQ(d->slot()->key.load(), key);
  d->load_state(state_of(guitar()));
  d->wait_for_load();
  run(*d, 1);
  const Voice& old = d->voices().voices[0];
  EXPECT_TRUE(old.old);
  EXPECT_NEAR(old.fade_rate, 1.0f / 576.0f, 1e-7);
  EXPECT_EQ(d->playing()->manifest.id, "demo-guitar");
  run(*d, 576);
  EXPECT_FALSE(old.active);
  d->prepare(44100, 1024);
  EXPECT_NE(d->slot()->key.load(), key);
  // The same text again with a request present does nothing; an unknown instrument empties.
  const std::uint64_t now = d->slot()->key.load();
  d->load_state(state_of(guitar()));
  EXPECT_EQ(d->slot()->key.load(), now);
  d->load_state(std::string(R"({"id":"nothing-like-it"})"));
  EXPECT_EQ(d->slot()->key.load(), 0u);
  run(*d, 64);
  EXPECT_EQ(d->playing(), nullptr);
  EXPECT_EQ(readout(*d, kReadLoad), 0.0f);
}

TEST_F(Pellum, StateTextAndArticulationChoice) {
  PellumState empty;
  EXPECT_EQ(empty.to_json(), std::nullopt);
  PellumState s{"/a \"b\"", "id", "Legato"};
  EXPECT_EQ(*s.to_json(), R"({"instrument":"/a \"b\"","id":"id","articulation":"Legato"})");
  EXPECT_EQ(std::get<PellumState>(PellumState::from_json(*s.to_json())), s);
  const auto only_id = std::get<PellumState>(PellumState::from_json(R"({"id": "x", "other": 1, "articulation": null})"));
  EXPECT_EQ(only_id, (PellumState{std::nullopt, "x", std::nullopt}));
  EXPECT_EQ(std::get<PellumState>(PellumState::from_json(R"(["f", null, "a"])")), (PellumState{"f", std::nullopt, "a"}));
  EXPECT_TRUE(std::holds_alternative<std::string>(PellumState::from_json(R"({"id": "x", "id": "y"})")));
  EXPECT_EQ(name_hash("Legato"), name_hash("legato"));
  EXPECT_NE(name_hash("legato"), 0u);

  // By id alone through the library; the articulation by name, any case; an unknown one: the first.
  EXPECT_EQ(resolve_instrument_dir(PellumState{std::nullopt, "demo-guitar", std::nullopt}), guitar());
  EXPECT_EQ(resolve_instrument_dir(PellumState{"/nowhere/demo-keys", std::nullopt, std::nullopt}), keys());
  EXPECT_EQ(resolve_instrument_dir(PellumState{}), std::nullopt);
  auto d = std::make_unique<PellumDevice>();
  d->prepare(48000, 1024);
  d->load_state(state_of(keys(), "STACCATO"));
  d->set_offline(true);
  run(*d, 64);
  EXPECT_EQ(d->articulation(), 1u);
  d->load_state(state_of(keys(), "release"));  // not a main articulation
  EXPECT_EQ(d->articulation(), 0u);
}

// The fretted profile, played through the device on the generated six-string guitar
// (40 45 50 55 59 64, 24 frets). Blocks of 100 ms pass between notes unless they form a chord.
class Fretted : public DemoLibrary {
 protected:
  void SetUp() override {
    DemoLibrary::SetUp();
    d_ = device_for(guitar());
    run(*d_, 64);
  }
  void play(std::vector<NoteEvent> events) { run(*d_, 4800, std::move(events)); }
  const StringState& string(std::size_t s) const { return d_->fretted().string_state(s); }
  const Voice& voice_of(std::size_t s) const { return d_->voices().voices[string(s).voice]; }
  std::unique_ptr<PellumDevice> d_;
};

TEST_F(Fretted, StringsFretsAndTheHand) {
  play({on(64)});
  EXPECT_EQ(string(5).note, 64);  // open string: cost 1.0 against 2.6 at fret 5 of index 4
  EXPECT_EQ(d_->fretted().hand(), 3.0f);
  EXPECT_EQ(readout(*d_, kReadStringFret + 5), 1.0f);
  play({cc(120)});
  play({on(67)});
  EXPECT_EQ(string(5).note, 67);
  EXPECT_EQ(d_->fretted().hand(), 3.0f);
  EXPECT_EQ(readout(*d_, kReadFret), 3.0f);
  EXPECT_EQ(readout(*d_, kReadStringFret + 5), 4.0f);
  // A 7-fret move of the hand plays the shift noise at fret_noise × 0.6.
  // Seven frets from the hand (the D string locked, fret 10) plays the shift noise at
  // fret_noise × 0.6; two frets (fret 12) none.
  const auto noises = [&] {
    std::vector<float> gains;
    for (const Voice& v : d_->voices().voices)
      if (v.active && v.kind == kNoise) gains.push_back(v.gain);
    return gains;
  };
  play({cc(120)});
  d_->apply_params({{"string_lock", 4}});
  play({on(60)});
  EXPECT_EQ(string(2).note, 60);
  EXPECT_EQ(noises(), std::vector<float>{0.4f * 0.6f});
  EXPECT_EQ(d_->fretted().hand(), 10.0f);
  play({cc(120)});
  play({});
  d_->apply_params({{"string_lock", 0}});
}

TEST_F(Fretted, HammerOnPullOffAndChords) {
  play({on(59)});
  play({on(61)});
  EXPECT_EQ(string(4).note, 61);
  EXPECT_EQ(voice_of(4).articulation, 1);  // the recorded hammer-on
  EXPECT_EQ(string(4).count, 1);
  play({off(61)});
  EXPECT_EQ(string(4).note, 59);  // pulled off back to the held 59
  EXPECT_EQ(voice_of(4).key, 59);
  EXPECT_TRUE(string(4).held);
  play({off(59)});
  EXPECT_FALSE(string(4).held);
  EXPECT_TRUE(voice_of(4).released);
  play({cc(120)});
  // Two notes within 30 ms: never one ringing string.
  play({on(59), on(61, 100, 100)});
  EXPECT_EQ(string(4).note, 59);
  std::size_t on_61 = 8;
  for (std::size_t s = 0; s < 6; ++s)
    if (string(s).note == 61 && string(s).held) on_61 = s;
  EXPECT_NE(on_61, 4u);
  EXPECT_LT(on_61, 6u);
}

TEST_F(Fretted, LockedStringsAndChannels) {
  d_->apply_params({{"string_lock", 1}});
  play({on(69)});
  EXPECT_EQ(string(5).note, 69);
  play({on(50)});  // below the highest string's open note: free choice (A string, at the hand)
  EXPECT_EQ(string(1).note, 50);
  d_->apply_params({{"string_lock", 0}, {"chan_strings", 1}});
  play({cc(120)});
  play({on(57, 100, 0, 2)});  // MIDI channel 3: string index 3
  EXPECT_EQ(string(3).note, 57);
  play({on(76, 100, 0, 8)});  // channel 9: no such string, free choice
  EXPECT_EQ(string(5).note, 76);
}

TEST_F(Fretted, LegatoWithoutATransitionRestartsOrGlides) {
  // E string, 40 then 42: no recorded transition reaches it.
  play({on(40)});
  play({on(42)});
  const Voice& restart = voice_of(0);
  EXPECT_EQ(restart.note, 42);
  EXPECT_FLOAT_EQ(restart.gain, (100.0f / 127.0f * 0.45f + 0.55f) * 0.8f);
  play({cc(120)});
  d_->apply_params({{"slide_ms", 100}});
  play({on(40)});
  const std::uint16_t first = string(0).voice;
  const double step = d_->voices().voices[first].step;
  run(*d_, 64, {on(42)});
  EXPECT_EQ(string(0).voice, first);  // the same voice glides
  EXPECT_NEAR(d_->voices().voices[first].target_step, step * std::exp2(2.0 / 12.0), 1e-9);
  play({});
  EXPECT_NEAR(d_->voices().voices[first].step, step * std::exp2(2.0 / 12.0), 1e-9);
  // A glide over a running glide lands on the new note.
  run(*d_, 1500, {on(44)});
  run(*d_, 64, {on(45)});
  play({});
  EXPECT_NEAR(d_->voices().voices[first].step, step * std::exp2(5.0 / 12.0), 1e-9);
}

TEST_F(Fretted, AFifthHeldNoteDropsTheOldestHistoryEntry) {
  for (std::uint8_t n = 40; n <= 45; ++n) play({on(n)});
  ASSERT_EQ(string(0).note, 45);
  EXPECT_EQ(string(0).count, 4);
  EXPECT_EQ(string(0).history[0].first, 41);
  EXPECT_EQ(string(0).history[3].first, 44);
  play({off(42)});  // in the history: only taken out there
  EXPECT_EQ(string(0).count, 3);
  EXPECT_EQ(string(0).note, 45);
  EXPECT_EQ(string(0).history[1].first, 43);
}

// An instrument of one sustain articulation over every key, of these layers, saved in `folder`
// under the folder's name.
void save_sustain_instrument(const std::filesystem::path& folder, float level_db, std::vector<Layer> layers) {
  Manifest m;
  m.id = folder.filename().string();
  m.level_db = level_db;
  Zone z;
  z.keys = std::pair<std::uint8_t, std::uint8_t>(0, 127);
  z.layers = std::move(layers);
  Articulation a;
  a.id = "sustain";
  a.kind = "sustain";
  a.zones = {z};
  m.articulations = {a};
  ASSERT_FALSE(save_manifest(m, folder));
}

// Whatever an instrument says (a hand-made manifest's gains, an SFZ's volume=400), it plays finite
// sound at a sane level; the manifest keeps the values as written.
TEST_F(Pellum, ExtremeInstrumentsPlayFiniteSound) {
  const std::filesystem::path hand = library() / "hand-loud";
  std::filesystem::create_directories(hand);
  std::filesystem::create_directories(folder_->root() / "sfz");
  folder_->wav("library/hand-loud/a.wav", 48000, 0.5, 1, 0.9f);
  Sample loud;
  loud.files = {{"main", "a.wav"}};
  loud.gain_db = 3e38f;
  loud.tune_cents = 1e30f;
  Sample quiet = loud;
  quiet.gain_db = -3e38f;
  save_sustain_instrument(hand, 1e30f, {Layer{{1, 63}, {quiet}}, Layer{{64, 127}, {loud}}});

  const std::filesystem::path sfz = folder_->root() / "sfz" / "loud.sfz";
  folder_->wav("sfz/c4.wav", 48000, 0.5, 1, 0.9f);
  folder_->text("sfz/loud.sfz", "<global> volume=400 amp_veltrack=1e30\n<region> sample=c4.wav lokey=0 hikey=127 "
                                "pitch_keycenter=60 tune=1e30 volume=400\n");
  auto imported = sfz::import_sfz(sfz, library(), {});
  ASSERT_TRUE(std::holds_alternative<sfz::ImportResult>(imported)) << std::get<std::string>(imported);
  const std::filesystem::path from_sfz = std::get<sfz::ImportResult>(imported).folder;

  for (const std::filesystem::path& folder : {hand, from_sfz}) {
    const hm::testing::PlayReport played = hm::testing::play_and_check("sampled", default_param_map(sampled_info.params),
                                                               state_of(folder));
    EXPECT_TRUE(played.sound()) << played.text() << " " << folder;
    EXPECT_GT(played.peak, 0.0f) << folder;
  }
  const auto read = read_manifest(hand);
  ASSERT_TRUE(std::holds_alternative<Manifest>(read));
  EXPECT_EQ(std::get<Manifest>(read).articulations[0].zones[0].layers[1].rr[0].gain_db, 3e38f);
  EXPECT_GE(std::get<sfz::ImportResult>(imported).manifest.articulations[0].zones[0].layers[0].rr[0].gain_db, 400.0f);
}

// A 32-bit float file peaking at 1e30 or at the float limit plays within the sound check's bound,
// also through the loudest gains an instrument may give.
TEST_F(Pellum, HugeFloatSamplesPlayWithinBound) {
  for (const float peak : {1e30f, 3.4e38f}) {
    const std::string id = peak < 1e31f ? "huge" : "huger";  // each its own instrument and file
    const std::filesystem::path folder = library() / id;
    std::filesystem::create_directories(folder);
    folder_->wav("library/" + id + "/a.wav", 48000, 0.5, 2, peak);
    Sample s;
    s.files = {{"main", "a.wav"}};
    s.gain_db = 3e38f;
    save_sustain_instrument(folder, 1e30f, {Layer{{1, 127}, {s}}});
    const hm::testing::PlayReport played =
        hm::testing::play_and_check("sampled", default_param_map(sampled_info.params), state_of(folder));
    EXPECT_TRUE(played.sound()) << played.text() << " " << peak;
    EXPECT_GT(played.peak, 0.0f) << peak;
  }
}

}  // namespace
}  // namespace hm::sampled
