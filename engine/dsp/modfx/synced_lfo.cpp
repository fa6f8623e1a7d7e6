#include "engine/dsp/modfx/synced_lfo.h"

#include "engine/tempo/tempo_map.h"
#include "engine/util/numerics.h"

namespace hm {

LfoBlock SyncedLfo::block(const ProcessContext& ctx, float sample_rate, float rate_hz, float sync_beats,
                          std::size_t frames) {
  const double rate = sample_rate;
  const double n = static_cast<double>(frames);
  LfoBlock out;
  if (sync_beats > 0.0f) {
    // usable_tempo first: a NaN host tempo would pass straight through the floor.
    const double bpm = nan_max(usable_tempo(ctx.tempo), kMinTempo);
    const double beats_per_frame = bpm / 60.0 / rate;
    double at = beat;
    if (ctx.playing) {
      // position * bpm / 60 / rate rather than position * beats_per_frame: whole beats of the
      // song land on whole numbers, so a synced cycle starts exactly on its beat.
      const double pos = static_cast<double>(ctx.position);
      at = ctx.tempo_map ? ctx.tempo_map->seconds_to_beats(pos / rate) : pos * bpm / 60.0 / rate;
    }
    beat = at + beats_per_frame * n;
    last_increment = 0.0;
    const double cycle = sync_beats;
    out.start_phase = wrap_phase(at / cycle);
    out.increment = beats_per_frame / cycle;
  } else {
    const double increment = static_cast<double>(rate_hz) / rate;
    if (increment != last_increment || std::isnan(increment) || std::isnan(last_increment)) {
      anchor_phase = phase;
      last_increment = increment;
      anchor_count = 0;
    }
    // From the anchor rather than block by block: no rounding piles up while the rate holds.
    out.start_phase = wrap_phase(static_cast<double>(anchor_count) * increment + anchor_phase);
    out.increment = increment;
    anchor_count += frames;
  }
  phase = wrap_phase(out.start_phase + n * out.increment);
  out.rate_hz = static_cast<float>(rate * out.increment);
  return out;
}

}  // namespace hm
