// Instrument manifests (instrument.json of the sampled player's library): what reads writes back
// to the same record, checking it never faults, and the player plays it (its samples a short tone
// or the input's own bytes) with finite output at a sane level.
#include <variant>

#include "engine/catalog/catalog.h"
#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm::sampled;
  Manifest m;
  m.id = "upright";
  m.name = "Upright";
  m.family = "keys";
  m.tags = {"piano"};
  m.play = {{"release_ms", 250.0}};
  Sample s;
  s.files = {{"main", "c4.wav"}};
  s.loop_frames = std::pair<std::uint64_t, std::uint64_t>(100, 2000);
  s.root = 60;
  Zone z;
  z.keys = std::pair<std::uint8_t, std::uint8_t>(0, 127);
  z.layers = {Layer{{1, 90}, {s}}, Layer{{91, 127}, {s, s}}};
  Articulation a;
  a.id = "sustain";
  a.name = "Sustain";
  a.keyswitch = 24;
  a.zones = {z};
  m.articulations = {a};
  Manifest fretted = m;
  fretted.profile = "fretted";
  fretted.fretted = Fretted{{StringDef{"E", 40}, StringDef{"A", 45}}, 19};
  fretted.articulations[0].zones[0].position = Position{1, 3};
  return {write_manifest(m), write_manifest(fretted)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm::sampled;
  auto read = Manifest::from_json(hm::fuzz::as_text(data, size));
  const Manifest* manifest = std::get_if<Manifest>(&read);
  if (!manifest) return 0;
  validate_manifest(*manifest, std::nullopt);
  const std::string written = write_manifest(*manifest);
  auto again = Manifest::from_json(written);
  hm::fuzz::check(std::holds_alternative<Manifest>(again), "the written manifest does not read back");
  // Compared as text: a NaN field is never equal to itself.
  hm::fuzz::check(write_manifest(std::get<Manifest>(again)) == written, "the written manifest reads back different");

  // As the player loads it: the manifest as read, every sample it names one short tone or, for a
  // few, the input's own bytes as a sample.
  Manifest playable = *manifest;
  std::size_t named = 0;
  for (Articulation& a : playable.articulations)
    for (Zone& z : a.zones)
      for (Layer& l : z.layers)
        for (Sample& s : l.rr)
          for (auto& [output, file] : s.files) file = std::string(hm::fuzz::played_file(named++));
  const std::filesystem::path folder = hm::fuzz::next_document_folder("instrument");
  hm::fuzz::write_fuzzed_sample(folder, hm::fuzz::as_text(data, size));
  hm::fuzz::check(!save_manifest(playable, folder), "cannot write the instrument");
  PellumState state;
  state.instrument = folder.string();
  hm::fuzz::check_plays("sampled", hm::default_param_map(hm::device_info("sampled")->params), *state.to_json(),
                        "the instrument played a non-finite or absurd sample");
  return 0;
}
