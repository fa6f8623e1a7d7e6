// Kit documents (kit.json): what reads writes back to the same record; normalising and laying
// user samples over it keep every pad on its own note with ordered velocities, and the kit plays
// finite pad and mic values under each of its mixes; Druvon plays it (its samples a short tone or
// the input's own bytes) with finite output at a sane level.
#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  using namespace hm;
  KitManifest kit;
  kit.id = "demo";
  kit.name = "Demo";
  kit.category = "acoustic";
  kit.tags = {"dry"};
  kit.mics = {"close", "room"};
  kit.level_db = -2.5f;
  PadDef kick{36, "Kick", "kick", std::nullopt, {}, {{"tune", 1.0}}};
  LayerDef soft;
  soft.vel[0] = 1;
  soft.vel[1] = 80;
  soft.rr = {RrDef{{{"close", "kick/soft-1.wav"}, {"room", "kick/soft-1-room.wav"}}, 0.0f}};
  LayerDef hard;
  hard.vel[0] = 81;
  hard.rr = {RrDef{{{"close", "kick/hard-1.wav"}}, -1.5f}, RrDef{{{"close", "kick/hard-2.wav"}}, 0.0f}};
  kick.layers = {soft, hard};
  PadDef hat{42, "Closed Hat", "hihat", 1, {hard}, {}};
  kit.pads = {kick, hat};
  kit.mix["room"] = {{"level_db", -6.0}};
  kit.mixes = {MixDef{"Tight", "close only", {{"36", {{"level_db", 1.0}}}}, {{"room", {{"mute", 1.0}}}}, {{"comp", 0.5}}}};
  KitManifest bare;
  bare.pads = {PadDef{38, "", "", std::nullopt, {hard}, {}}};
  return {write_kit_manifest(kit), write_kit_manifest(bare)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const ManifestParse read = parse_kit_manifest(fuzz::as_text(data, size));
  if (!read.manifest) return 0;
  const ManifestParse again = parse_kit_manifest(write_kit_manifest(*read.manifest));
  fuzz::check(again.manifest.has_value(), "the written kit does not read back");
  fuzz::check(*again.manifest == *read.manifest, "the written kit reads back different");

  KitManifest kit = *read.manifest;
  kit.normalize();
  Assign a;
  a.note = kit.pads.empty() ? 40 : kit.pads.front().note;
  a.file = "/nonexistent/user.wav";
  a.mode = size % 2 ? "add_layer" : "rr";
  a.vel = std::pair<std::uint8_t, std::uint8_t>(10, 100);
  const KitManifest laid = apply_sample_assigns(kit, {a});
  // The kit as it plays under each of its mixes: every pad and mic value finite.
  DruvonState state;
  for (std::size_t m = 0; m <= kit.mixes.size(); ++m) {
    state.mix = m < kit.mixes.size() ? std::optional<std::string>(kit.mixes[m].name) : std::nullopt;
    const KitSettings settings = resolve_kit_settings(state, kit);
    for (const auto& [note, values] : settings.pads)
      for (double v : values) fuzz::check(std::isfinite(v), "a pad plays a non-finite value");
    for (const auto& [name, mic] : settings.mics)
      fuzz::check(std::isfinite(mic.level_db) && std::isfinite(mic.pan) && std::isfinite(mic.mute),
                  "a mic plays a non-finite value");
  }
  // As Druvon plays it: the kit as read, every sample it names one short tone or, for a few, the
  // input's own bytes as a sample.
  KitManifest playable = *read.manifest;
  std::size_t named = 0;
  for (PadDef& pad : playable.pads)
    for (LayerDef& layer : pad.layers)
      for (RrDef& rr : layer.rr)
        for (auto& [mic, file] : rr.files) file = std::string(fuzz::played_file(named++));
  const std::filesystem::path folder = fuzz::next_document_folder("kit");
  fuzz::write_fuzzed_sample(folder, fuzz::as_text(data, size));
  {
    std::ofstream out(folder / "kit.json", std::ios::binary | std::ios::trunc);
    out << write_kit_manifest(playable);
  }
  DruvonState played;
  played.kit = folder.string();
  played.mix = size % 3 == 0 || kit.mixes.empty() ? std::nullopt : std::optional<std::string>(kit.mixes.back().name);
  fuzz::check_plays("druvon", default_param_map(device_info("druvon")->params), *played.to_json(),
                    "the kit played a non-finite or absurd sample");

  for (const KitManifest* k : {static_cast<const KitManifest*>(&kit), &laid}) {
    int last_note = -1;
    for (const PadDef& pad : k->pads) {
      fuzz::check(static_cast<int>(pad.note) > last_note && pad.note <= 127, "pads not on their own notes in order");
      last_note = pad.note;
      for (const LayerDef& layer : pad.layers)
        fuzz::check(layer.vel[0] >= 1 && layer.vel[0] <= layer.vel[1] && layer.vel[1] <= 127 && !layer.rr.empty(),
                    "a layer's velocities out of order or a layer empty");
    }
  }
  return 0;
}
