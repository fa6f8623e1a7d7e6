/*
 * Synthesises short WAV files from formulas and describes them in a Manifest saved to the same
 * folder. write_demo_instrument lets keys or guitar fill the manifest; both write each sample
 * before they add the zone that names it. The first error text ends the work and is returned, so
 * the manifest is not saved, while samples written up to then stay in the folder.
 */
#include "engine/dsp/sampled/demo_instrument.h"

#include <cmath>
#include <numbers>

#include "engine/assets/audio_file.h"
#include "engine/dsp/sampled/library/manifest.h"

namespace hm::sampled {

namespace fs = std::filesystem;

namespace {

// A few harmonics of `hz` with a decay (0: none), `seconds` long.
AudioChannels tone(double hz, double rate, double seconds, double decay, int channels, float level) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  AudioChannels ch(static_cast<std::size_t>(channels), std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    // Harmonic h weighs 1 / h², so the sum stays under 1.47 and a level of 0.4 peaks below 0.59.
    for (int h = 1; h <= 5; ++h) v += std::sin(2 * std::numbers::pi * hz * h * t) / (h * h);
    // The factor t * 500 ramps up over the first 2 ms, so the sample starts at 0 instead of with a
    // click; a decay of 0 leaves exp at 1.
    v *= level * std::exp(-decay * t) * std::min(t * 500.0, 1.0);
    for (int c = 0; c < channels; ++c) ch[static_cast<std::size_t>(c)][i] = static_cast<float>(v * (c ? 0.9 : 1.0));
  }
  return ch;
}

// A short burst of noise, for release and fret sounds.
AudioChannels burst(double rate, double seconds) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  AudioChannels ch(1, std::vector<float>(frames));
  // The seed is fixed, so each run yields the same noise, and it is not 0, a state xorshift cannot
  // leave.
  std::uint32_t x = 2463534242u;
  for (std::size_t i = 0; i < frames; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const double t = static_cast<double>(i) / rate;
    // The top 24 bits of x become a value from -1 to just under 1; the envelope is down to about
    // 0.37 after 25 ms.
    ch[0][i] = static_cast<float>((static_cast<double>(x >> 8) * 0x1p-24 * 2 - 1) * 0.2 * std::exp(-40 * t));
  }
  return ch;
}

// Equal temperament from MIDI note numbers: 69 gives 440 Hz, 60 about 261.6 Hz.
double hz_of(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

Zone zone_of(std::uint8_t root, std::uint8_t low, std::uint8_t high, std::vector<Layer> layers) {
  Zone z;
  z.root = root;
  z.keys = std::pair{low, high};
  z.layers = std::move(layers);
  return z;
}

Layer layer_of(std::uint8_t lo, std::uint8_t hi, Sample s) {
  Layer l;
  l.vel = {lo, hi};
  l.rr.push_back(std::move(s));
  return l;
}

Sample sample_of(const std::string& file) {
  Sample s;
  s.files["main"] = file;
  return s;
}

Articulation articulation_of(std::string id, std::string kind) {
  Articulation a;
  a.id = std::move(id);
  a.name = a.id;
  a.kind = std::move(kind);
  return a;
}

std::optional<std::string> keys(const fs::path& folder, Manifest& m) {
  constexpr double kRate = 44100;
  m.id = "demo-keys";
  m.name = "Demo Keys";
  m.profile = "keys";
  m.family = "keys";
  m.range = {36, 84};
  Articulation sustain = articulation_of("sustain", "sustain");
  sustain.keyswitch = 25;
  // The ranges adjoin without gap or overlap and together fill m.range; each holds its root at the
  // same index, and no key lies more than 12 semitones from its root.
  const std::pair<std::uint8_t, std::uint8_t> ranges[] = {{36, 53}, {54, 65}, {66, 84}};
  const std::uint8_t roots[] = {48, 60, 72};
  for (std::size_t z = 0; z < 3; ++z) {
    std::vector<Layer> layers;
    for (int soft = 0; soft < 2; ++soft) {
      const std::string file = "samples/keys-" + std::to_string(roots[z]) + (soft ? "-soft" : "-hard") + ".wav";
      if (auto e = write_wav_file(folder / file, tone(hz_of(roots[z]), kRate, 1.0, 0.5, 2, soft ? 0.2f : 0.4f), kRate, 16))
        return e;
      Sample s = sample_of(file);
      // The tone has 44100 frames, so the loop runs from its middle to 100 frames before its end.
      // A shorter tone would need other loop points.
      s.loop_frames = std::pair<std::uint64_t, std::uint64_t>{22050, 44000};
      layers.push_back(soft ? layer_of(1, 80, s) : layer_of(81, 127, s));
    }
    sustain.zones.push_back(zone_of(roots[z], ranges[z].first, ranges[z].second, std::move(layers)));
  }
  m.articulations.push_back(std::move(sustain));
  Articulation staccato = articulation_of("staccato", "oneshot");
  staccato.keyswitch = 24;
  if (auto e = write_wav_file(folder / "samples/staccato.wav", tone(hz_of(60), kRate, 0.3, 8, 1, 0.4f), kRate, 16)) return e;
  // One zone stretches the recording of note 60 over the whole range, 36 to 84.
  staccato.zones.push_back(zone_of(60, 36, 84, {layer_of(1, 127, sample_of("samples/staccato.wav"))}));
  m.articulations.push_back(std::move(staccato));
  Articulation release = articulation_of("release", "release");
  if (auto e = write_wav_file(folder / "samples/release.wav", burst(kRate, 0.2), kRate, 16)) return e;
  release.zones.push_back(zone_of(60, 60, 60, {layer_of(1, 127, sample_of("samples/release.wav"))}));
  m.articulations.push_back(std::move(release));
  return std::nullopt;
}

std::optional<std::string> guitar(const fs::path& folder, Manifest& m) {
  constexpr double kRate = 48000;
  // Lowest string first: the index here is the string number in zone positions, so 4 is the B
  // string.
  constexpr std::uint8_t kOpen[] = {40, 45, 50, 55, 59, 64};
  constexpr const char* kNames[] = {"E2", "A2", "D3", "G3", "B3", "E4"};
  m.id = "demo-guitar";
  m.name = "Demo Guitar";
  m.profile = "fretted";
  m.family = "guitar";
  m.range = {40, 88};
  Fretted fretted;
  for (std::size_t s = 0; s < 6; ++s) fretted.strings.push_back({kNames[s], kOpen[s]});
  fretted.frets = 24;
  m.fretted = std::move(fretted);
  Articulation sustain = articulation_of("sustain", "sustain");
  for (std::uint8_t s = 0; s < 6; ++s)
    for (std::uint8_t fret : {0, 7}) {
      const auto root = static_cast<std::uint8_t>(kOpen[s] + fret);
      const std::string file = "samples/string" + std::to_string(s) + "-fret" + std::to_string(fret) + ".wav";
      if (auto e = write_wav_file(folder / file, tone(hz_of(root), kRate, 1.2, 2.0, 1, 0.4f), kRate, 16)) return e;
      // The two zones of a string share out frets 0 to 24: string 0 gets keys 40 to 45 from root
      // 40 and keys 46 to 64 from root 47.
      Zone z = zone_of(root, static_cast<std::uint8_t>(kOpen[s] + (fret ? 6 : 0)),
                       static_cast<std::uint8_t>(kOpen[s] + (fret ? 24 : 5)), {layer_of(1, 127, sample_of(file))});
      // Keys alone do not tell the zones apart, since strings overlap: note 45 is fret 5 on string
      // 0 and also open string 1.
      z.position = Position{s, fret};
      sustain.zones.push_back(std::move(z));
    }
  m.articulations.push_back(std::move(sustain));
  // One recorded hammer-on: B string, fret 0 to fret 2.
  Articulation hammer = articulation_of("hammer", "legato");
  hammer.via = "hammer";
  hammer.for_ = "sustain";
  if (auto e = write_wav_file(folder / "samples/hammer-61.wav", tone(hz_of(61), kRate, 1.0, 2.0, 1, 0.3f), kRate, 16))
    return e;
  Zone hz = zone_of(61, 60, 62, {layer_of(1, 127, sample_of("samples/hammer-61.wav"))});
  hz.position = Position{4, 2};
  // 59 is the open B string, where the transition begins; the zone's keys 60 to 62 are frets 1 to
  // 3 of that string.
  hz.from = 59;
  hammer.zones.push_back(std::move(hz));
  m.articulations.push_back(std::move(hammer));
  for (const char* kind : {"noise", "release"}) {
    // Wrapping the literal in std::string compares the text, not the pointers.
    Articulation a = articulation_of(kind == std::string("noise") ? "fret-noise" : "release", kind);
    if (a.kind == "noise") a.on = "shift";
    const std::string file = "samples/" + a.id + ".wav";
    if (auto e = write_wav_file(folder / file, burst(kRate, 0.15), kRate, 16)) return e;
    a.zones.push_back(zone_of(52, 52, 52, {layer_of(1, 127, sample_of(file))}));
    m.articulations.push_back(std::move(a));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_demo_instrument(const fs::path& folder, DemoInstrument which) {
  Manifest m;
  m.about = "generated";
  if (auto e = which == DemoInstrument::keys ? keys(folder, m) : guitar(folder, m)) return e;
  // Runs once the articulations are complete and before saving, so the stored manifest holds the
  // normalized layers.
  m.normalize_layers();
  return save_manifest(m, folder);
}

}  // namespace hm::sampled
