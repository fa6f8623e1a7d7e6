/*
 * Plays a preset through a newly made synth and returns the stereo audio, or the loudness and true
 * peak measured from it. A preset's role and tags are first reduced to a Playing, which as_played
 * and played_hard turn into keys, velocity and times. render_orvo and render_calmyr then load the
 * values into their synth and let perform drive it block by block. PresetEar::hear joins these
 * steps with two renders at one level. What outlives a render is the table keeper inside an
 * OrvoEar.
 */
#include "tools/orvo-calibrate/audition.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/loudness/loudness_meter.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/synth/orvo_device.h"
#include "engine/util/denormal_guard.h"
#include "engine/dsp/orvo/synth/table_keeper.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
// Both the size given to prepare() and the longest span perform() hands over, so the two stay in
// step.
constexpr std::size_t kBlock = 512;

template <typename Tags>
bool has_tag(const Tags& tags, std::initializer_list<std::string_view> any) {
  return std::any_of(tags.begin(), tags.end(), [&](std::string_view t) {
    return std::find(any.begin(), any.end(), t) != any.end();
  });
}

// One-shot hits: drums, percussion and the impacts tagged as hits. Sounds held as chords: pads,
// keys, strings and brass sections, and the supersaws that are not leads or plucks. Everything
// else is a line of single notes.
template <typename Tags>
Playing playing_of_role(std::string_view role, const Tags& tags) {
  const bool tagged_as_line = has_tag(tags, {"lead", "pluck"});
  // The hit tag is tested before the role, so a pad tagged "hit" is played as one hit and not as a
  // triad.
  if (role == "drums" || role == "perc" || has_tag(tags, {"hit"})) return Playing::hit;
  if (role == "pad" || role == "keys" || role == "strings" || role == "brass") return Playing::triad;
  if (role == "supersaw") return tagged_as_line ? Playing::note : Playing::triad;
  return Playing::note;
}

// Both instruments in the order the shell drives them: note-ons at the start, note-offs at the
// hold's end, the transport playing at 120 bpm.
template <typename Process>
Audition perform(const Performance& play, Process&& process) {
  Audition out;
  // The last block may be short: 2.5 s is 120000 frames, which makes 234 full blocks and one of
  // 192.
  const auto frames = static_cast<std::size_t>(play.seconds * kRate);
  const auto release = static_cast<std::size_t>(play.hold_s * kRate);
  out.left.assign(frames, 0.0f);
  out.right.assign(frames, 0.0f);
  std::vector<NoteEvent> events;
  for (std::size_t at = 0; at < frames; at += kBlock) {
    const std::size_t n = std::min(kBlock, frames - at);
    events.clear();
    for (std::uint8_t key : play.keys) {
      if (at == 0) events.push_back({0, 0x90, key, play.velocity, 3});
      // The release falls into exactly one block, and its offset counts from that block's start. A
      // hold of 0.1 s ends at frame 4800, which is offset 192 in the block starting at 4608. A
      // hold as long as the render or longer sends no note-off.
      if (release >= at && release < at + n)
        events.push_back({static_cast<std::uint32_t>(release - at), 0x80, key, 0, 3});
    }
    ProcessContext ctx;
    ctx.events = events;
    ctx.position = at;
    ctx.sample_rate = kRate;
    ctx.playing = true;
    const DenormalGuard flushed;  // as the shell runs every process call
    process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n), ctx);
  }
  return out;
}

class OrvoEar final : public PresetEar {
 public:
  Audition render(const ParamMap& params, double level_db, const Performance& play) override {
    return render_orvo(params, level_db, play, keeper_);
  }
  std::uint8_t root() const override { return 60; }

 private:
  // Lives as long as the ear, so successive renders of one ear share it.
  OrvoTableKeeper keeper_;
};

class CalmyrEar final : public PresetEar {
 public:
  Audition render(const ParamMap& params, double level_db, const Performance& play) override {
    return render_calmyr(params, level_db, play);
  }
  std::uint8_t root() const override { return 48; }
};

}  // namespace

bool orvo_preset_is_drum(const FactoryPreset& preset) {
  // The empty test has to come first, since front() on an empty list is undefined.
  return preset.category == "drums" || (!preset.tags.empty() && preset.tags.front() == "drums");
}

// Relies on the order of orvo_preset_categories(): "huge" and whatever follows it count as genres.
// A category that is not in the list is found at the end and so counts as a genre too. A genre
// preset without tags falls back to its category as the role.
Playing orvo_playing(const FactoryPreset& preset) {
  // From the genre categories on, the first tag names the role.
  const bool genre = std::find(orvo_preset_categories().begin(), orvo_preset_categories().end(), "huge") <=
                     std::find(orvo_preset_categories().begin(), orvo_preset_categories().end(), preset.category);
  const std::string_view role = genre && !preset.tags.empty() ? std::string_view(preset.tags.front()) : preset.category;
  return playing_of_role(role, preset.tags);
}

Playing calmyr_playing(const CalmyrPreset& preset) { return playing_of_role(preset.category, preset.tags); }

// The triad is the root with 4 and 7 semitones added, so root 60 gives 60, 64 and 67. A hit leaves
// 1.1 s after the release for its tail, the others half a second.
Performance as_played(Playing playing, std::uint8_t root) {
  if (playing == Playing::hit) return {{root}, 100, 0.1, 1.2};
  if (playing == Playing::note) return {{root}, 100, 2.0, 2.5};
  return {{root, static_cast<std::uint8_t>(root + 4), static_cast<std::uint8_t>(root + 7)}, 100, 2.0, 2.5};
}

// Single-note sounds get the four-note chord here as well: root 48 gives 48, 52, 55 and 59. A hit
// differs from as_played only in its velocity.
Performance played_hard(Playing playing, std::uint8_t root) {
  if (playing == Playing::hit) return {{root}, 127, 0.1, 1.2};
  return {{root, static_cast<std::uint8_t>(root + 4), static_cast<std::uint8_t>(root + 7),
           static_cast<std::uint8_t>(root + 11)},
          127, 2.0, 2.5};
}

Audition render_orvo(const ParamMap& preset_params, double level_db, const Performance& play, OrvoTableKeeper& keeper) {
  ParamMap map = preset_params;
  map.insert_or_assign("level_db", level_db);
  // Fills in only the names the preset leaves out, so keep() and apply_params() both receive a
  // value for every entry of the table.
  for (const ParamSpec& spec : OrvoParamTable)
    if (map.find(spec.name) == map.end()) map.emplace(std::string(spec.name), spec.default_value);
  DeviceBox synth = make_orvo_synth();
  synth->prepare(kRate, kBlock);
  synth->load_state(std::nullopt);
  keeper.attach(*synth);
  keeper.keep(map);
  synth->apply_params(map);
  Audition out = perform(play, [&](std::span<float> l, std::span<float> r, const ProcessContext& ctx) {
    synth->process(l, r, ctx);
  });
  // The device is released before the keeper collects. The audio is already in vectors of its own
  // and no longer needs the synth.
  synth.reset();
  keeper.collect();
  return out;
}

Audition render_calmyr(const ParamMap& preset_params, double level_db, const Performance& play) {
  ParamMap map = preset_params;
  map.insert_or_assign("level_db", level_db);
  CalmyrSynth synth;
  synth.prepare(kRate, kBlock);
  synth.apply_params(map);
  return perform(play, [&](std::span<float> l, std::span<float> r, const ProcessContext& ctx) {
    synth.process(l, r, ctx);
  });
}

// Costs two full renders per call. Loudness comes from the normal playing and the peak from the
// hard one, so the two figures describe different audio at the same level.
Hearing PresetEar::hear(const ParamMap& preset_params, Playing playing, double level_db) {
  Hearing h;
  const Audition soft = render(preset_params, level_db, as_played(playing, root()));
  h.loudness_lufs = measure_loudness(soft.left, soft.right, soft.sample_rate).loudest_momentary_lufs;
  const Audition hard = render(preset_params, level_db, played_hard(playing, root()));
  h.peak_dbtp = measure_loudness(hard.left, hard.right, hard.sample_rate).true_peak_dbtp;
  return h;
}

std::unique_ptr<PresetEar> make_orvo_ear() { return std::make_unique<OrvoEar>(); }
std::unique_ptr<PresetEar> make_calmyr_ear() { return std::make_unique<CalmyrEar>(); }

}  // namespace hm
