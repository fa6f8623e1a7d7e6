// Druvon's voice render: each pad's voices summed into the pad buffer, the pad strip run once on
// the sum, the result added to the outputs and the room send.
#include <algorithm>
#include <cmath>

#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

namespace {

constexpr float kPi = 3.14159265f;

// A state-variable filter giving band and low outputs from one step. g is tan(pi * cutoff / rate)
// and k the damping; a caller wanting the highpass forms x - k * band - low itself.
struct Svf {
  float a1, a2, a3;
  Svf(float g, float k) : a1(1.0f / (1.0f + g * (g + k))), a2(g * a1), a3(g * a2) {}
  // Returns (band, low) for input x and state (ic1, ic2).
  std::pair<float, float> run(float x, float& ic1, float& ic2) const {
    const float y3 = x - ic2;
    const float y1 = a1 * ic1 + a2 * y3;
    const float y2 = ic2 + a2 * ic1 + a3 * y3;
    // The tiny offset keeps the state from sinking into denormal numbers, which are slow to
    // compute, when the input falls silent.
    ic1 = 2.0f * y1 - ic1 + 1e-20f;
    ic2 = 2.0f * y2 - ic2 + 1e-20f;
    return {y1, y2};
  }
};

// Types 1 and 2 are asymmetric and so add a DC offset, which run_pad_strip filters out. Type 1
// subtracts tanh(0.25) so that silence stays silence. Type 2 turns 1 into 0.5 but -1 into -0.625.
// Type 0 and unlisted types take the plain tanh.
float shape(std::uint8_t type, float s) {
  switch (type) {
    case 1: return std::tanh(s + 0.25f) - 0.244918659f;
    case 2: return s >= 0.0f ? s / (1.0f + s) : s / (1.0f - 0.6f * s);
    case 3: return std::clamp(s, -1.0f, 1.0f);
    default: return std::tanh(s);
  }
}

}  // namespace

// The sections are copied into lanes for the loop, so the store at the end is what carries the
// filter state into the next block.
HM_VECTOR_CLONES void run_eq_pair(std::array<Biquad, 8>& sections, float* left, float* right, std::size_t n) {
  BiquadLanes lanes[4];
  for (std::size_t b = 0; b < 4; ++b) lanes[b] = BiquadLanes::load(sections[b], sections[b + 4]);
  for (std::size_t i = 0; i < n; ++i) {
    StereoLanes v{left[i], right[i], 0.0f, 0.0f};
    for (auto& section : lanes) v = section.process(v);
    left[i] = v[0];
    right[i] = v[1];
  }
  for (std::size_t b = 0; b < 4; ++b) lanes[b].store(sections[b], sections[b + 4]);
}

// offset applies to the room send alone: with offset 64, frame 0 goes to left[0] but to
// room_send_l_[64]. The pad buffers are shared by all pads, so each pad must be rendered,
// processed and added before the next one starts.
void DruvonDevice::render_voices(float* left, float* right, std::size_t n, std::size_t offset,
                                 const ProcessContext& ctx) {
  if (n == 0) return;
  std::array<std::uint8_t, kVoices> notes{};
  std::array<bool, 128> seen{};
  std::size_t count = 0;
  // The list is taken before anything renders, because render_voice clears active on voices that
  // end. Each note enters once, so its strip runs once per call however many voices it has.
  for (const auto& v : voices_)
    if (v.active && !seen[v.note]) seen[v.note] = true, notes[count++] = v.note;

  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t m = notes[k];
    const PadSettings& ps = pad_settings_[m];
    std::fill_n(pad_buf_l_.begin(), n, 0.0f);
    std::fill_n(pad_buf_r_.begin(), n, 0.0f);
    float peak = 0.0f;
    for (auto& v : voices_)
      if (v.active && v.note == m) peak = std::fmax(peak, render_voice(v, ps, n));
    float reduction = 0.0f;
    // In raw mode the strip is skipped and its saturation marked stale, so the oversampler history
    // is cleared before drive runs again.
    if (!raw_)
      reduction = run_pad_strip(m, ps, n, ctx);
    else
      pad_dynamics_[m].sat_ready = false;
    for (std::size_t i = 0; i < n; ++i) {
      left[i] += pad_buf_l_[i];
      right[i] += pad_buf_r_[i];
    }
    if (ps.room > 0.0f && kit_values_[kKitRoom] > 0.0005f && !raw_) {
      for (std::size_t i = 0; i < n; ++i) {
        room_send_l_[offset + i] += pad_buf_l_[i] * ps.room;
        room_send_r_[offset + i] += pad_buf_r_[i] * ps.room;
      }
    }
    // The meters hold the highest value seen over calls. A peak of 0.8 on a pad of level 2 reads
    // 0.8 * 1.5 = 1.2, as the level is capped here.
    note_meters_[0][m] = std::fmax(note_meters_[0][m], peak * std::min(ps.level, 1.5f));
    note_meters_[1][m] = std::fmax(note_meters_[1][m], reduction);
  }
  // Voices marked old_kit read their samples through prev_kit_, so it may be dropped only when
  // none of them is active.
  if (prev_kit_) {
    bool old = false;
    for (const auto& v : voices_) old = old || (v.active && v.old_kit);
    if (!old) prev_kit_ = nullptr, prev_pub_ = 0;
  }
}

PadRender PadRender::make(const PadSettings& ps, float rate) {
  PadRender out;
  // A glide with a 4 ms time constant: at 48000 Hz that is 192 samples and c is about 0.0052.
  out.c = 1.0f - std::exp(-1.0f / (rate * 0.004f));
  // The cap at 0.45 of the rate keeps the tangent away from its pole at half the rate; at 48000 Hz
  // it is 21600 Hz.
  out.t_lp = std::tan(kPi * std::min(ps.lowpass_hz, 0.45f * rate) / rate);
  out.t_hp = std::tan(kPi * std::min(ps.highpass_hz, 0.45f * rate) / rate);
  // Slightly under the exact value, since a glide nears its target ever more slowly and has to
  // pass this mark to count as open.
  out.lp_open = 0.999f * std::tan(kPi * std::min(0.45f * rate, 19990.0f) / rate);
  out.hp_open = std::tan(kPi * 20.5f / rate);
  // A sample started partway in may begin on a non-zero value, so it gets at least 1 ms of attack,
  // 48 samples at 48000 Hz, to avoid a click.
  const float a_min = ps.start_s > 0.0 ? 0.001f : 0.0f;
  out.attack = saturating_cast<std::uint32_t>(std::max(ps.attack_s, a_min) * rate);
  out.hold = saturating_cast<std::uint32_t>(ps.hold_s * rate);
  // The natural log of 0.001: decay and release times are the time to fall by 60 dB. An infinite
  // decay gives the factor 1, which render_voice takes as holding without end.
  constexpr float kLn = -6.9078002f;
  out.decay = std::isinf(ps.decay_s) ? 1.0f : std::exp(kLn / (std::max(ps.decay_s, 0.005f) * rate));
  out.release = std::exp(kLn / (std::max(ps.release_s, 0.005f) * rate));
  return out;
}

// Adds one voice to the pad buffers, which the caller has zeroed, and returns the peak of fade,
// envelope and velocity gain together, before level and pan. A voice that ends clears its own
// active flag.
HM_VECTOR_CLONES float DruvonDevice::render_voice(DruvonVoice& v, const PadSettings& ps, std::size_t n) {
  const PlayableKit* kit = v.old_kit ? prev_kit_ : kit_;
  // A voice whose kit is gone, or whose pad index lies beyond that kit, ends here without sound.
  if (!kit || v.pad >= kit->pads.size()) {
    v.active = 0;
    return 0.0f;
  }
  const KitPad& pad = kit->pads[v.pad];
  const PadRender& pr = pad_render_[v.note];
  // Mute wins over solo. A silenced voice still runs on, so unmuting fades it in at the place it
  // has reached.
  const float level = ps.mute || (any_solo_ && !ps.solo) ? 0.0f : ps.level;
  const float target_l = ps.pan_l * level, target_r = ps.pan_r * level;
  const float c = pr.c;
  const float t_lp = pr.t_lp, t_hp = pr.t_hp;
  // A filter set back to open keeps running until its glide has opened too; dropping it at once
  // would be heard as a jump. The test is made once per call, with the value the last call left.
  const bool lp_on = ps.lowpass_hz < 19990.0f || v.lp_g < pr.lp_open;
  const bool hp_on = ps.highpass_hz > 20.5f || v.hp_g > pr.hp_open;
  const std::uint32_t attack = pr.attack, hold = pr.hold;
  const float decay = pr.decay, release = pr.release;

  struct Source {
    const KitRoundRobin* rr;
    float gain;
  };
  std::array<Source, 2> sources{};
  std::size_t source_count = 0;
  // A layer or round robin outside the pad adds no source. With no source at all the voice is
  // silent but still advances and ends as usual.
  const auto pick = [&](std::uint16_t layer, std::uint16_t rr, float gain) {
    if (layer < pad.layers.size() && rr < pad.layers[layer].round_robins.size()) {
      const KitRoundRobin& r = pad.layers[layer].round_robins[rr];
      sources[source_count++] = {&r, gain * r.gain};
    }
  };
  pick(v.layer, v.rr, v.layer_gain);
  if (v.layer_count == 2) pick(v.xfade_layer, v.xfade_rr, v.xfade_gain);
  const std::size_t mics = std::min(kit->mic_keys.size(), kMaxMics);

  // The samples read a run at a time: the positions first, then each mic of each source read over
  // the whole run and summed, then the filters, envelope and gains sample by sample, the voice's
  // state in locals (the stores to the pad buffer would otherwise reload it every sample).
  constexpr std::size_t kRun = 256;
  double at_s[kRun], frame[kRun];
  float sum_l[kRun], sum_r[kRun], read_l[kRun], read_r[kRun];
  float* const out_l = pad_buf_l_.data();
  float* const out_r = pad_buf_r_.data();
  float peak = 0.0f;
  // The delay may span blocks: with 300 left and n = 256 nothing sounds and 44 remain, so the next
  // call starts at frame 44.
  std::size_t i = std::min<std::size_t>(v.delay, n);
  v.delay -= static_cast<std::uint32_t>(i);
  double pos_s = v.pos_s;
  const double step = v.step, tail_s = v.tail_s;
  float env = v.env, fade = v.fade, gain_l = v.gain_l, gain_r = v.gain_r, lp_g = v.lp_g, hp_g = v.hp_g;
  const float fade_rate = v.fade_rate, vel_gain = v.vel_gain, damping = ps.damping;
  std::array<float, 4> lp_state = v.lp_state, hp_state = v.hp_state;
  std::uint32_t stage_pos = v.stage_pos;
  std::uint8_t stage = v.stage;
  bool active = true;
  float lp_svf_g = lp_g, hp_svf_g = hp_g;
  Svf lp_svf(lp_g, damping), hp_svf(hp_g, damping);
  while (i < n) {
    // The run ends where the voice's samples do.
    std::size_t m = 0;
    const std::size_t most = std::min(kRun, n - i);
    // Positions are in seconds, so mics with different sample rates stay aligned. Fewer than most
    // positions means that tail_s was reached, which ends the voice below.
    for (double p = pos_s; m < most && p < tail_s; ++m, p += step) at_s[m] = p;
    bool summed = false;  // the first read sets the sums, the others add to them
    for (std::size_t s = 0; s < source_count; ++s) {
      const KitRoundRobin& rr = *sources[s].rr;
      const float gain = sources[s].gain;
      const std::size_t rr_mics = std::min(mics, rr.mics.size());
      for (std::size_t k = 0; k < rr_mics; ++k) {
        const PcmBuffer* b = rr.mics[k].get();
        const auto [gl, gr] = kit_mic_gains_[k];
        if (!b || (gl == 0.0f && gr == 0.0f)) continue;
        const double b_rate = b->rate();
        // Reverse counts back from the last frame: for a one second sample at 44100 Hz, position 0
        // reads frame 44099.
        if (ps.reverse)
          for (std::size_t j = 0; j < m; ++j) frame[j] = b_rate * (rr.duration_s - at_s[j]) - 1.0;
        else
          for (std::size_t j = 0; j < m; ++j) frame[j] = b_rate * at_s[j];
        // A mono mic feeds both sides from the left read; the pan gains still apply separately.
        const float* from_r = read_l;
        if (b->channels() >= 2) {
          b->read_cubic_block_pair(frame, m, read_l, read_r);
          from_r = read_r;
        } else {
          b->read_cubic_block(0, frame, m, read_l);
        }
        if (summed) {
          for (std::size_t j = 0; j < m; ++j) {
            sum_l[j] += gl * (read_l[j] * gain);
            sum_r[j] += gr * (from_r[j] * gain);
          }
        } else {
          for (std::size_t j = 0; j < m; ++j) {
            sum_l[j] = gl * (read_l[j] * gain);
            sum_r[j] = gr * (from_r[j] * gain);
          }
          summed = true;
        }
      }
    }
    if (!summed) {
      std::fill_n(sum_l, m, 0.0f);
      std::fill_n(sum_r, m, 0.0f);
    }
    std::size_t advanced = 0;  // samples of the run past which the voice moved on
    for (std::size_t j = 0; j < m; ++j, ++i) {
      float l = sum_l[j], r = sum_r[j];
      if (lp_on || hp_on) {
        // Both cutoffs glide while either filter is on, covering 0.2 percent of the remaining
        // distance per sample, about 500 samples for most of the way.
        lp_g += (t_lp - lp_g) * 0.002f;
        hp_g += (t_hp - hp_g) * 0.002f;
        // The coefficients follow the gliding frequencies; once a glide rests they stay.
        if (hp_g != hp_svf_g) hp_svf = Svf(hp_g, damping), hp_svf_g = hp_g;
        if (lp_g != lp_svf_g) lp_svf = Svf(lp_g, damping), lp_svf_g = lp_g;
        if (hp_on) {
          const auto [bl, ll] = hp_svf.run(l, hp_state[0], hp_state[1]);
          const auto [br, lr] = hp_svf.run(r, hp_state[2], hp_state[3]);
          l = l - damping * bl - ll;
          r = r - damping * br - lr;
        }
        if (lp_on) {
          l = lp_svf.run(l, lp_state[0], lp_state[1]).second;
          r = lp_svf.run(r, lp_state[2], lp_state[3]).second;
        }
      }
      switch (stage) {
        // The attack is linear: with attack 4 the envelope runs 0, 0.25, 0.5, 0.75, 1. With attack
        // 0 the first sample is already at full level.
        case 0:
          if (attack > 0 && stage_pos < attack) {
            env = static_cast<float>(stage_pos) / static_cast<float>(attack);
            ++stage_pos;
          } else {
            env = 1.0f;
            stage_pos = 0;
            stage = 1;
          }
          break;
        case 1:
          env = 1.0f;
          // Only a decay factor below 1 leaves this stage by itself.
          if (stage_pos >= hold && decay < 1.0f) {
            stage = 2;
            stage_pos = 0;
          } else {
            ++stage_pos;
          }
          break;
        // Decay and release scale the present envelope value, so a release begun in any stage
        // starts without a jump.
        case 2: env *= decay; break;
        default: env *= release; break;
      }
      // A linear fade on top of the envelope. The sample on which it reaches zero is not written.
      if (fade_rate > 0.0f) {
        fade -= fade_rate;
        if (fade <= 0.0f) {
          active = false;
          break;
        }
      }
      gain_l += (target_l - gain_l) * c;
      gain_r += (target_r - gain_r) * c;
      const float a = fade * env * vel_gain;
      out_l[i] += l * a * gain_l;
      out_r[i] += r * a * gain_r;
      peak = nan_max(peak, a);
      advanced = j + 1;
      // The stage test matters: an attack starts from 0 and would otherwise end the voice on its
      // first sample.
      if (stage >= 2 && env < 0.0001f) {
        active = false;
        break;
      }
    }
    // The position follows the samples really rendered, not the whole run read ahead.
    if (advanced > 0) pos_s = at_s[advanced - 1] + step;
    if (!active) break;
    if (m < most) {  // past the last sample
      active = false;
      break;
    }
  }
  v.pos_s = pos_s;
  v.env = env;
  v.fade = fade;
  v.gain_l = gain_l;
  v.gain_r = gain_r;
  v.lp_g = lp_g;
  v.hp_g = hp_g;
  v.lp_state = lp_state;
  v.hp_state = hp_state;
  v.stage_pos = stage_pos;
  v.stage = stage;
  if (!active) v.active = 0;
  // Each pair is one channel's filter state. It is zeroed only when both halves are negligible, so
  // a filter still ringing is left alone.
  for (auto* st : {&v.lp_state, &v.hp_state})
    for (std::size_t p = 0; p < 4; p += 2)
      if (std::fabs((*st)[p]) < 1e-18f && std::fabs((*st)[p + 1]) < 1e-18f) (*st)[p] = (*st)[p + 1] = 0.0f;
  return peak;
}

// Works in place on the pad buffers in the order EQ, compressor, transient shaper, drive, and
// returns the compressor's gain reduction in dB for the meter, 0 when it is off.
HM_VECTOR_CLONES float DruvonDevice::run_pad_strip(std::uint8_t note, const PadSettings& ps, std::size_t n, const ProcessContext& ctx) {
  PadDynamics& d = pad_dynamics_[note];
  float* bl = pad_buf_l_.data();
  float* br = pad_buf_r_.data();
  if (ps.eq_on || d.eq_active) {
    const bool was_active = d.eq_active;
    // On waking, the four gains start at 0 dB while frequencies and Q start at their targets, so
    // the EQ fades in from flat instead of sweeping.
    if (!was_active) {
      d.eq_values = ps.eq;
      for (std::size_t i : {1u, 3u, 6u, 9u}) d.eq_values[i] = 0.0f;
      for (auto& s : d.eq_sections) s.clear();
    }
    bool moved = false;
    // Each call covers 35 percent of the remaining distance, so the glide's speed depends on the
    // block length. A gain going from 0 to 4 dB passes 1.4 and then 2.31, and snaps to 4 once
    // within 0.004.
    for (std::size_t i = 0; i < 10; ++i) {
      const float t = ps.eq[i], cur = d.eq_values[i];
      if (std::fabs(t - cur) > 0.001f * std::max(std::fabs(t), 1.0f)) {
        d.eq_values[i] = cur + 0.35f * (t - cur);
        moved = true;
      } else {
        d.eq_values[i] = t;
      }
    }
    const auto& e = d.eq_values;
    if (moved || !was_active) {
      const BiquadKind kinds[] = {BiquadKind::LowShelf, BiquadKind::Peak, BiquadKind::Peak, BiquadKind::HighShelf};
      const float hz[] = {e[0], e[2], e[5], e[8]};
      const float q[] = {0.7f, e[4], e[7], 0.7f};
      const float db[] = {e[1], e[3], e[6], e[9]};
      for (std::size_t b = 0; b < 4; ++b) {
        // A band this near 0 dB is replaced whole in both channels, its filter state included.
        if (std::fabs(db[b]) < 0.005f)
          d.eq_sections[b] = d.eq_sections[b + 4] = Biquad{};
        else
          d.eq_sections[b].coeffs = d.eq_sections[b + 4].coeffs = biquad_design(kinds[b], rate_, hz[b], q[b], db[b]);
      }
    }
    // After eq_on goes off the sections stay in use until all four gains have glided to within
    // 0.005 dB of zero.
    d.eq_active = ps.eq_on || std::fabs(e[1]) > 0.005f || std::fabs(e[3]) > 0.005f || std::fabs(e[6]) > 0.005f ||
                  std::fabs(e[9]) > 0.005f;
    run_eq_pair(d.eq_sections, bl, br, n);
    for (auto& s : d.eq_sections)
      if (std::fabs(s.z1) < 1e-20f && std::fabs(s.z2) < 1e-20f) s.clear();
  }
  float reduction = 0.0f;
  if (ps.comp_on) {
    float before = 0.0f, after = 0.0f;
    for (std::size_t i = 0; i < n; ++i) before = nan_max(before, nan_max(std::fabs(bl[i]), std::fabs(br[i])));
    d.comp.process({bl, n}, {br, n}, ctx);
    for (std::size_t i = 0; i < n; ++i) after = nan_max(after, nan_max(std::fabs(bl[i]), std::fabs(br[i])));
    // The make-up gain is divided out before comparing: peaks of 0.5 before and after with 6 dB of
    // make-up mean about 6 dB of reduction. Near silence the ratio says nothing and 0 stands.
    if (before > 0.00001f)
      reduction = std::max(0.0f, 20.0f * std::log10(std::max(before, 1e-9f)) -
                                     20.0f * std::log10(std::max(after / std::pow(10.0f, ps.comp[4] / 20.0f), 1e-9f)));
  }
  if (ps.transient[0] != 0.0f || ps.transient[1] != 0.0f) d.transient.process({bl, n}, {br, n}, ctx);
  if (ps.drive > 0.0005f) {
    // After a pause the oversampler and DC filter hold history from older audio, so both are
    // cleared before the first run.
    if (!d.sat_ready) {
      for (auto& os : d.sat_os) os.set(rate_, 2), os.clear();
      d.dc_state = {};
      d.sat_ready = true;
    }
    // More drive pushes the shaper harder while the wet gain makes up for part of it. Drive 0.4
    // gives k = 3.8, wet about 0.205 and dry 0.6; drive 1 gives k = 8, wet about 0.354 and no dry
    // signal.
    const float k = 1.0f + 7.0f * ps.drive;
    const float wet = ps.drive / std::sqrt(k);
    const float dry = 1.0f - ps.drive;
    // The pole of a one-pole DC blocker with its corner near 8 Hz, the constant being 2 pi * 8.
    const float r = 1.0f - 50.265484f / rate_;
    const bool dc = ps.sat_type == 1 || ps.sat_type == 2;
    // Both channels side by side through the filters, two sub-samples a frame.
    constexpr std::size_t kFactor = 2;
    StereoLanes work[kOversampledRun * kFactor];
    // Runs of at most 256 frames fit the work array: n = 600 is taken as 256, 256 and 88.
    for (std::size_t at = 0; at < n; at += kOversampledRun) {
      const std::size_t m = std::min(kOversampledRun, n - at), subs = m * kFactor;
      Oversampler::up_pair(d.sat_os[0], d.sat_os[1], bl + at, br + at, m, work);
      for (std::size_t j = 0; j < subs; ++j) {
        const float u0 = work[j][0], u1 = work[j][1];
        work[j] = StereoLanes{shape(ps.sat_type, k * u0) * wet + u0 * dry, shape(ps.sat_type, k * u1) * wet + u1 * dry,
                              0.0f, 0.0f};
      }
      Oversampler::down_pair(d.sat_os[0], d.sat_os[1], work, subs);
      float* io[2] = {bl + at, br + at};
      for (std::size_t ch = 0; ch < 2; ++ch) {
        float& x_prev = d.dc_state[ch * 2];
        float& y_prev = d.dc_state[ch * 2 + 1];
        for (std::size_t i = 0; i < m; ++i) {
          // The output frames are read from every second slot of work.
          const float o = work[i * kFactor][ch];
          if (dc) {
            const float out = o - x_prev + r * y_prev;
            x_prev = o;
            y_prev = out;
            io[ch][i] = out;
          } else {
            io[ch][i] = o;
          }
        }
      }
    }
  } else {
    d.sat_ready = false;
  }
  return reduction;
}

}  // namespace hm
