/*
 * Runs the synthesizer in short control blocks and applies parameter changes, saved state and
 * resets to it. Parameter calls store the plain value and, for rows that glide, a normalised
 * target. control_block moves the smoothed values, steps chaos and the shared LFOs, renders the
 * voices, measures their level, resolves the device-wide modulation and sends the sound through
 * rack, mono bass, output gain and clipper. Sources gathered after the voices have rendered feed
 * the LFO rates of the next block. After a long enough silence idle_ is set, and blocks are
 * skipped until a note clears it.
 */
#pragma once
// The control-rate engine and the device operations of OrvoSynthT. Included by the translation
// units that instantiate the synthesizer.
#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/device/state_warning.h"
#include "engine/dsp/orvo/synth/orvo_synth.h"
#include "engine/dsp/orvo/synth/routing.h"
#include "engine/dsp/orvo/synth/synth_notes_impl.h"
#include "engine/util/numerics.h"

namespace hm {

namespace orvo_row {
inline constexpr std::size_t macro1 = 11, chaos_rate = 15, mono_below = 17, soft_clip = 18;
inline constexpr std::size_t fx_delay_on = 417, fx_reverb_on = 428, fx_shimmer_on = 436, fx_shimmer_freeze = 444,
                             fx_resonator_on = 460;
inline constexpr std::array<std::size_t, kOrvoOscillators> osc_table = {20, 38, 56};
}  // namespace orvo_row

namespace orvo_timing {
// The first two are time constants: after that many milliseconds about 63% of a change is done.
// kSnap is a distance in normalised units, kSilence a linear sample level.
inline constexpr float kSmoothingMs = 12.0f;
inline constexpr float kControllerMs = 8.0f;
inline constexpr float kSnap = 1e-5f;
inline constexpr float kSilence = 1e-6f;
inline constexpr float kShortSleepS = 0.25f, kLongSleepS = 6.0f;
}  // namespace orvo_timing

template <OrvoVoiceShape Voice>
OrvoSynthT<Voice>::OrvoSynthT() : taps_(TapSet::make(0, 1)) {
  for (std::size_t row : orvo_mod_destinations()) modulatable_[row] = true;
  targets_ = ctx_.positions;
  std::copy_n(ctx_.values.begin() + kOrvoRackFirstRow, kRackRows, rack_values_.begin());
  publish_tables();
}

// Entry 3 holds the fallback table, after those of the oscillators. process repeats this on each
// call, so tables loaded or linked in between reach the voices through ctx_.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::publish_tables() {
  for (std::size_t k = 0; k < kOrvoOscillators; ++k) ctx_.wavetables[k] = tables_.table(k);
  ctx_.wavetables[3] = tables_.fallback();
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::prepare(float sample_rate, std::size_t) {
  ctx_.sample_rate = sample_rate;
  // Keeps a control block near a third of a millisecond: 48 kHz gives 16 samples, 96 kHz gives 32
  // and 44.1 kHz rounds to 16 as well, all capped at kOrvoMaxControlBlock.
  const auto blocks = std::max<std::uint64_t>(round_to<std::uint64_t>(sample_rate / 48000.0f), 1);
  control_block_size_ = std::min<std::uint64_t>(blocks * 16, kOrvoMaxControlBlock);
  for (Voice& v : voices_) v.prepare(sample_rate);
  rack_.prepare(sample_rate);
  rack_.set_order(rack_order_from_values(ctx_.values), false);
  rack_.set_unit_params(std::span<const float>(ctx_.values).subspan(kOrvoRackFirstRow));
  taps_.prepare(sample_rate);
  reset();
}

template <OrvoVoiceShape Voice>
bool OrvoSynthT<Voice>::any_voice_sounding() const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [](const Voice& v) { return v.state != OrvoVoiceState::free; });
}

// Ends all glides at once, including those of the macros and the output gain. Its callers use it
// when no voice is sounding, so no note hears the jump.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::snap_to_targets() {
  for (std::size_t row : orvo_mod_destinations()) {
    ctx_.positions[row] = targets_[row];
    ctx_.smoothed[row] = ctx_.values[row];
  }
  for (std::size_t i = 0; i < ctx_.macros.size(); ++i) ctx_.macros[i] = ctx_.values[orvo_row::macro1 + i];
  prev_gain_ = db_to_gain(ctx_.values[orvo_row::level_db]);
  smoothing_ = false;
}

// Builds a complete set first: a name missing from the map falls back to its default and an
// unknown name is skipped. Non-finite values are replaced before the clamp, which would let a NaN
// through.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::apply_params(const ParamMap& params) {
  std::array<float, kOrvoParamCount> next;
  for (std::size_t row = 0; row < kOrvoParamCount; ++row)
    next[row] = static_cast<float>(OrvoParamTable[row].default_value);
  for (const auto& [name, value] : params) {
    const std::optional<std::size_t> row = orvo_param_index(name);
    if (!row) continue;
    const ParamSpec& spec = OrvoParamTable[*row];
    const double v = std::isfinite(value) ? value : spec.default_value;
    next[*row] = static_cast<float>(std::clamp(v, spec.min, spec.max));
  }
  for (std::size_t k = 0; k < kOrvoOscillators; ++k) tables_.select(k, next[orvo_row::osc_table[k]]);
  publish_tables();
  // The first call goes through even if every value is still at its default, so routing and rack
  // are set up at least once. Tables have already been selected by then, changed values or not.
  if (applied_once_ && next == ctx_.values) return;
  for (std::size_t row = 0; row < kOrvoParamCount; ++row) {
    if (next[row] == ctx_.values[row]) continue;
    ctx_.values[row] = next[row];
    // Modulatable rows only get a new target and glide there; the others take effect at once.
    if (modulatable_[row]) {
      targets_[row] = orvo_to_norm(row, next[row]);
      smoothing_ = true;
    } else {
      ctx_.smoothed[row] = next[row];
    }
  }
  if (!any_voice_sounding()) snap_to_targets();
  update_params();
  rack_.set_order(rack_order_from_values(ctx_.values), !idle_);
  rack_.set_unit_params(std::span<const float>(ctx_.values).subspan(kOrvoRackFirstRow));
  applied_once_ = true;
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::load_state(std::optional<std::string_view> state) {
  tables_.load_user(orvo_state_user_slots(state, &state_fault_));
}

template <OrvoVoiceShape Voice>
std::vector<std::string> OrvoSynthT<Voice>::load_warnings() const {
  if (!state_fault_) return {};
  return {unread_state_warning("an Orvo state", *state_fault_, "playing no user wavetables")};
}

// Changes a single row. The routing is not rebuilt here but marked dirty, so any number of changes
// costs one rebuild at the next process call.
template <OrvoVoiceShape Voice>
bool OrvoSynthT<Voice>::set_param(std::size_t row, double value) {
  if (row >= kOrvoParamCount || orvo_is_deferred_row(row)) return true;
  const ParamSpec& spec = OrvoParamTable[row];
  if (!std::isfinite(value)) value = spec.default_value;
  float v = static_cast<float>(std::clamp(value, spec.min, spec.max));
  if (orvo_param_kind(row) != ParamKind::Continuous) v = round_half_away(v);
  if (v == ctx_.values[row]) return true;
  ctx_.values[row] = v;
  if (modulatable_[row]) {
    targets_[row] = orvo_to_norm(row, v);
    smoothing_ = true;
  } else {
    ctx_.smoothed[row] = v;
  }
  params_dirty_ = true;
  // In silence there is nothing to glide from: the next note starts on the new value.
  if (!any_voice_sounding()) {
    ctx_.positions[row] = targets_[row];
    ctx_.smoothed[row] = v;
    // Macros and output gain keep smoothed copies outside ctx_.smoothed, so they have to jump
    // separately.
    if (row >= orvo_row::macro1 && row < orvo_row::macro1 + ctx_.macros.size()) ctx_.macros[row - orvo_row::macro1] = v;
    if (row == orvo_row::level_db) prev_gain_ = db_to_gain(v);
  }
  return true;
}

// Silences voices and rack and clears notes, pedal and modulation state, but keeps the parameter
// values. The generator returns to a fixed seed, so the same notes draw the same random numbers
// after each reset.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::reset() {
  for (Voice& v : voices_) v.set_free();
  rack_.reset();
  lfos_ = {};
  chaos_ = {};
  live_ = {};
  ctx_.smoothed[kOrvoSmoothedChaos] = 0.0f;
  ctx_.smoothed[kOrvoSmoothedFollower] = 0.0f;
  pedal_ = false;
  sustained_.fill(false);
  stack_count_ = 0;
  held_keys_ = 0;
  note_counter_ = 0;
  last_note_ = 60.0f;
  note_generator_ = 0x2F6E2B1Du;
  silence_counter_ = 0;
  idle_ = true;
  snap_to_targets();
}

template <OrvoVoiceShape Voice>
bool OrvoSynthT<Voice>::receive_message(DeviceMessage& message) {
  auto* link = dynamic_cast<OrvoTableReturnLink*>(&message);
  if (!link) return false;
  tables_.link(link->returns);
  return true;
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::update_params() {
  orvo_route_modulation(ctx_, global_rows_);
  params_dirty_ = false;
}

// Moves each row an exponential step in normalised units and reads the real value off the row's
// curve. A block of 1/3 ms covers about 2.7% of the remaining distance and a longer one more, so
// glide time does not depend on block length.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::smooth_parameters(float block_ms) {
  const float c = 1.0f - std::exp(-block_ms / orvo_timing::kSmoothingMs);
  bool moving = false;
  for (std::size_t row : orvo_mod_destinations()) {
    const float d = targets_[row] - ctx_.positions[row];
    if (d == 0.0f) continue;
    // The exponential approach never quite arrives, so a close row is set to its exact value and
    // stops counting as moving.
    if (std::fabs(d) < orvo_timing::kSnap) {
      ctx_.positions[row] = targets_[row];
      ctx_.smoothed[row] = ctx_.values[row];
      continue;
    }
    ctx_.positions[row] += d * c;
    ctx_.smoothed[row] = (*ctx_.curves)[row].at(std::clamp(ctx_.positions[row], 0.0f, 1.0f));
    moving = true;
  }
  smoothing_ = moving;
}

// Device-wide modulation follows the voice with the highest stamp. Without a voice the envelopes
// read zero and the controllers their smoothed values, while last_note_hz_ and the sources not
// written here keep what the last voice left.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::update_live_sources(float follower) {
  std::optional<std::size_t> newest;
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].state != OrvoVoiceState::free && (!newest || voices_[i].stamp >= voices_[*newest].stamp))
      newest = i;
  if (newest) {
    const Voice& v = voices_[*newest];
    live_ = v.sources;
    last_note_hz_ = 440.0f * std::exp2((v.pitch - 69.0f) / 12.0f);
  } else {
    namespace s = orvo_source;
    live_[s::env1] = live_[s::env2] = live_[s::env3] = live_[s::env4] = 0.0f;
    live_[s::aftertouch] = ctx_.smoothed[kOrvoSmoothedAftertouch];
    live_[s::modwheel] = ctx_.smoothed[kOrvoSmoothedWheel];
    live_[s::pitchbend] = ctx_.smoothed[kOrvoSmoothedBend];
    for (std::size_t i = 0; i < ctx_.macros.size(); ++i) live_[s::macro1 + i] = ctx_.macros[i];
    live_[s::chaos] = ctx_.smoothed[kOrvoSmoothedChaos];
    live_[s::follower] = follower;
  }
  // Offset 4 is the LFO's poly switch. A shared LFO fills its slot whether or not a voice is
  // sounding.
  for (std::size_t n = 0; n < kOrvoLfoCount; ++n)
    if (ctx_.lfo_needed[n] && ctx_.values[kOrvoLfoFirstRow + n * kOrvoLfoRows + 4] < 0.5f)
      live_[orvo_source::lfo1 + n] = lfos_[n].output;
}

// Adds up the contributions to each destination before resolving it, so several rows on one target
// act as a single offset. Every rack row is rewritten, with a sum of 0 where nothing modulates it,
// so no earlier offset lingers.
template <OrvoVoiceShape Voice>
float OrvoSynthT<Voice>::apply_global_rows() {
  std::array<float, kRackRows> sums{};
  float level = 0.0f;
  for (const VoiceModRow& row : global_rows_.view()) {
    const float y = orvo_mod_contribution(row, live_);
    if (row.dst == orvo_row::level_db)
      level += y;
    else if (row.dst >= kOrvoRackFirstRow)
      sums[row.dst - kOrvoRackFirstRow] += y;
  }
  for (std::size_t i = 0; i < kRackRows; ++i) rack_values_[i] = ctx_.resolve(kOrvoRackFirstRow + i, sums[i]);
  return db_to_gain(ctx_.resolve(orvo_row::level_db, level));
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::control_block(std::span<float> left, std::span<float> right, const ProcessContext& ctx,
                                      std::uint64_t song_position) {
  const std::size_t n = std::min(left.size(), right.size());
  const float rate = ctx_.sample_rate;
  for (std::size_t at = 0; at < n;) {
    const std::size_t k = std::min<std::size_t>(control_block_size_, n - at);
    const std::size_t from = at;
    at += k;
    // The position has already moved on, so an idle block is skipped with its samples left as they
    // were.
    if (idle_) continue;
    const std::span<float> l = left.subspan(from, k), r = right.subspan(from, k);
    const float block_ms = static_cast<float>(k) * 1000.0f / rate;

    if (smoothing_) smooth_parameters(block_ms);
    // Macros, bend, wheel and aftertouch ease toward their last received values, so stepwise
    // controller messages do not reach the voices as jumps.
    const float c = 1.0f - std::exp(-block_ms / orvo_timing::kControllerMs);
    for (std::size_t i = 0; i < ctx_.macros.size(); ++i)
      ctx_.macros[i] += c * (ctx_.values[orvo_row::macro1 + i] - ctx_.macros[i]);
    ctx_.smoothed[kOrvoSmoothedBend] += c * (bend_ - ctx_.smoothed[kOrvoSmoothedBend]);
    ctx_.smoothed[kOrvoSmoothedWheel] += c * (wheel_ - ctx_.smoothed[kOrvoSmoothedWheel]);
    ctx_.smoothed[kOrvoSmoothedAftertouch] += c * (aftertouch_ - ctx_.smoothed[kOrvoSmoothedAftertouch]);
    ctx_.smoothed[kOrvoSmoothedChaos] = step_chaos(chaos_, ctx_.values[orvo_row::chaos_rate], block_ms);

    refresh_lfo_settings(ctx_);
    step_shared_lfos(ctx_, lfos_, live_, LfoClock{block_ms, song_position + from, ctx.playing, ctx.tempo_map});

    bool rendered = false;
    // A voice type that can render all voices in one call does so and reports whether it rendered
    // any; otherwise each voice that is not free adds itself to the buffers.
    if constexpr (requires { Voice::render_voices(std::span<Voice>(voices_), ctx_, l, r); }) {
      rendered = Voice::render_voices(voices_, ctx_, l, r);
    } else {
      for (Voice& v : voices_) {
        if (v.state == OrvoVoiceState::free) continue;
        v.render(ctx_, l, r);
        rendered = true;
      }
    }

    // The peak is the larger of the highest sample and the negated lowest: samples from -0.8 to
    // 0.5 give 0.8. It is taken ahead of the rack, so the follower reacts to neither effects nor
    // output gain.
    const float peak = nan_max(nan_max_of(l.data(), k, 0.0f), -nan_min_of(l.data(), k, 0.0f));
    const float peak_all = nan_max(peak, nan_max(nan_max_of(r.data(), k, 0.0f), -nan_min_of(r.data(), k, 0.0f)));
    float& follower = ctx_.smoothed[kOrvoSmoothedFollower];
    follower = follow_level(follower, peak_all, k, rate);

    update_live_sources(follower);
    const float gain = apply_global_rows();

    // The rack sees this control block alone: its own song position and sidechain slice, no notes.
    ProcessContext sub = chunk_context(ctx, static_cast<std::size_t>(song_position - ctx.position) + from, k);
    sub.events = {};
    rack_.process(rack_values_, l, r, sub, last_note_hz_);
    mono_bass_.process(ctx_.values[orvo_row::mono_below], rate, l, r);

    const bool clip = ctx_.values[orvo_row::soft_clip] > 0.5f;
    // The gain moves in equal steps and reaches its new value on the last sample: 0.5 to 0.9 over
    // 16 samples adds 0.025 each time.
    const float step = (gain - prev_gain_) / static_cast<float>(k);
    float g = prev_gain_, loudest = 0.0f;
    for (std::size_t i = 0; i < k; ++i) {
      g += step;
      float a = l[i] * g, b = r[i] * g;
      if (clip) {
        a = orvo_soft_clip(a);
        b = orvo_soft_clip(b);
      }
      l[i] = a;
      r[i] = b;
      loudest = nan_max(loudest, nan_max(std::fabs(a), std::fabs(b)));
    }
    prev_gain_ = gain;

    // A rendered voice keeps the engine awake even while its output is silent, as in a slow
    // attack.
    if (loudest > orvo_timing::kSilence || rendered) {
      silence_counter_ = 0;
      continue;
    }
    silence_counter_ += k;
    const auto on = [&](std::size_t row) { return ctx_.values[row] > 0.5f; };
    const bool tails = on(orvo_row::fx_delay_on) || on(orvo_row::fx_reverb_on) || on(orvo_row::fx_shimmer_on) ||
                       on(orvo_row::fx_resonator_on);
    // At 48 kHz sleep needs more than 12000 silent samples, or 288000 while one of the four
    // effects above is on. A frozen shimmer prevents it altogether.
    const float limit = rate * (tails ? orvo_timing::kLongSleepS : orvo_timing::kShortSleepS);
    if (static_cast<float>(silence_counter_) > limit &&
        !(on(orvo_row::fx_shimmer_on) && on(orvo_row::fx_shimmer_freeze)))
      idle_ = true;
  }
}

}  // namespace hm
