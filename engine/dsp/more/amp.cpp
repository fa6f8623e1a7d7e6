#include "engine/dsp/more/amp.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr float kTanh015 = 0.14888504f;
constexpr float kTanh01 = 0.099668f;

// The speaker cabinet's fixed voicing.
constexpr AmpSectionDesign kCabinet[6] = {
    {BiquadKind::HighPass, 85.0f, 0.9f, 0.0f},  {BiquadKind::Peak, 115.0f, 1.2f, 3.0f},
    {BiquadKind::Peak, 420.0f, 1.0f, -3.5f},    {BiquadKind::Peak, 2700.0f, 1.3f, 4.0f},
    {BiquadKind::LowPass, 5200.0f, 0.8f, 0.0f}, {BiquadKind::LowPass, 6000.0f, 0.6f, 0.0f},
};

}  // namespace

AmpSectionDesign amp_section_design(std::size_t section, AmpModel model,
                                    const std::array<float, 4>& tone_db) {
  const auto m = static_cast<std::size_t>(model);
  switch (section) {
    case kInputHighPass:
      return {BiquadKind::HighPass, model == AmpModel::HighGain ? 140.0f : 90.0f, 0.707f, 0.0f};
    case kPreDriveMid: {
      constexpr float kBoost[3] = {2.0f, 6.0f, 9.0f};
      return {BiquadKind::Peak, 750.0f, 0.6f, kBoost[m]};
    }
    case kStage1Coupling:
      return {BiquadKind::HighPass, 160.0f, 0.707f, 0.0f};
    case kStage1LowPass: {
      constexpr float kCorner[3] = {9000.0f, 7500.0f, 6500.0f};
      return {BiquadKind::LowPass, kCorner[m], 0.707f, 0.0f};
    }
    case kStage2Coupling:
      return {BiquadKind::HighPass, 60.0f, 0.707f, 0.0f};
    case kToneBass:
      return {BiquadKind::LowShelf, 130.0f, 0.707f, tone_db[0]};
    case kToneMid:
      return {BiquadKind::Peak, 650.0f, 0.7f, tone_db[1]};
    case kToneTreble:
      return {BiquadKind::HighShelf, 3200.0f, 0.707f, tone_db[2]};
    case kTonePresence:
      return {BiquadKind::Peak, 4200.0f, 0.9f, tone_db[3]};
    default:
      return kCabinet[std::min<std::size_t>(section - kCabinetFirst, 5)];
  }
}

Amp::Amp() : taps_(TapSet::make(0, 1)) {}

void Amp::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
}

void Amp::apply_params(const ParamMap& params) {
  const int m = round_to<int>(param_f32(params, "model", 1.0));
  model_ = static_cast<AmpModel>(std::clamp(m, 0, 2));
  gain_ = db_to_gain(param_f32(params, "gain_db", 24.0));
  cab_ = param_f32(params, "cab", 1.0) > 0.5f;
  // A map without level_db plays at -6 dB, not at the catalog's -10.
  level_ = db_to_gain(param_f32(params, "level_db", -6.0));
  const std::array<float, 4> tone{param_f32(params, "bass", 0.0), param_f32(params, "mid", 0.0),
                                  param_f32(params, "treble", 0.0), param_f32(params, "presence", 0.0)};
  for (std::size_t s = 0; s < kAmpSections; ++s) {
    const AmpSectionDesign d = amp_section_design(s, model_, tone);
    const BiquadCoeffs c = biquad_design(d.kind, sample_rate_, d.freq_hz, d.q, d.gain_db);
    sections_[0][s].coeffs = c;
    sections_[1][s].coeffs = c;
  }
}

float Amp::run_sample(Chain& sec, float x, bool staged, bool high, float k) {
  peak_in_ = nan_max(peak_in_, std::abs(x));
  const float b = sec[kPreDriveMid].process(sec[kInputHighPass].process(x));
  const float d = gain_ * b;
  peak_drive_ = nan_max(peak_drive_, std::abs(d));
  const float s = tanh_f32(d + 0.15f) - kTanh015;
  float e = sec[kStage1LowPass].process(sec[kStage1Coupling].process(s));
  if (staged) {
    e = sec[kStage2Coupling].process(tanh_f32(k * e - 0.1f) + kTanh01);
    if (high) e = tanh_f32(2.5f * e);
  }
  float f = sec[kTonePresence].process(sec[kToneTreble].process(sec[kToneMid].process(sec[kToneBass].process(e))));
  if (cab_)
    for (std::size_t c = kCabinetFirst; c < kAmpSections; ++c) f = sec[c].process(f);
  const float y = level_ * f;
  peak_out_ = nan_max(peak_out_, std::abs(y));
  return y;
}

void Amp::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  peak_in_ = peak_drive_ = peak_out_ = 0.0f;
  const bool staged = model_ != AmpModel::Clean;
  const bool high = model_ == AmpModel::HighGain;
  const float k = high ? 6.0f : 2.5f;
  Tap& scope = taps_.set().taps[0];
  // The channels share nothing but the peaks, so running them side by side gives what left
  // then right would, with the two filter chains overlapping in the pipeline.
  // Local copies: the library calls in the loop cannot reach them, so the filter memories
  // need not go back to the object after every sample.
  Chain chain_l = sections_[0], chain_r = sections_[1];
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float yl = run_sample(chain_l, left[i], staged, high, k);
    const float yr = run_sample(chain_r, right[i], staged, high, k);
    left[i] = yl;
    right[i] = yr;
    scope.write((yl + yr) * 0.5f);
  }
  sections_[0] = chain_l;
  sections_[1] = chain_r;
  TapSet& set = taps_.set();
  set.set_value(kInputPeak, peak_in_);
  set.set_value(kDrivePeak, peak_drive_);
  set.set_value(kOutputPeak, peak_out_);
}

void Amp::reset() {
  for (auto& channel : sections_)
    for (Biquad& s : channel) s.clear();
}

}  // namespace hm
