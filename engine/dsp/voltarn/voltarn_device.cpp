/*
 * Plays a rig as a stereo amp and changes rigs behind a short fade. load_state parses the state
 * text and then alters the playing rig in place, installs a newly built one, or parks it in
 * pending_, in which case process fades out, exchanges the parts and fades in again. Parameter
 * changes move goal_, and process draws acting_ after it block by block. prepare comes before
 * audio, since it fits the chains to the host rate and installs the first cabinet and model.
 * Behind the chains process can blend in the recording the rig was matched against, and it ends by
 * publishing meter values.
 */
#include "engine/dsp/voltarn/voltarn_device.h"
#include "engine/device/state_warning.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/voltarn/cab/cab.h"
#include "engine/dsp/voltarn/rows.h"
#include "engine/util/numerics.h"

namespace hm::voltarn {
namespace {

// Row of the A/B switch; the nine rows before it are the live controls, in the order controls_of
// passes them on.
constexpr std::size_t kAb = 9;
constexpr std::size_t kChunk = 256;

LiveControls controls_of(const std::array<float, kVoltarnParams>& v) {
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
}

bool same_curve(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// Reading a rig accepts a cabinet curve of any length, so the grid size is enforced here, and a
// mismatch is returned as a message just like a parse error.
std::variant<Rig, std::string> read_rig_state(std::string_view text) {
  auto r = Rig::from_json(text);
  if (auto* rig = std::get_if<Rig>(&r); rig && rig->cab_db.size() != kCabPoints)
    return "its cabinet has " + std::to_string(rig->cab_db.size()) + " points, not " + std::to_string(kCabPoints);
  return r;
}

}  // namespace

// Falls back to the crunch guitar rig instead of failing. Without a text that is no fault; with an
// unreadable one the reason goes to fault, which is cleared first so that an earlier reason does
// not linger.
Rig rig_of_state(std::optional<std::string_view> text, std::optional<std::string>* fault) {
  if (fault) fault->reset();
  if (text) {
    auto r = read_rig_state(*text);
    if (auto* rig = std::get_if<Rig>(&r)) return std::move(*rig);
    if (fault) *fault = std::move(std::get<std::string>(r));
  }
  return Rig::from_voicing(RigInstrument::guitar, "crunch");
}

std::vector<std::string> VoltarnDevice::load_warnings() const {
  std::vector<std::string> out;
  if (state_fault_) out.push_back(unread_state_warning("a Voltarn rig", *state_fault_, "playing the crunch guitar rig"));
  // A rig not yet handed over counts as the one playing.
  const Rig& rig = pending_ ? pending_->rig : rig_;
  // A rig that carries a capture or a network but has no model runtime is one whose model could
  // not be built.
  const bool modelled = pending_ ? pending_->model != nullptr : model_ != nullptr;
  if (!modelled && (rig.nam || rig.learned))
    out.push_back(std::string(rig.nam ? "the rig's capture" : "the rig's learned network") +
                  " did not load; playing the rig without it");
  return out;
}

std::unique_ptr<PreparedRig> prepare_rig(Rig rig, float rate) {
  auto p = std::make_unique<PreparedRig>();
  p->cabinet = build_cab_ir(rig.cab_db, rate, cab_ir_len(rig.instrument, rate));
  if (rig.target) p->target = lookup_shared_capture(*rig.target);
  p->model = build_model_runtime(rig, rate);
  // Moved last, because the cabinet, the target lookup and the model above all read the rig.
  p->rig = std::move(rig);
  return p;
}

VoltarnDevice::VoltarnDevice()
    : rig_(Rig::from_voicing(RigInstrument::guitar, "crunch")),
      taps_(TapSet::make(0, 1)),
      voicing_(&find_voicing(rig_.instrument, rig_.voicing)) {
  for (auto& c : own_) c = std::make_unique<RigChain>(sample_rate_);
  for (std::size_t i = 0; i < kVoltarnParams; ++i) live_[i] = static_cast<float>(voltarn_info.params[i].default_value);
  retarget_chain_params();
  acting_ = goal_;
}

// Sets goals only; process moves acting_ and ab_mix_ toward them. It has to follow every change to
// rig_ or live_. The A/B goal is exactly 0 or 1, which the clamp on ab_mix_ relies on to stop at
// the goal.
void VoltarnDevice::retarget_chain_params() {
  goal_ = chain_params_of(rig_, controls_of(live_));
  ab_goal_ = live_[kAb] > 0.5f ? 1.0f : 0.0f;
}

void VoltarnDevice::apply_params(const ParamMap& params) {
  for (std::size_t i = 0; i < kVoltarnParams; ++i) {
    const ParamSpec& s = voltarn_info.params[i];
    live_[i] = std::clamp(param_f32(params, s.name, s.default_value), static_cast<float>(s.min), static_cast<float>(s.max));
  }
  retarget_chain_params();
}

bool VoltarnDevice::set_param(std::size_t row, double value) {
  if (row >= kVoltarnParams) return true;
  const ParamSpec& s = voltarn_info.params[row];
  live_[row] = std::clamp(static_cast<float>(value), static_cast<float>(s.min), static_cast<float>(s.max));
  retarget_chain_params();
  return true;
}

void VoltarnDevice::prepare(float rate, std::size_t) {
  const float old = sample_rate_;
  sample_rate_ = rate;
  taps_.prepare(rate);
  // Room for about 42.7 ms of cabinet response, at least 64 samples: 2048 at 48 kHz and 1882 at
  // 44.1 kHz.
  const auto n = std::max<std::size_t>(64, static_cast<std::size_t>(std::lround(0.042666666 * rate)));
  if (!(old == rate))
    for (auto& c : own_) c = std::make_unique<RigChain>(rate);
  for (auto& c : own_) c->reserve_cabinet(n);
  // A rig still waiting for its fade becomes the current one, as the cabinet and model must be
  // built again for this rate anyway.
  Rig rig = pending_ ? std::move(pending_->rig) : rig_;
  pending_.reset();
  auto prepared = prepare_rig(std::move(rig), rate);
  install_prepared_rig(*prepared);
  fade_ = 1.0f;
  first_block_ = true;
  fresh_ = true;
}

// Exchanges the parts by swapping, so the outgoing rig, target and model end up in p and the
// caller decides when they are freed. The chains are cleared and their designs marked empty, so
// nothing computed for the old rig carries over.
void VoltarnDevice::install_prepared_rig(PreparedRig& p) {
  std::swap(rig_, p.rig);
  voicing_ = &find_voicing(rig_.instrument, rig_.voicing);
  for (auto& c : own_) {
    c->set_cabinet(p.cabinet);
    c->reset();
    c->mark_design_empty();
  }
  std::swap(target_, p.target);
  std::swap(model_, p.model);
  if (model_) {
    for (auto& c : model_->chains) {
      c.reset();
      c.mark_design_empty();
    }
    for (auto& conv : model_->converters)
      if (conv) conv->clear();
  }
  retarget_chain_params();
  // Skips the smoothing. The callers install either at the end of a fade-out or before anything
  // has played, so the jump is not heard.
  acting_ = goal_;
  target_pos_ = 0;
}

void VoltarnDevice::load_state(std::optional<std::string_view> state) {
  // Frees the parts of the last swap and empties the slot; process exchanges rigs only while it is
  // empty.
  retired_.reset();
  const bool same = state.has_value() == state_text_.has_value() && (!state || *state == *state_text_);
  // The same text again must not restart the sound. It just retries the recording, which may have
  // been registered since.
  if (same) {
    if (!target_ && rig_.target) target_ = lookup_shared_capture(*rig_.target);
    return;
  }
  state_text_ = state ? std::optional<std::string>(std::string(*state)) : std::nullopt;
  Rig next = rig_of_state(state, &state_fault_);
  // When the curve, voicing, instrument and models are unchanged, the cabinet, model and voicing_
  // remain right, so new values such as gain_db can glide in without a fade. With a rig pending,
  // rig_ is not the one to compare against, so the full path is taken.
  const bool light = !pending_ && same_curve(next.cab_db, rig_.cab_db) && next.voicing == rig_.voicing &&
                     next.instrument == rig_.instrument && next.learned == rig_.learned && next.nam == rig_.nam;
  if (light) {
    target_ = next.target ? lookup_shared_capture(*next.target) : nullptr;
    rig_ = std::move(next);
    retarget_chain_params();
    return;
  }
  auto prepared = prepare_rig(std::move(next), sample_rate_);
  if (fresh_) {
    // Nothing has played since prepare (a rebuild: project open, a load): the saved rig plays from
    // the first sample rather than after 6 ms of the default one.
    pending_.reset();
    install_prepared_rig(*prepared);
    fade_ = 1.0f;
    return;
  }
  // Replaces a rig that was still waiting, so after quick successive loads the latest one plays.
  pending_ = std::move(prepared);
}

// Runs one channel through its chain in place, raises in_peak and applies the rig-change fade. A
// full fade takes 6 ms, about 288 samples at 48 kHz: with blocks of 256 it falls to about 0.11 in
// the first block and reaches zero early in the second, after which process swaps the rigs.
void VoltarnDevice::process_channel(int c, std::span<float> buf, const ChainParams& before, std::size_t n,
                                    float& in_peak) {
  RigChain& chain = model_ ? model_->chains[static_cast<std::size_t>(c)] : *own_[static_cast<std::size_t>(c)];
  RateConverter* conv =
      model_ && model_->converters[static_cast<std::size_t>(c)] ? &*model_->converters[static_cast<std::size_t>(c)]
                                                                  : nullptr;
  chain.configure(acting_, *voicing_, rig_.instrument);
  chain.drive_peak = 0.0f;
  ChainParams p = acting_;
  const float fade_step = 1.0f / (0.006f * sample_rate_);
  const float inv_n = 1.0f / static_cast<float>(n);
  float f = fade_;
  const bool leaving = pending_ != nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    const float t = static_cast<float>(k + 1) * inv_n;
    // These three entries ramp per sample from the last block's values and arrive at the block's
    // final sample; the others hold their new value for the whole block.
    for (std::size_t i : {std::size_t{0}, kCabBlend, std::size_t{11}}) p[i] = before[i] + (acting_[i] - before[i]) * t;
    f = leaving ? std::max(0.0f, f - fade_step) : std::min(1.0f, f + fade_step);
    const float x = buf[k];
    const float y = conv ? conv->process(x, chain, p, *voicing_) : chain.step(x, p, *voicing_);
    buf[k] = y * f;
    in_peak = std::fmax(in_peak, std::abs(x));
  }
  chain.flush_small_states();
  // Both channels must start from the same fade_, so only the last one processed stores it; in
  // mono that is channel 0.
  if (c == 1 || mono_) fade_ = f;
}

void VoltarnDevice::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) return;
  fresh_ = false;
  // Mono after more than a second of identical channels; the right chain catches up when they part.
  bool same = true;
  for (std::size_t i = 0; i < n && same; ++i) same = left[i] == right[i];
  const bool was_mono = mono_;
  if (same) {
    same_run_ += n;
    // At 48 kHz with blocks of 480 this takes 101 identical blocks, as exactly one second is not
    // yet enough.
    mono_ = same_run_ > static_cast<std::uint64_t>(sample_rate_);
  } else {
    same_run_ = 0;
    mono_ = false;
  }
  // The right chain stood still during mono. It takes over the left one's state before it runs
  // again, otherwise it would resume from sound more than a second old.
  if (!mono_ && was_mono) {
    own_[1]->copy_state_from(*own_[0]);
    if (model_) {
      model_->chains[1].copy_state_from(model_->chains[0]);
      if (model_->converters[0] && model_->converters[1]) model_->converters[1]->copy_state_from(*model_->converters[0]);
    }
  }
  const ChainParams before = acting_;
  // Settings made before playback apply at once instead of gliding in.
  if (first_block_) {
    acting_ = goal_;
    first_block_ = false;
  } else {
    bool differs = false;
    for (std::size_t i = 0; i < acting_.size(); ++i) differs = differs || !(acting_[i] == goal_[i]);
    if (differs) {
      // One-pole smoothing with a 25 ms time constant, scaled to the block length: 480 samples at
      // 48 kHz cover 1 - exp(-0.4), about 33 % of the distance.
      const float k = 1.0f - std::exp(static_cast<float>(n) / (sample_rate_ * -0.025f));
      for (std::size_t i = 0; i < acting_.size(); ++i) {
        float& c = acting_[i];
        const float g = goal_[i];
        c += (g - c) * k;
        // Snaps to the goal once close, so that later blocks find no difference and skip the work.
        if (std::abs(c - g) < (std::abs(g) + 1.0f) * 1e-5f) c = g;
      }
    }
  }
  // A full swing of the A/B crossfade takes 20 ms whatever the host block: the step is a fixed
  // rate toward the goal, not a share of the distance left (which would halve it every block).
  const float ab_dir = ab_goal_ > ab_mix_ ? 1.0f : (ab_goal_ < ab_mix_ ? -1.0f : 0.0f);
  const float ab_step = ab_dir / (0.02f * sample_rate_);
  float in_peak = 0.0f;
  process_channel(0, left.first(n), before, n, in_peak);
  if (mono_) std::copy_n(left.begin(), n, right.begin());
  else process_channel(1, right.first(n), before, n, in_peak);
  // The old parts wait in `retired` for the main thread; a swap never frees anything here.
  if (pending_ && fade_ <= 0.0f && !retired_) {
    install_prepared_rig(*pending_);
    retired_ = std::move(pending_);
  }
  // The recording starts from its beginning whenever the transport starts.
  if (ctx.playing && !was_playing_) target_pos_ = 0;
  was_playing_ = ctx.playing;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Measured before the A/B blend, so the recording is matched to the rig's level and not to its
    // own.
    const float m = 0.5f * (left[i] + right[i]);
    sum += static_cast<double>(m) * m;
  }
  const float ms = static_cast<float>(sum / static_cast<double>(n));
  // Blocks below about -70 dB are left out, so pauses do not drag the level down. The first louder
  // block is taken whole, later ones are averaged over 1.5 s.
  if (ms > 1e-7f) {
    if (out_ms_ > 0.0f) out_ms_ += (ms - out_ms_) * (1.0f - std::exp(static_cast<float>(n) / (sample_rate_ * -1.5f)));
    else out_ms_ += ms;
  }
  TapSet& taps = taps_.set();
  if (ab_goal_ > 0.0f || ab_mix_ > 0.0f) {
    if (target_ && !target_->samples.empty()) {
      const std::size_t count = target_->samples.size();
      // Brings the recording to the rig's level: an output rms of 0.2 against a recording at 0.1
      // gives a gain of 2. Until something was measured, 0.1 stands in for the output.
      const float gain = std::clamp((out_ms_ > 0.0f ? std::sqrt(out_ms_) : 0.1f) / target_->rms, 0.05f, 8.0f);
      // Length of the fades at both ends of the loop: 20 ms, but at most a quarter of the
      // recording, so 2000 samples at 48 kHz give 500 instead of 960. The minimum of 1 keeps the
      // division by edge valid.
      const float edge = static_cast<float>(
          std::max<std::size_t>(1, std::min(static_cast<std::size_t>(0.02f * sample_rate_), count / 4)));
      for (std::size_t i = 0; i < n; ++i) {
        ab_mix_ = std::clamp(ab_mix_ + ab_step, 0.0f, 1.0f);
        const float d = static_cast<float>(std::min<std::uint64_t>(target_pos_, count - 1 - target_pos_));
        const float s = std::clamp(target_->samples[target_pos_] * gain * std::min(d / edge, 1.0f), -1.0f, 1.0f);
        left[i] = left[i] * (1.0f - ab_mix_) + s * ab_mix_;
        right[i] = right[i] * (1.0f - ab_mix_) + s * ab_mix_;
        if (++target_pos_ == count) target_pos_ = 0;
      }
      taps.set_value(4, static_cast<float>(target_pos_) / static_cast<float>(count));
    } else {
      // With no recording to play, the switch leaves the rig's sound untouched.
      ab_mix_ = 0.0f;
    }
  }
  float out_peak = 0.0f;
  float mid[kChunk];
  for (std::size_t at = 0; at < n; at += kChunk) {
    // Host blocks can be longer than the stack buffer, so 600 samples go out as 256, 256 and 88.
    const std::size_t len = std::min(kChunk, n - at);
    for (std::size_t i = 0; i < len; ++i) {
      mid[i] = 0.5f * (left[at + i] + right[at + i]);
      out_peak = std::fmax(out_peak, std::abs(mid[i]));
    }
    taps.taps[0].write_block(mid, len);
  }
  const RigChain& lead = model_ ? model_->chains[0] : *own_[0];
  taps.set_value(0, in_peak);
  taps.set_value(1, lead.drive_peak);
  taps.set_value(2, out_peak);
  // Sag is shown as positive dB of reduction: a gain of 0.5 gives about 6, and the floor limits it
  // to 120.
  taps.set_value(3, -20.0f * std::log10(std::max(lead.sag_gain, 1e-6f)));
  taps.set_value(5, ab_mix_);
}

// Clears the sound memory of the chains and converters but keeps parameters, fade and any waiting
// rig. Restarting same_run_ means mono has to be earned again.
void VoltarnDevice::reset() {
  for (auto& c : own_) c->reset();
  if (model_) {
    for (auto& c : model_->chains) c.reset();
    for (auto& conv : model_->converters)
      if (conv) conv->clear();
  }
  target_pos_ = 0;
  same_run_ = 0;
}

std::uint32_t VoltarnDevice::latency() const {
  // A waiting rig already counts, so the value reported is that of the rig about to play.
  const ModelRuntime* m = pending_ ? pending_->model.get() : model_.get();
  return m ? m->latency() : 0;
}

}  // namespace hm::voltarn
