#include "engine/dsp/vocoder/vocoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/tap/tap.h"
#include "engine/dsp/tune/scales.h"
#include "engine/dsp/vocoder/rows.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {
namespace {

constexpr std::size_t kBandsPerBlock = 32;

// Limited to lo..hi; a NaN takes lo.
float limit(float v, float lo, float hi) { return nan_min(nan_max(v, lo), hi); }
int limit_int(float v, int lo, int hi) { return std::clamp(round_to<int>(v), lo, hi); }

float one_pole(double seconds, double rate) { return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate))); }

// A second-order all-pass at f (held below 0.4 × rate) with quality q.
BiquadCoeffs all_pass(double freq, double q, double rate) {
  const double f = std::min(0.4 * rate, freq);
  const double w = 2.0 * std::numbers::pi * f / rate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double norm = 1.0 + alpha;
  const auto outer = static_cast<float>((1.0 - alpha) / norm), middle = static_cast<float>(-2.0 * std::cos(w) / norm);
  return {outer, middle, 1.0f, middle, outer};
}

// White noise in [-1, 1) from a 32-bit xorshift state.
float white_noise(std::uint32_t& state) {
  std::uint32_t x = state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state = x;
  return static_cast<float>(x >> 8) * 0x1p-23f - 1.0f;
}

void clear_if_tiny(Biquad& b) {
  if (std::fabs(b.z1) < 1e-20f && std::fabs(b.z2) < 1e-20f) b.clear();
}

}  // namespace

Vocoder::Vocoder()
    : taps_(std::make_shared<TapSet>(ring_buffers(std::array<std::size_t, 2>{kScopeTapLength, kScopeTapLength}))) {
  prepare(48000.0f, 1024);
}

void Vocoder::prepare(float sample_rate, std::size_t) {
  rate_ = sample_rate;
  detector_.prepare(sample_rate);
  detector_.set_range(65.0f, 1000.0f);
  detector_.reset();
  consonant_high_.coeffs = biquad_design(BiquadKind::HighPass, sample_rate, 4500.0f, 0.707f, 0.0f);
  consonant_low_.coeffs = biquad_design(BiquadKind::LowPass, sample_rate, 1200.0f, 0.707f, 0.0f);
  // Phase-spreading all-passes that smear the band sum's ringing onsets.
  constexpr double kCorners[kAllPassSections] = {240, 610, 1500, 3300, 6400};
  constexpr double kQs[kAllPassSections] = {0.9, 1.1, 1.3, 1.5, 1.7};
  for (int i = 0; i < kAllPassSections; ++i)
    all_pass_l_[i].coeffs = all_pass_r_[i].coeffs = all_pass(kCorners[i], kQs[i], sample_rate);
  tap_block_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::floor(std::floor(sample_rate / 50.0f) / 16.0f)));
  taps_->sample_rate.store(sample_rate);
  taps_->points_per_second.store(sample_rate / (16.0f * static_cast<float>(tap_block_)));
  carrier_.prepare(sample_rate);
  bands_.prepare(sample_rate, settings_);
  reset();
}

void Vocoder::apply_params(const ParamMap& params) {
  auto get = [&](std::string_view name) {
    double fallback = 0.0;
    for (const ParamSpec& p : vocoder_info.params)
      if (p.name == name) fallback = p.default_value;
    return param_f32(params, name, fallback);
  };
  VocoderSettings s;
  s.sidechain_carrier = round_to<int>(get("carrier")) > 0;
  s.notes = static_cast<CarrierNotes>(limit_int(get("notes"), 0, 3));
  s.chord = limit_int(get("chord"), 0, 5);
  // Not held to the catalog's range; the bound only keeps the note arithmetic inside an int.
  s.root = std::clamp(round_to<int>(get("root")), -100000, 100000);
  s.octave = limit_int(get("octave"), -2, 2);
  s.snap = limit(get("snap"), 0.0f, 1.0f);
  s.glide_ms = nan_max(get("glide_ms"), 1.0f);
  s.follow_project = get("follow_project") > 0.5f;
  s.key = limit_int(get("key"), 0, 11);
  s.scale = limit_int(get("scale"), 0, 12);
  s.wave = static_cast<CarrierWave>(limit_int(get("wave"), 0, 3));
  s.detune = limit(get("detune"), 0.0f, 1.0f);
  s.noise = limit(get("noise"), 0.0f, 1.0f);
  s.bands = limit_int(get("bands"), 8, 32);
  s.low_hz = limit(get("low_hz"), 50.0f, 500.0f);
  s.high_hz = limit(get("high_hz"), 2000.0f, 16000.0f);
  s.formant = limit(get("formant"), -12.0f, 12.0f);
  s.sharpness = limit(get("sharpness"), 0.0f, 1.0f);
  s.clarity = limit(get("clarity"), 0.0f, 1.0f);
  s.consonants = limit(get("consonants"), 0.0f, 1.0f);
  s.attack_ms = nan_max(get("attack_ms"), 0.5f);
  s.release_ms = nan_max(get("release_ms"), 5.0f);
  s.freeze = get("freeze") > 0.5f;
  s.gate_db = get("gate_db");
  s.tilt_db = limit(get("tilt_db"), -12.0f, 12.0f);
  s.width = limit(get("width"), 0.0f, 1.0f);
  s.mix = limit(get("mix"), 0.0f, 1.0f);
  s.output_gain = db_to_gain(get("output_db"));

  // The project's key wins when followed and the host names one.
  const auto project_key = params.find(std::string_view("_pkey"));
  if (s.follow_project && project_key != params.end() && project_key->second >= 0.0) {
    s.key = saturating_cast<int>(project_key->second) % 12;
    const auto project_scale = params.find(std::string_view("_pscale"));
    s.scale = project_scale == params.end() ? 2 : std::clamp(saturating_cast<int>(project_scale->second), 0, 12);
  }
  const std::uint16_t bits = tune::scale_mask(static_cast<std::size_t>(s.scale), static_cast<unsigned>(s.key));
  for (int pc = 0; pc < 12; ++pc) s.mask[pc] = (bits >> pc) & 1u;

  settings_ = s;
  if (s.bands == bands_.count()) bands_.design(settings_);
}

void Vocoder::reset() {
  detector_.reset();
  bands_.reset();
  bands_.cancel_pending();
  carrier_.reset();
  consonant_high_.clear();
  consonant_low_.clear();
  env_high_ = env_low_ = consonant_ = power_ = gate_ = detected_ = 0.0f;
  for (auto* chain : {&all_pass_l_, &all_pass_r_})
    for (Biquad& b : *chain) b.clear();
  fade_ = 1.0f;
  mix_smoothed_ = settings_.mix;
  output_smoothed_ = settings_.output_gain;
  control_phase_ = 0;
}

void Vocoder::take_event(const NoteEvent& ev) {
  if (settings_.notes == CarrierNotes::Midi) carrier_.note_event(ev);
}

void Vocoder::control_tick() {
  carrier_.control_tick(settings_);
  bands_.control_upkeep(settings_);
  TapSet& t = *taps_;
  const int count = bands_.count();
  t.set_value(0, static_cast<float>(count));
  t.set_value(1, detected_);
  t.set_value(2, carrier_.lowest_pitch());
  t.set_value(3, static_cast<float>(carrier_.pitch_classes()));
  t.set_value(4, consonant_);
  t.set_value(7, gate_);
  if (++tap_counter_ < tap_block_) return;
  tap_counter_ = 0;
  // Both taps always advance by one whole block, so block k of each belongs to the same moment.
  for (int i = 0; i < static_cast<int>(kBandsPerBlock); ++i)
    t.taps[0].write(i < count ? bands_.modulator_envelope(i) * gate_ : 0.0f);
  for (int i = 0; i < static_cast<int>(kBandsPerBlock); ++i) {
    const float peak = bands_.take_peak(i);
    t.taps[1].write(i < count ? peak : 0.0f);
  }
}

void Vocoder::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = std::min(left.size(), right.size());
  const bool host_carrier = settings_.sidechain_carrier && ctx.sidechain.has_value();
  taps_->set_value(8, host_carrier ? 1.0f : 0.0f);
  const double rate = rate_;
  const float c5 = one_pole(0.005, rate), c10 = one_pole(0.010, rate), c15 = one_pole(0.015, rate);
  const float c1_5 = one_pole(0.0015, rate);
  const auto open = static_cast<float>(std::exp(-1.0 / (0.002 * rate)));
  const auto close = static_cast<float>(std::exp(-1.0 / (0.080 * rate)));
  const float threshold = db_to_gain(settings_.gate_db);
  const VocoderSettings& s = settings_;

  // Events are taken at the frame their offset names. A list out of offset order is searched
  // per frame; a sorted one (what the shell sends) is walked once.
  const std::span<const NoteEvent> events = ctx.events;
  const bool sorted = std::is_sorted(events.begin(), events.end(),
                                     [](const NoteEvent& a, const NoteEvent& b) { return a.offset < b.offset; });
  std::size_t next_event = 0;
  auto take_events_at = [&](std::size_t k) {
    if (sorted) {
      for (; next_event < events.size() && events[next_event].offset <= k; ++next_event) take_event(events[next_event]);
    } else {
      for (const NoteEvent& ev : events)
        if (ev.offset == k) take_event(ev);
    }
  };

  // The frames run between control ticks: voices, band gains and designs change only at a tick
  // (or where a band-count change switches), so each run's carrier and bands are made in one go.
  constexpr int kRun = 16;
  float carrier_run[kRun], m_run[kRun], e_run[kRun], gate_run[kRun], fade_run[kRun], wet_l[kRun], wet_r[kRun];
  float in_peak = 0.0f, out_peak = 0.0f;
  BiquadLanes pass[kAllPassSections];
  for (int i = 0; i < kAllPassSections; ++i) pass[i] = BiquadLanes::load(all_pass_l_[i], all_pass_r_[i]);
  for (std::size_t k = 0; k < n;) {
    take_events_at(k);
    if (control_phase_ == 0) control_tick();
    const int run = static_cast<int>(std::min<std::size_t>(n - k, kRun - control_phase_));
    control_phase_ = (control_phase_ + static_cast<std::uint32_t>(run)) % kRun;
    // Driven directly, input is held as the shell holds it: the squares in the envelope, gate and
    // pitch arithmetic stay inside the float range, so a stray huge sample dies away as a loud one.
    for (int i = 0; i < run; ++i) left[k + i] = playable_input(left[k + i]), right[k + i] = playable_input(right[k + i]);
    const float activity = host_carrier ? 1.0f : carrier_.activity();
    if (!host_carrier) carrier_.render(carrier_run, run);

    // Events and the detector first (they reach the carrier's choices for the next tick), then
    // the per-sample arithmetic with its state in locals.
    const float run_offset = offset_;
    for (int i = 0; i < run; ++i) {
      if (i > 0) take_events_at(k + i);
      const float m = (left[k + i] + right[k + i]) / 2.0f - offset_;
      offset_ = -offset_;
      m_run[i] = m;
      if (detector_.push(m)) {
        if (detector_.voiced() && detector_.period() > 0.0f) {
          detected_ = 12.0f * std::log2(detector_.rate() / detector_.period() / 440.0f) + 69.0f;
          carrier_.pitch_frame(detected_, s);
        } else {
          detected_ = 0.0f;
        }
      }
    }
    {
      Biquad high = consonant_high_, low = consonant_low_;
      float env_high = env_high_, env_low = env_low_, consonant = consonant_, power = power_, gate = gate_;
      float offset = run_offset;
      std::uint32_t noise_state = noise_state_;
      for (int i = 0; i < run; ++i) {
        const float m = m_run[i];
        offset = -offset;  // as it stands after this frame's modulator
        const float h = high.process(m), l = low.process(m);
        env_high += c5 * (std::fabs(h) - env_high);
        env_low += c5 * (std::fabs(l) - env_low);
        // 0..1 by min and max rather than branches: the ratio swings across 0 all the time.
        const float sibilance =
            std::min(std::max((3.0f * env_high - env_low) / (3.0f * env_high + env_low + 1e-6f), 0.0f), 1.0f);
        consonant += c5 * (sibilance - consonant);
        power += c10 * (m * m - power);

        const float gate_target = (s.freeze || std::sqrt(power) > threshold) ? 1.0f : 0.0f;
        gate = gate_target + (gate - gate_target) * (gate_target > gate ? open : close);
        gate_run[i] = gate;

        // Noise takes over from the carrier on consonants and, with `noise`, as breath; the
        // synth's noise stops when no voice sounds.
        const float carrier =
            host_carrier ? (playable_input(ctx.sidechain->left[k + i]) + playable_input(ctx.sidechain->right[k + i])) / 2.0f
                         : carrier_run[i];
        const float c = consonant * s.consonants * 0.7f;
        const float noise = white_noise(noise_state);
        e_run[i] = (1.0f - c) * (1.0f - s.noise) * carrier + activity * (c + 0.5f * s.noise) * noise + offset;
      }
      consonant_high_ = high, consonant_low_ = low;
      env_high_ = env_high, env_low_ = env_low, consonant_ = consonant, power_ = power, gate_ = gate;
      noise_state_ = noise_state;
    }

    // The wet signal fades out while a band-count change waits; once it is down the bank
    // switches, so the frames after that run on the new bands.
    int done = 0;
    float fade = fade_;
    bool pending = bands_.change_pending();
    for (int i = 0; i < run; ++i) {
      fade += c1_5 * ((pending ? 0.0f : 1.0f) - fade);
      fade_run[i] = fade;
      if (pending && fade < 0.001f) {
        bands_.process_run(m_run + done, e_run + done, wet_l + done, wet_r + done, i + 1 - done, s.freeze);
        bands_.change_band_count(s);
        pending = false;
        done = i + 1;
      }
    }
    fade_ = fade;
    bands_.process_run(m_run + done, e_run + done, wet_l + done, wet_r + done, run - done, s.freeze);

    float mix = mix_smoothed_, out_gain = output_smoothed_;
    for (int i = 0; i < run; ++i) {
      StereoLanes v{wet_l[i], wet_r[i], 0.0f, 0.0f};
      for (BiquadLanes& p : pass) v = p.process(v);
      mix += c15 * (s.mix - mix);
      out_gain += c15 * (s.output_gain - out_gain);
      const float w = fade_run[i] * gate_run[i] * mix, dry = 1.0f - mix;
      const float out_l = (v[0] * w + left[k + i] * dry) * out_gain;
      const float out_r = (v[1] * w + right[k + i] * dry) * out_gain;
      left[k + i] = out_l;
      right[k + i] = out_r;
      in_peak = std::max(in_peak, std::fabs(m_run[i]));
      out_peak = std::max(out_peak, std::max(std::fabs(out_l), std::fabs(out_r)));
    }
    mix_smoothed_ = mix, output_smoothed_ = out_gain;
    k += static_cast<std::size_t>(run);
  }
  // Events at or past the end of the call (and all of a call without frames) still count, in
  // order, so that no note-off is lost and no voice is left sounding.
  if (sorted) {
    for (; next_event < events.size(); ++next_event) take_event(events[next_event]);
  } else {
    for (const NoteEvent& ev : events)
      if (ev.offset >= n) take_event(ev);
  }

  for (int i = 0; i < kAllPassSections; ++i) pass[i].store(all_pass_l_[i], all_pass_r_[i]);
  for (Biquad* b : {&consonant_high_, &consonant_low_}) clear_if_tiny(*b);
  for (auto* chain : {&all_pass_l_, &all_pass_r_})
    for (Biquad& b : *chain) clear_if_tiny(b);
  taps_->set_value(5, std::max(taps_->value(5), in_peak));
  taps_->set_value(6, std::max(taps_->value(6), out_peak));
}

}  // namespace hm
