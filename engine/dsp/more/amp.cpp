/*
 * Runs both channels through filter sections and tanh stages, each channel with filter memories of
 * its own. apply_params designs the coefficients with the rate that prepare stored, so prepare has
 * to come first. process cuts a block into short runs, and run_chunk takes each run through the
 * whole signal path while it raises the block's three peaks. Those peaks are published once the
 * block is done.
 */
#include "engine/dsp/more/amp.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"
#include "engine/util/tanh_loop.h"

namespace hm {

namespace {

// These are tanh(0.15) and tanh(0.1), the outputs that the stage biases alone would give. Change
// them together with the biases in run_chunk, or silence comes out as a constant offset.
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
  // Used as an index into the three-entry tables below, so the model must be 0 to 2. apply_params
  // clamps it to that.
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
      // The first cabinet section is number 9, so sections 9 to 14 map to entries 0 to 5. The
      // limit holds larger numbers on the last entry.
      return kCabinet[std::min<std::size_t>(section - kCabinetFirst, 5)];
  }
}

// No meter taps and one scope tap, which is why process finds the scope at index 0.
Amp::Amp() : taps_(TapSet::make(0, 1)) {}

void Amp::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
}

void Amp::apply_params(const ParamMap& params) {
  const int m = round_to<int>(param_f32(params, "model", 1.0));
  // Clamped before the cast, so a model of 5 becomes HighGain.
  model_ = static_cast<AmpModel>(std::clamp(m, 0, 2));
  gain_ = db_to_gain(param_f32(params, "gain_db", 24.0));
  cab_ = param_f32(params, "cab", 1.0) > 0.5f;
  // A map without level_db plays at -6 dB, not at the catalog's -10.
  level_ = db_to_gain(param_f32(params, "level_db", -6.0));
  const std::array<float, 4> tone{param_f32(params, "bass", 0.0), param_f32(params, "mid", 0.0),
                                  param_f32(params, "treble", 0.0), param_f32(params, "presence", 0.0)};
  for (std::size_t s = 0; s < kAmpSections; ++s) {
    const AmpSectionDesign d = amp_section_design(s, model_, tone);
    // Sections that the model or cabinet switch skips are designed too, so they are ready when
    // switched in. Only the coefficients are replaced, and the filter memories run on.
    const BiquadCoeffs c = biquad_design(d.kind, sample_rate_, d.freq_hz, d.q, d.gain_db);
    chains_[0][s].coeffs = c;
    chains_[1][s].coeffs = c;
  }
}

namespace {

// Peak magnitude of a run of samples, NaN left out.
float run_peak(float peak, const float* x, std::size_t n) {
  // The peak so far goes in and comes back, so nested calls give one peak over both channels.
  for (std::size_t i = 0; i < n; ++i) peak = nan_max(peak, std::abs(x[i]));
  return peak;
}

// One saturating stage over a run: tanh(a x + bias) + offset.
void saturate(float* x, std::size_t n, float a, float bias, float offset) {
  for (std::size_t i = 0; i < n; ++i) x[i] = tanh_loop(a * x[i] + bias) + offset;
}

}  // namespace

void Amp::run_section(std::size_t s, float* l, float* r, std::size_t n) {
  // Copies, so the filter memories stay in registers (the buffers might alias the object).
  Biquad a = chains_[0][s], b = chains_[1][s];
  for (std::size_t i = 0; i < n; ++i) {
    l[i] = a.process(l[i]);
    r[i] = b.process(r[i]);
  }
  // Stores the memories for the next run. Without this each run would restart the filters from old
  // state.
  chains_[0][s] = a;
  chains_[1][s] = b;
}

void Amp::run_chunk(float* l, float* r, std::size_t n) {
  peak_in_ = run_peak(run_peak(peak_in_, l, n), r, n);
  run_section(kInputHighPass, l, r, n);
  run_section(kPreDriveMid, l, r, n);
  for (std::size_t i = 0; i < n; ++i) {
    l[i] *= gain_;
    r[i] *= gain_;
  }
  // Measured after the gain and before the first tanh, so it shows how hard that stage is driven.
  peak_drive_ = run_peak(run_peak(peak_drive_, l, n), r, n);
  // The bias makes the two halves clip unevenly, with limits near +0.85 and -1.15, while the
  // offset keeps zero in at zero out.
  for (float* x : {l, r}) saturate(x, n, 1.0f, 0.15f, -kTanh015);
  run_section(kStage1Coupling, l, r, n);
  run_section(kStage1LowPass, l, r, n);
  // Clean ends with one tanh stage, Crunch adds a second, and HighGain has a harder second and a
  // third.
  if (model_ != AmpModel::Clean) {
    const float k = model_ == AmpModel::HighGain ? 6.0f : 2.5f;
    for (float* x : {l, r}) saturate(x, n, k, -0.1f, kTanh01);
    run_section(kStage2Coupling, l, r, n);
    if (model_ == AmpModel::HighGain)
      for (float* x : {l, r}) saturate(x, n, 2.5f, 0.0f, 0.0f);
  }
  for (std::size_t s = kToneBass; s <= kTonePresence; ++s) run_section(s, l, r, n);
  if (cab_)
    for (std::size_t s = kCabinetFirst; s < kAmpSections; ++s) run_section(s, l, r, n);
  for (std::size_t i = 0; i < n; ++i) {
    l[i] *= level_;
    r[i] *= level_;
  }
  peak_out_ = run_peak(run_peak(peak_out_, l, n), r, n);
}

void Amp::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  peak_in_ = peak_drive_ = peak_out_ = 0.0f;
  Tap& scope = taps_.set().taps[0];
  // Section by section over short runs of both channels: every section is its own recursion
  // in time, so the order gives what sample by sample would, while the two channels' chains
  // overlap in the pipeline and the saturating stages vectorise.
  constexpr std::size_t kRun = 64;
  // A block of 150 frames runs as 64, 64 and 22. The length comes from left alone, so right must
  // be at least as long.
  for (std::size_t done = 0; done < left.size(); done += kRun) {
    const std::size_t n = std::min(kRun, left.size() - done);
    float* l = left.data() + done;
    float* r = right.data() + done;
    run_chunk(l, r, n);
    for (std::size_t i = 0; i < n; ++i) scope.write((l[i] + r[i]) * 0.5f);
  }
  TapSet& set = taps_.set();
  set.set_value(kInputPeak, peak_in_);
  set.set_value(kDrivePeak, peak_drive_);
  set.set_value(kOutputPeak, peak_out_);
  // Comes after the readouts, so the meters still show the peaks of a block that triggers the
  // reset.
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
}

void Amp::reset() {
  // Clears the filter memories only; coefficients, gains and model stay as applied.
  for (auto& channel : chains_)
    for (Biquad& s : channel) s.clear();
}

}  // namespace hm
