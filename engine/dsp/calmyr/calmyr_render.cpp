// The Calmyr voice, its output effects and its sleep, rendered for one stretch between events.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/dsp/calmyr/row_ids.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

namespace r = calmyr_row;

namespace {

constexpr float kTwoPi = 6.283185307179586f;
constexpr float kMiddleC = 261.6256f;
// Tempo-locked lengths in beats: 4/1, 2/1, 1/1, 1/2, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32.
constexpr double kSyncBeats[13] = {16, 8, 4, 2, 1.5, 1, 2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};

int whole(float v) { return std::max(round_to<int>(v), 0); }

// The sync row's length in beats, or none (0) when the row is off.
double sync_beats(float row_value) {
  const int s = whole(row_value);
  return s >= 1 ? kSyncBeats[std::min(s, 13) - 1] : 0.0;
}

// Inline: the render asks for four mixes a frame, and a call in its loop spills every register.
[[gnu::always_inline]] inline WaveMix pulse_mix(int wave, float s, float pwm) {
  const float c = wave == 3 ? 0.5f : (wave == 4 ? 0.3f : 0.12f);
  return {0.0f, 0.0f, 1.0f, clamp_to((s - 0.5f) * 0.76f + c + pwm, 0.03f, 0.97f)};
}

// Waves 0..5 of every oscillator; 6 and above are the variable sweep where `variable` holds,
// else the narrow pulse.
[[gnu::always_inline]] inline WaveMix wave_mix(int wave, float s, float pwm, bool variable) {
  switch (wave) {
    case 0: return {1.0f, 0.0f, 0.0f, 0.5f};
    case 1: return {0.5f, 0.5f, 0.0f, 0.5f};
    case 2: return {0.0f, 1.0f, 0.0f, 0.5f};
    case 3:
    case 4:
    case 5: return pulse_mix(wave, s, pwm);
    default: break;
  }
  if (!variable) return pulse_mix(5, s, pwm);
  const float sv = clamp_to(s + pwm, 0.0f, 1.0f);
  if (sv < 1.0f / 3.0f) return {1.0f - 3.0f * sv, 3.0f * sv, 0.0f, 0.5f};
  if (sv < 2.0f / 3.0f) {
    const float u = sv - 1.0f / 3.0f;
    return {0.0f, 1.0f - 3.0f * u, 3.0f * u, 0.5f};
  }
  return {0.0f, 0.0f, 1.0f, 0.5f - (sv - 2.0f / 3.0f) * 3.0f * 0.44f};
}

float increment_of(float note, float r4) {
  return std::min(std::exp2((note - 69.0f) / 12.0f) * 440.0f / r4, 0.45f);
}

// The last argument and result of a costly function of one value: pitches, drive amounts and
// cutoffs hold still for long stretches, so most samples reuse the last result as it was.
template <class T, class R>
struct Memo {
  T arg = std::numeric_limits<T>::quiet_NaN();
  R result{};
  template <class F>
  const R& operator()(T x, F&& f) {
    if (!(x == arg)) {
      arg = x;
      result = f(x);
    }
    return result;
  }
};


using F64x4 = double __attribute__((vector_size(32)));  // the ladder's four stages side by side

// The zero-delay-feedback ladder at one cutoff: four trapezoidal one-poles, each stage
// v = (in - s) G, y = s + v, s' = y + v. The stage outputs are a linear function of the input and
// the states, y = L s + b u, worked out once per cutoff by running the stages on unit inputs, so a
// tick multiplies instead of waiting for one stage after another.
struct Ladder {
  double G = 0.0, G4 = 0.0;
  F64x4 weights{};     // the states' weights in the sum the feedback subtracts
  F64x4 columns[4]{};  // L by columns
  F64x4 input{};       // b
  F64x4 carried{};     // the next tick's sum from this tick's states
  double carried_input = 0.0;  // and from its input

  Ladder() = default;
  explicit Ladder(double g) {
    G = g / (1.0 + g);
    const double inv = 1.0 / (1.0 + g);
    G4 = G * G * G * G;
    weights = F64x4{G * G * G, G * G, G, 1.0} * inv;
    auto run = [this](const F64x4& s, double u, F64x4& y) {
      double in = u;
      for (int st = 0; st < 4; ++st) {
        const double v = (in - s[st]) * G;
        y[st] = s[st] + v;
        in = y[st];
      }
    };
    if (G > 0.0 && G < 1.0) {
      // The runs below in closed form: a stage ahead of the unit state passes its zeros, the
      // unit's stage leaves 1 - G, and each stage after it scales what it is given by G.
      const double a = 1.0 - G, a1 = a * G, a2 = a1 * G, a3 = a2 * G;
      columns[0] = F64x4{a, a1, a2, a3};
      columns[1] = F64x4{0.0, a, a1, a2};
      columns[2] = F64x4{0.0, 0.0, a, a1};
      columns[3] = F64x4{0.0, 0.0, 0.0, a};
      input = F64x4{G, G * G, G * G * G, G4};
    } else {
      for (int j = 0; j < 4; ++j) {
        F64x4 unit{};
        unit[j] = 1.0;
        run(unit, 0.0, columns[j]);
      }
      run(F64x4{}, 1.0, input);
    }
    for (int j = 0; j < 4; ++j) {
      F64x4 unit{};
      unit[j] = 1.0;
      const F64x4 left = columns[j] + (columns[j] - unit);
      carried[j] = dot(weights, left);
    }
    const F64x4 twice = input + input;
    carried_input = dot(weights, twice);
  }
  // Passed by reference: these stay inline and spell no ABI of their own.
  static double dot(const F64x4& a, const F64x4& b) {
    const F64x4 p = a * b;
    return (p[0] + p[1]) + (p[2] + p[3]);
  }
  double sum(const F64x4& s) const { return dot(weights, s); }
  void outputs(const F64x4& s, double u, F64x4& y) const {
    y = (columns[0] * s[0] + columns[1] * s[1]) + (columns[2] * s[2] + columns[3] * s[3]) + input * u;
  }
  // The part of the next tick's sum (at the same cutoff) that the states leave; the input's part
  // is carried_input times the input.
  double carried_sum(const F64x4& s) const { return dot(carried, s); }
};
}  // namespace

void CalmyrSynth::compute_targets(std::array<float, kSmCount>& t) const {
  t[kSmCutoff] = std::log2(std::max(v(r::cutoff), 10.0f) / kMiddleC);
  t[kSmResonance] = v(r::resonance);
  t[kSmMix1] = v(r::mix_osc1);
  t[kSmMix2] = v(r::mix_osc2);
  t[kSmMix3] = v(r::mix_osc3);
  t[kSmMixSub] = v(r::mix_sub);
  t[kSmMixNoise] = v(r::mix_noise);
  t[kSmFeedback] = v(r::feedback);
  t[kSmDrive] = v(r::drive);
  t[kSmOutDrive] = v(r::out_drive);
  for (std::size_t n = 0; n < 3; ++n) t[kSmShape1 + n] = v(r::osc(n, r::osc_shape));
  t[kSmLevel] = db_to_gain(v(r::level_db));
  t[kSmEnvAmount] = v(r::env_amount);
  t[kSmDelayMix] = v(r::delay_on) > 0.5f ? v(r::delay_mix) : 0.0f;
  t[kSmDelayFeedback] = v(r::delay_feedback);
  t[kSmSpringMix] = v(r::spring_on) > 0.5f ? v(r::spring_mix) : 0.0f;
  t[kSmBassComp] = v(r::bass_comp);
}

HM_VECTOR_CLONES void CalmyrSynth::render(float* out_l, float* out_r, std::size_t n, float tempo) {
  if (n == 0) return;
  if (idle_) {
    std::fill(out_l, out_l + n, 0.0f);
    std::fill(out_r, out_r + n, 0.0f);
    return;
  }
  const float R = sample_rate_;
  const float R4 = 4.0f * R;

  // Settings of the call.
  CalmyrEnvelope* envs[2] = {&filter_env_, &amp_env_};
  for (std::size_t e = 0; e < 2; ++e) {
    envs[e]->set_times(v(r::env(e, r::env_attack)), v(r::env(e, r::env_decay)), v(r::env(e, r::env_release)), R4);
    envs[e]->sustain = clamp_to(v(r::env(e, r::env_sustain)), 0.0f, 1.0f);
    envs[e]->loop = v(r::env(e, r::env_loop)) > 0.5f;
  }
  int wave[3];
  for (std::size_t o = 0; o < 3; ++o) wave[o] = whole(v(r::osc(o, r::osc_wave)));
  const bool sub_two_octaves = whole(v(r::sub_octave)) == 1;
  const bool sub_sine = whole(v(r::sub_wave)) == 1;
  const bool pink = whole(v(r::noise_type)) == 1;
  const int slope = std::min(whole(v(r::slope)), 3);
  constexpr float kKeytrack[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
  const float keytrack_amount = kKeytrack[std::min(whole(v(r::keytrack)), 3)];
  const int lfo_shape[2] = {whole(v(r::lfo(0, r::lfo_shape))), whole(v(r::lfo(1, r::lfo_shape)))};

  const float base = v(r::transpose) + v(r::tune) / 100.0f;
  const float bend_st = bend_ * v(r::bend_range);
  float osc_offset[3];
  for (std::size_t o = 0; o < 3; ++o)
    osc_offset[o] = (v(r::osc(o, r::osc_octave)) - 2.0f) * 12.0f + v(r::osc(o, r::osc_semi)) +
                    v(r::osc(o, r::osc_fine)) / 100.0f;
  const bool osc3_low = v(r::osc3_lfo) > 0.5f;
  const bool osc3_keytrack = v(r::osc3_keytrack) > 0.5f;
  const float low_offset3 = v(r::osc(2, r::osc_fine)) / 1200.0f + v(r::osc(2, r::osc_semi)) / 12.0f +
                            (v(r::osc(2, r::osc_octave)) - 2.0f) * 1.4f;
  const float wheel = std::min(v(r::modwheel) + wheel_, 1.0f);
  const float age = v(r::age);
  const bool osc2_sync = v(r::osc2_sync) > 0.5f;

  struct ModRow {
    int src, dst;
    float depth;
  };
  ModRow rows[6];
  std::size_t active = 0;
  for (std::size_t m = 0; m < 6; ++m) {
    const int src = whole(v(r::mod(m, r::mod_src)));
    const int dst = whole(v(r::mod(m, r::mod_dst)));
    const float amount = v(r::mod(m, r::mod_amount));
    if (src == 0 || dst == 0 || amount == 0.0f) continue;  // a NaN depth stays in
    rows[active++] = {src, dst, v(r::mod(m, r::mod_wheel)) > 0.5f ? amount * wheel : amount};
  }
  // The matrix noise steps every frame; its value is worked out only for a row that reads it.
  bool reads_matrix_noise = false;
  for (std::size_t k = 0; k < active; ++k) reads_matrix_noise |= std::min(rows[k].src, 10) == 6;

  double lfo_inc[2];
  for (std::size_t l = 0; l < 2; ++l) {
    const double beats = sync_beats(v(r::lfo(l, r::lfo_sync)));
    const double rate = beats > 0.0 ? double(tempo) / 60.0 / beats : double(v(r::lfo(l, r::lfo_rate)));
    lfo_inc[l] = rate / double(R);
  }
  const float smooth_c = 1.0f - std::exp(-1.0f / (0.003f * R));
  const float drift_tick = std::max(32.0f / R, 1e-6f);
  const float drift_d = std::min(2.2f * 32.0f / R, 1.0f);
  std::array<float, kSmCount> target;
  compute_targets(target);
  bool smoothing_settled = false, envelopes_settled = false;

  // Output effects.
  const bool delay_active =
      (v(r::delay_on) > 0.5f || smooth_out_[kSmDelayMix] > 1e-4f) && !delay_.buffer.empty();
  const bool spring_active = (v(r::spring_on) > 0.5f || smooth_out_[kSmSpringMix] > 1e-4f) && spring_.prepared();
  const double delay_beats = sync_beats(v(r::delay_sync));
  const float delay_seconds = delay_beats > 0.0 ? float(std::min(60.0 / std::max(double(tempo), 1.0) * delay_beats, 2.0))
                                                : v(r::delay_ms) * 0.001f;
  const float delay_lp = 1.0f - std::exp(-kTwoPi * v(r::delay_tone) / R);
  const float delay_hp = 565.4867f / R;
  const float spring_damp = 1.0f - ((1.0f - clamp_to(v(r::spring_tone), 0.0f, 1.0f)) * 0.7f + 0.15f);
  const float spring_fb = clamp_to(v(r::spring_decay), 0.0f, 1.0f) * 0.42f + 0.55f;

  Memo<float, float> inc_memo[4];
  struct DriveGains {
    float g_d, comp;
  };
  Memo<float, DriveGains> drive_memo;
  struct OutGains {
    float gain, makeup, blend;
  };
  Memo<float, OutGains> out_memo;
  Memo<double, Ladder> ladder_memo;
  Memo<float, float> cutoff_memo;
  Memo<double, double> loop_memo;  // 1 / (1 + k G^4), the feedback loop's solution
  F64x4 stages = {s1_, s2_, s3_, s4_};
  double held_G = std::numeric_limits<double>::quiet_NaN();
  double carried_sum = 0.0;  // the states' part of the next tick's sum
  double last_u = 0.0;       // and the input that gives the rest
  float peak = 0.0f;
  float cutoff_hz = 0.0f, res_now = 0.0f, drive_now = 0.0f, osc3_mod = 0.0f;
  // A stretch at a time: the voice's ticks, then both decimators over the stretch, then the
  // effects. The delay's wow follows a phase that depends on nothing else, so its sines for the
  // stretch come first in a loop of their own.
  constexpr std::size_t kStretch = 64;
  float wows[kStretch];
  float ticks[4 * kStretch], halves[2 * kStretch], voices[kStretch];
  struct FxLevels {
    float delay_feedback, delay_mix, spring_mix, level;
  };
  FxLevels fx_levels[kStretch];
  float lefts[kStretch], rights[kStretch], spring_wets[kStretch];  // the effects' stretch, before the knee
  for (std::size_t first = 0; first < n; first += kStretch) {
    const std::size_t count = std::min(kStretch, n - first);
    if (delay_active) {
      for (std::size_t j = 0; j < count; ++j) {
        delay_.wow_phase += 0.55 / double(R);
        if (delay_.wow_phase >= 1.0) delay_.wow_phase -= 1.0;
        wows[j] = std::sin(kTwoPi * static_cast<float>(delay_.wow_phase)) * 0.0009f * R;
      }
    }
    for (std::size_t j = 0; j < count; ++j) {
      if (!smoothing_settled) {
        const std::array<float, kSmCount> first_before = smooth_1_, out_before = smooth_out_;
        for (std::size_t s = 0; s < kSmCount; ++s) {
          smooth_1_[s] += (target[s] - smooth_1_[s]) * smooth_c;
          smooth_out_[s] += (smooth_1_[s] - smooth_out_[s]) * smooth_c;
        }
        // A step that leaves both stages as they were, bit for bit, leaves them so for the rest
        // of the call, as the targets hold.
        smoothing_settled = std::memcmp(&first_before, &smooth_1_, sizeof first_before) == 0 &&
                            std::memcmp(&out_before, &smooth_out_, sizeof out_before) == 0;
      }
      const auto& sm = smooth_out_;

      if (drift_tick_ == 0) {
        for (DriftSource& d : drift_) {
          if (d.hold > 0) {
            --d.hold;
          } else {
            d.target = xorshift_value(d.state);
            const float u = xorshift_value(d.state);
            d.hold = saturating_cast<std::uint32_t>(((u * 0.5f + 0.5f) * 1.2f + 0.3f) / drift_tick);
          }
          d.stage1 += (d.target - d.stage1) * drift_d;
          d.stage2 += (d.stage1 - d.stage2) * drift_d;
        }
      }
      drift_tick_ = (drift_tick_ + 1) & 31u;

      for (std::size_t l = 0; l < 2; ++l) {
        CalmyrLfo& lfo = lfo_[l];
        lfo.phase += lfo_inc[l];
        if (lfo.phase >= 1.0) {
          lfo.phase -= std::floor(lfo.phase);
          lfo.previous_random = lfo.next_random;
          lfo.next_random = xorshift_value(lfo.state);
        }
        const float p = static_cast<float>(lfo.phase);
        switch (lfo_shape[l]) {
          case 0: lfo.output = 1.0f - 4.0f * std::fabs(p - 0.5f); break;
          case 1: lfo.output = p < 0.5f ? 1.0f : -1.0f; break;
          case 2: lfo.output = 2.0f * p - 1.0f; break;
          case 3: lfo.output = 1.0f - 2.0f * p; break;
          case 4: lfo.output = std::sin(kTwoPi * p); break;
          case 5: lfo.output = lfo.next_random; break;
          default:
            lfo.output = lfo.previous_random +
                         (lfo.next_random - lfo.previous_random) * (0.5f - 0.5f * std::cos(3.14159265f * p));
            break;
        }
      }
      glides_[0].step();
      glides_[1].step();

      const WaveMix plain3 = wave_mix(std::min(wave[2], 5), sm[kSmShape3], 0.0f, false);
      osc3_mod = naive_wave_value(osc_[2].phase, plain3);
      const float sources[11] = {0.0f,
                                 lfo_[0].output,
                                 lfo_[1].output,
                                 osc3_mod,
                                 filter_env_.level,
                                 amp_env_.level,
                                 reads_matrix_noise ? xorshift_value(matrix_noise_)
                                                    : (xorshift_step(matrix_noise_), 0.0f),
                                 velocity_,
                                 clamp_to((key_pitch_ - 60.0f) / 24.0f, -1.0f, 1.0f),
                                 wheel,
                                 aftertouch_};
      float m_pitch = 0, m_pitch2 = 0, m_cutoff = 0, m_res = 0, m_wave = 0, m_pwm = 0, m_drive = 0, m_amp = 1;
      for (std::size_t k = 0; k < active; ++k) {
        const float x = rows[k].depth * sources[std::min(rows[k].src, 10)];
        switch (rows[k].dst) {
          case 1: m_pitch += 24.0f * x; break;
          case 2: m_pitch2 += 24.0f * x; break;
          case 3: m_cutoff += 5.0f * x; break;
          case 4: m_res += x; break;
          case 5: m_wave += x; break;
          case 6: m_pwm += 0.45f * x; break;
          case 7: m_amp *= std::max(1.0f + x, 0.0f); break;
          case 8: m_drive += x; break;
          default: break;
        }
      }

      const float p_common = bend_st + base + glides_[0].value + m_pitch;
      const float p1 = drift_[0].stage2 * age * 0.09f + osc_offset[0] + p_common;
      const float p2 = drift_[1].stage2 * age * 0.09f + bend_st + base + glides_[1].value + m_pitch + osc_offset[1] + m_pitch2;
      auto pitch_to_inc = [R4](float p) { return increment_of(p, R4); };
      const float inc1 = inc_memo[0](p1, pitch_to_inc);
      const float inc2 = inc_memo[1](p2, pitch_to_inc);
      const float inc_sub = inc_memo[2](p1 - (sub_two_octaves ? 24.0f : 12.0f), pitch_to_inc);
      float inc3;
      if (osc3_low) {
        inc3 = 2.0f * std::exp2(low_offset3 + (osc3_keytrack ? (glides_[0].value - 60.0f) / 12.0f : 0.0f)) / R4;
      } else {
        inc3 = inc_memo[3](drift_[2].stage2 * age * 0.09f + (osc3_keytrack ? p_common : 60.0f + base) + osc_offset[2],
                           pitch_to_inc);
      }
      const WaveMix mix1 = wave_mix(wave[0], clamp_to(sm[kSmShape1] + m_wave, 0.0f, 1.0f), m_pwm, true);
      const WaveMix mix2 = wave_mix(wave[1], clamp_to(sm[kSmShape2] + m_wave, 0.0f, 1.0f), m_pwm, true);
      const WaveMix mix3 = osc3_low ? plain3 : wave_mix(wave[2], clamp_to(sm[kSmShape3] + m_wave, 0.0f, 1.0f), m_pwm, false);

      const float fenv_vel = v(r::env(0, r::env_velocity));
      const float aenv_vel = v(r::env(1, r::env_velocity));
      const float fenv_scale = accent_ * 0.45f + velocity_ * fenv_vel + (1.0f - fenv_vel);
      const float amp = m_amp * (velocity_ * aenv_vel + (1.0f - aenv_vel));
      const float cutoff_base = drift_[3].stage2 * age * 0.12f + m_cutoff +
                                (key_pitch_ + base - 60.0f) * keytrack_amount / 12.0f + sm[kSmCutoff] +
                                (velocity_ - 0.5f) * v(r::filter_velocity) * 2.0f;
      res_now = clamp_to(sm[kSmResonance] + m_res, 0.0f, 1.0f);
      const float k = 4.5f * res_now;
      const float input_gain = 1.0f + sm[kSmBassComp] * k;
      drive_now = clamp_to(sm[kSmDrive] + m_drive, 0.0f, 1.0f);
      const DriveGains dg = drive_memo(drive_now, [](float dv) {
        const float g = 0.5f * std::exp2(2.9f * dv);
        return DriveGains{g, 1.0f / std::sqrt(g)};
      });
      const float g_d = dg.g_d;
      const float drive_comp = dg.comp;
      const float fb_gain = 2.2f * sm[kSmFeedback] * sm[kSmFeedback];
      const float od = sm[kSmOutDrive];
      const OutGains og = out_memo(od, [](float o) {
        const float gain = 1.0f + 7.0f * o * o;
        return OutGains{gain, 1.0f / std::pow(gain, 0.6f), std::min(8.0f * o, 1.0f)};
      });
      const float od_gain = og.gain, od_makeup = og.makeup, od_blend = og.blend;
      const float sync_jump = mix2.pulse * (1.0f - (2.0f * mix2.width - 1.0f)) - mix2.saw - mix2.triangle;
      const float env_depth = sm[kSmEnvAmount] * 6.0f * fenv_scale;

      // The four ticks' phases, noise and envelope levels one after another, as each follows from
      // the last; then their waveforms and mix side by side, the filter tick by tick (its states
      // carry), and the amplifier side by side again.
      Lanes phases[3]{}, sync_fixes{}, sub_phases{}, noise{}, filter_levels{}, amp_levels{};
      LaneWords noise_words{};
      // Nothing but their steps moves the envelopes during the call, so once settled they stay.
      if (!envelopes_settled) envelopes_settled = filter_env_.settled() && amp_env_.settled();
      const float incs[3] = {inc1, inc2, inc3};
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) {
        bool wrapped1 = false;
        for (std::size_t o = 0; o < 3; ++o) {
          BlepOscillator& osc = osc_[o];
          phases[o][t] = osc.phase;
          if (o == 1) {  // only osc 2 is ever hard-synced
            sync_fixes[t] = sync_fix(osc);
            osc.sync_pending = false;
          }
          osc.phase += incs[o];
          if (osc.phase >= 1.0f) {
            osc.phase -= 1.0f;
            if (osc.phase >= 1.0f) osc.phase -= std::floor(osc.phase);
            if (o == 0) wrapped1 = true;
          }
        }
        if (osc2_sync && wrapped1) {
          const float frac = inc1 > 0.0f ? std::min(osc_[0].phase / inc1, 1.0f) : 0.0f;
          const float advanced = osc_[1].phase;
          const float since = inc2 * frac;
          osc_[1].phase = since - std::floor(since);
          const float before_at = advanced - since;
          const float before = naive_wave_value(before_at - std::floor(before_at), mix2);
          if (std::fabs(sync_jump - before) > 1e-6f) {
            osc_[1].sync_pending = true;
            osc_[1].sync_step = sync_jump - before;
            osc_[1].sync_fraction = frac;
          }
        }
        sub_phases[t] = sub_phase_;
        sub_phase_ += inc_sub;
        if (sub_phase_ >= 1.0f) sub_phase_ -= std::floor(sub_phase_);

        noise_words[t] = xorshift_step(noise_state_);
        if (!envelopes_settled) {
          filter_env_.step();
          amp_env_.step();
        }
        filter_levels[t] = filter_env_.level;
        amp_levels[t] = amp_env_.level;
      }
      const Lanes white = xorshift_units(noise_words);
      noise = 0.7f * white;
      if (pink) {
        for (int t = 0; t < 4; ++t) {
          const float w = white[t];
          pink_b0_ = 0.99765f * pink_b0_ + 0.0990460f * w;
          pink_b1_ = 0.96300f * pink_b1_ + 0.2965164f * w;
          pink_b2_ = 0.57f * pink_b2_ + 1.0526913f * w;
          noise[t] = (pink_b0_ + pink_b1_ + pink_b2_ + 0.1848f * w) * 0.25f * 2.2f;
        }
      }
      const Lanes o1 = blep_wave_lanes(phases[0], inc1, mix1, Lanes{});
      const Lanes o2 = blep_wave_lanes(phases[1], inc2, mix2, sync_fixes);
      const Lanes o3 = blep_wave_lanes(phases[2], inc3, mix3, Lanes{});
      Lanes sub{};
      if (sub_sine) {
        for (int t = 0; t < 4; ++t) sub[t] = std::sin(kTwoPi * sub_phases[t]);
      } else {
        sub = (sub_phases < 0.5f ? splat(1.0f) : splat(-1.0f)) + 2.0f * blep(sub_phases, inc_sub) -
              2.0f * blep(wrap01(sub_phases + 0.5f), inc_sub);
      }
      const Lanes mixed = (o1 * sm[kSmMix1] + o2 * sm[kSmMix2] + o3 * sm[kSmMix3] + sub * sm[kSmMixSub] +
                           noise * sm[kSmMixNoise]) * 0.45f;
      // The loop's return is a chain through the last tick's filter; with the loop off it adds a
      // zero (a NaN return comes from states already NaN, which carry it to the output anyway),
      // so the chain is left out and the ticks' inputs are saturated side by side.
      const bool feedback_loop = fb_gain != 0.0f;
      const Lanes driven = soft_clip(mixed * g_d);

      Lanes taps{};
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) {
        const float x =
            feedback_loop ? soft_clip((mixed[t] + soft_clip(1.6f * feedback_sample_) * fb_gain) * g_d) : driven[t];
        cutoff_hz = cutoff_memo(filter_levels[t] * env_depth + cutoff_base, [&](float octaves) {
          return clamp_to(kMiddleC * std::exp2(octaves), 8.0f, 0.45f * R4);
        });
        // Zero-delay-feedback ladder: four trapezoidal one-poles solved together with the feedback.
        const Ladder& lad = ladder_memo(double(cutoff_hz), [&](double fc) {
          return Ladder(static_cast<float>(std::tan(M_PI * clamp_to(fc / double(R4), 1e-6, 0.49))));
        });
        const double loop_gain = loop_memo(double(k) * lad.G4, [](double q) { return 1.0 / (1.0 + q); });
        // The feedback subtracts k times the states' sum. While the filter holds still that sum was
        // carried from the last tick as a part known early plus a multiple of the last input, so
        // the tick waits on that input through one multiply and one subtraction.
        double pre;
        if (lad.G == held_G) {
          pre = (double(x * input_gain) - double(k) * carried_sum) * loop_gain -
                double(k) * lad.carried_input * loop_gain * last_u;
        } else {
          pre = (double(x * input_gain) - double(k) * lad.sum(stages)) * loop_gain;
        }
        held_G = lad.G;
        const float u = soft_clip(static_cast<float>(pre));
        last_u = u;
        carried_sum = lad.carried_sum(stages);
        F64x4 y;
        lad.outputs(stages, u, y);
        stages = y + (y - stages);
        feedback_sample_ = static_cast<float>(y[3]);
        taps[t] = static_cast<float>(y[slope]);
      }
      Lanes amped = taps * drive_comp * amp_levels * amp * 4.5f;
      if (od > 1e-5f) amped += (soft_clip(od_gain * amped) * od_makeup - amped) * od_blend;
      std::memcpy(ticks + 4 * j, &amped, sizeof amped);
      fx_levels[j] = {sm[kSmDelayFeedback], sm[kSmDelayMix], sm[kSmSpringMix], sm[kSmLevel]};
    }
    stage_a_.process_block(ticks, 2 * count, halves);
    stage_b_.process_block(halves, count, voices);

    for (std::size_t j = 0; j < count; ++j) {
      const float voice = voices[j];
      const FxLevels& fx = fx_levels[j];
      float left = voice, right = voice;
      if (delay_active) {
        CalmyrDelay& d = delay_;
        const std::size_t N = d.buffer.size();
        const float tgt = delay_seconds * R;
        if (d.time <= 0.0f) d.time = tgt;
        d.time += 8.0f / R * (tgt - d.time);
        const float wow = wows[j];
        auto tap = [&](float delay) {
          const double dd = std::min(std::max(double(delay), 1.0), double(N - 3));
          const double pos = double(N) + double(d.write_index) - dd;
          const double fl = std::floor(pos);
          // pos lies in [write_index + 3, N + write_index - 1]: one subtraction wraps it.
          std::size_t i = static_cast<std::size_t>(fl);
          if (i >= N) i -= N;
          const std::size_t next = i + 1 == N ? 0 : i + 1;
          const float a0 = d.buffer[i];
          return a0 + (d.buffer[next] - a0) * static_cast<float>(pos - fl);
        };
        const float tl = tap(d.time + wow);
        const float tr = tap(R * 0.0007f + 0.8f * wow + 1.012f * d.time);
        d.lowpass += (tl - d.lowpass) * delay_lp;
        d.highpass += delay_hp * (d.lowpass - d.highpass);
        d.buffer[d.write_index] = soft_clip((d.lowpass - d.highpass) * fx.delay_feedback * 1.1f) + voice;
        d.write_index = d.write_index + 1 == N ? 0 : d.write_index + 1;
        left = voice + tl * fx.delay_mix;
        right = voice + tr * fx.delay_mix;
      }
      lefts[j] = left;
      rights[j] = right;
      spring_wets[j] = fx.spring_mix;
    }
    if (spring_active) spring_.process(lefts, rights, spring_wets, count, spring_damp, spring_fb);
    for (std::size_t j = 0; j < count; ++j) {
      const float left = output_knee(lefts[j] * fx_levels[j].level);
      const float right = output_knee(rights[j] * fx_levels[j].level);
      out_l[first + j] = left;
      out_r[first + j] = right;
      peak = nan_max(peak, nan_max(std::fabs(left), std::fabs(right)));
    }
  }

  s1_ = stages[0];
  s2_ = stages[1];
  s3_ = stages[2];
  s4_ = stages[3];

  TapSet& taps = meters_.set();
  taps.set_value(kReadPeak, nan_max(taps.value(kReadPeak), peak));
  taps.set_value(kReadCutoffHz, cutoff_hz);
  taps.set_value(kReadPitch1, base + glides_[0].value);
  taps.set_value(kReadPitch2, base + glides_[1].value);
  taps.set_value(kReadLfo1, lfo_[0].output);
  taps.set_value(kReadLfo2, lfo_[1].output);
  taps.set_value(kReadOsc3Mod, osc3_mod);
  taps.set_value(kReadResonance, res_now);
  taps.set_value(kReadDrive, drive_now);

  if (!amp_env_.active() && peak < 1e-5f && held_count_ == 0 && !clock_.running())
    silence_ += n;
  else
    silence_ = 0;
  const float sleep_after = (delay_active || spring_active) ? 4.0f : 0.05f;
  if (silence_ > saturating_cast<std::uint64_t>(sleep_after * R)) {
    idle_ = true;
    clear_tails();
  }
}

}  // namespace hm
