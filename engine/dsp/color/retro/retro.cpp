/*
 * Sets up and controls the retro effect: buffers, filter designs, parameter targets and the
 * cleared state. prepare sizes the delay lines and designs the filters for the sample rate, so it
 * has to run again when the rate changes. apply_params sets smoother targets, except for the noise
 * type and wobble rate, which switch at once. design_tone and design_magnetic each turn one
 * control value into coefficients shared by all channels. reset silences what is stored but keeps
 * designs and targets.
 */
#include "engine/dsp/color/retro/retro.h"

#include "engine/dsp/color/retro/retro_span.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {
namespace {

// NaN equals no value, itself included, so a last_tone_ or last_magnetic_ holding it cannot match
// a control value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<double, Retro::kRoomLines> kRoomSeconds{0.0137, 0.0193, 0.0239, 0.0291};

// A name's value as f32, or the fallback when the map lacks it or holds NaN: a NaN would stay in
// its smoother for good.
float value_or(const ParamMap& map, std::string_view name, float fallback) {
  const float v = param_f32(map, name, fallback);
  return v != v ? fallback : v;
}

// 1 - e^(-n / (T x rate)): the share of the distance a glide of time constant T covers per n frames.
float glide_coef(float seconds, float rate, float frames = 1.0f) {
  return 1.0f - std::exp(-frames / (seconds * rate));
}

}  // namespace

Retro::Retro()
    : span_(std::make_unique<RetroSpan>()), meters_(TapSet::make(3, 1)), last_tone_(kNaN), last_magnetic_(kNaN) {
  // The pitch tap shows the signed pitch itself, one plain sample per point.
  meters_.set_hold(0, -std::numeric_limits<float>::infinity(), true);
}

Retro::~Retro() = default;

void Retro::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  const double rate = sample_rate;

  // The lines cover 20 ms: the 6 ms rest delay plus the widest swing of the wobble.
  const std::size_t span = saturating_cast<std::size_t>(0.02 * rate);
  // A power of two lets a position wrap with a bitwise AND on mask_: at 48 kHz, 960 samples become
  // 1024 and the mask is 1023. The wobble lines hold kLineGuard samples beyond that span.
  const std::size_t length = span == 0 ? 1 : std::bit_ceil(span);
  for (auto& line : wobble_lines_) line.assign(length + kLineGuard, 0.0f);
  for (auto& line : dry_lines_) line.assign(length, 0.0f);
  mask_ = length - 1;
  write_pos_ = 0;
  // At 48 kHz this is 288 samples; the delay starts at the same whole number that is kept as the
  // latency.
  latency_samples_ = round_to<std::uint64_t>(0.006 * rate);
  delay_ = static_cast<float>(latency_samples_);
  for (std::size_t i = 0; i < kRoomLines; ++i) {
    // About 658 to 1397 samples at 48 kHz; the minimum of 1 keeps a line from being empty at very
    // low rates.
    room_lines_[i].assign(std::max<std::size_t>(1, saturating_cast<std::size_t>(kRoomSeconds[i] * rate)), 0.0f);
    room_pos_[i] = 0;
  }

  const BiquadCoeffs dust = biquad_design(BiquadKind::BandPass, sample_rate, 2500.0f, 0.5f, 0.0f);
  const BiquadCoeffs rumble = biquad_design(BiquadKind::LowPass, sample_rate, 28.0f, 0.707f, 0.0f);
  const BiquadCoeffs hiss_cut = biquad_design(BiquadKind::HighPass, sample_rate, 1800.0f, 0.6f, 0.0f);
  const BiquadCoeffs hiss_lift = biquad_design(BiquadKind::HighShelf, sample_rate, 7000.0f, 0.6f, 4.0f);
  for (auto& c : channels_) {
    c.dust_band_pass.coeffs = dust;
    c.rumble_low_pass.coeffs = rumble;
    c.hiss_high_pass.coeffs = hiss_cut;
    c.hiss_shelf.coeffs = hiss_lift;
    c.oversampler.set(sample_rate, 2);
  }

  const float frame_coef = glide_coef(0.025f, sample_rate);
  for (Control c : {kNoise, kWobble, kDistort, kDigital, kSpace, kMagnetic, kMix, kOutput, kBits, kRate})
    controls_[c].coef = frame_coef;
  controls_[kTransport].coef = glide_coef(0.06f, sample_rate);
  // Sized for one step per 32 frames: at 48 kHz 1 - e^(-32/1200) is about 0.026, against 0.0008
  // for a single frame, so the glide keeps its 25 ms time constant.
  controls_[kTone].coef = glide_coef(0.025f, sample_rate, 32.0f);
  drift_coef_ = glide_coef(0.35f, sample_rate);
  dropout_coef_ = glide_coef(0.015f, sample_rate);
  room_pole_ = std::exp(-2.0f * std::numbers::pi_v<float> * 2600.0f / sample_rate);

  // Both designs read sample_rate_, so they follow its update, and start from where the smoothers
  // stand. Neither writes last_tone_ or last_magnetic_, which stay NaN.
  last_tone_ = last_magnetic_ = kNaN;
  design_tone(controls_[kTone].value);
  design_magnetic(controls_[kMagnetic].value);
  meters_.prepare(sample_rate);
}

void Retro::apply_params(const ParamMap& params) {
  // Scales the six module amounts and nothing else: at 0.5 a wobble of 0.2 heads for 0.1, while
  // tone, mix, bits, rate and output keep their own values.
  const float master = clamp_to(value_or(params, "magnitude", 1.0f), 0.0f, 1.0f);
  constexpr struct {
    Control control;
    std::string_view name;
    float fallback;
  } kModules[] = {{kNoise, "noise", 0.15f},   {kWobble, "wobble", 0.2f}, {kDistort, "distort", 0.15f},
                  {kDigital, "digital", 0.0f}, {kSpace, "space", 0.1f},   {kMagnetic, "magnetic", 0.2f}};
  for (const auto& m : kModules)
    controls_[m.control].set_target(clamp_to(value_or(params, m.name, m.fallback), 0.0f, 1.0f) * master);
  noise_type_ = static_cast<std::uint8_t>(clamp_to(round_to<int>(value_or(params, "noise_type", 0.0f)), 0, 3));
  // Wider than the catalog's range on purpose: hosts and inner uses may go past it.
  wobble_rate_ = clamp_to(value_or(params, "wobble_rate_hz", 0.6f), 0.05f, 8.0f);
  controls_[kBits].set_target(clamp_to(value_or(params, "bits", 10.0f), 2.0f, 24.0f));
  controls_[kRate].set_target(nan_max(param_f32(params, "rate_hz", 12000.0f), 100.0f));
  controls_[kMix].set_target(clamp_to(value_or(params, "mix", 1.0f), 0.0f, 1.0f));
  controls_[kOutput].set_target(db_to_gain(value_or(params, "output_db", 0.0f)));
  controls_[kTone].set_target(clamp_to(value_or(params, "tone", -0.15f), -1.0f, 1.0f));
}

void Retro::design_tone(float tone) {
  BiquadCoeffs low, high;
  if (tone < 0.0f) {
    // The power gives equal frequency ratios for equal moves: tone -1 reaches 1600 Hz, the
    // fallback of -0.15 about 13.7 kHz. The high-pass rests at 10 Hz meanwhile.
    low = biquad_design(BiquadKind::LowPass, sample_rate_, 20000.0f * std::pow(0.08f, -tone), 0.707f, 0.0f);
    high = biquad_design(BiquadKind::HighPass, sample_rate_, 10.0f, 0.707f, 0.0f);
  } else {
    // The mirror case: 0 gives 10 Hz, 0.5 about 77 Hz and 1 gives 600 Hz, with the low-pass
    // resting at 20 kHz.
    high = biquad_design(BiquadKind::HighPass, sample_rate_, 10.0f * std::pow(60.0f, tone), 0.707f, 0.0f);
    low = biquad_design(BiquadKind::LowPass, sample_rate_, 20000.0f, 0.707f, 0.0f);
  }
  for (auto& c : channels_) {
    c.tone_low_pass.coeffs = low;
    c.tone_high_pass.coeffs = high;
  }
  // Near the middle neither filter runs, so a flat tone is exactly flat.
  tone_low_pass_on_ = tone < -0.01f;
  tone_high_pass_on_ = tone > 0.01f;
}

void Retro::design_magnetic(float amount) {
  // At amount 0 the peak has 0 dB gain and the low-pass sits at 20 kHz; at 1 the peak lifts 85 Hz
  // by 4 dB and the low-pass falls to 9 kHz.
  const BiquadCoeffs bump = biquad_design(BiquadKind::Peak, sample_rate_, 85.0f, 1.1f, 4.0f * amount);
  const BiquadCoeffs top =
      biquad_design(BiquadKind::LowPass, sample_rate_, 20000.0f * std::pow(0.45f, amount), 0.6f, 0.0f);
  for (auto& c : channels_) {
    c.head_bump.coeffs = bump;
    c.tape_low_pass.coeffs = top;
  }
}

void Retro::reset() {
  for (auto* lines : {&wobble_lines_, &dry_lines_})
    for (auto& line : *lines) std::fill(line.begin(), line.end(), 0.0f);
  for (auto& line : room_lines_) std::fill(line.begin(), line.end(), 0.0f);
  room_damp_.fill(0.0f);
  for (auto& c : channels_) {
    c.oversampler.clear();
    for (Biquad* b : {&c.hiss_high_pass, &c.hiss_shelf, &c.dust_band_pass, &c.rumble_low_pass, &c.head_bump,
                      &c.tape_low_pass, &c.tone_low_pass, &c.tone_high_pass})
      b->clear();
    c.held = 0.0f;
  }
  crackle_ = 0.0f;
  // The rest state of a gain is 1, not 0 like the other memories here.
  dropout_gain_ = dropout_target_ = 1.0f;
  dropout_countdown_ = 0;
}

}  // namespace hm
