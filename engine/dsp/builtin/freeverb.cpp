#include "engine/dsp/builtin/freeverb.h"

#include <algorithm>
#include <cmath>

#include "engine/util/lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

Freeverb::Freeverb(TapWriter taps) : taps_(std::move(taps)) {}

void Freeverb::prepare(float sample_rate) {
  sample_rate_ = sample_rate;
  const float scale = sample_rate / 44100.0f;
  for (std::uint32_t side = 0; side < 2; ++side) {
    const std::uint32_t offset = side * kStereoSpread;
    combs_[side] = build_combs(COMB_TUNING, offset, scale);
    allpasses_[side] = build_allpasses(ALLPASS_TUNING, offset, scale);
  }
  const std::size_t ring = saturating_cast<std::size_t>(std::floor(0.25f * sample_rate));
  std::vector<float>(ring, 0.0f).swap(predelay_);
  predelay_pos_ = 0;
  taps_.prepare(sample_rate);
}

void Freeverb::apply_params(const ParamMap& params) {
  size_ = param_f32(params, "size", 0.6);
  damping_ = param_f32(params, "damping", 0.4);
  width_ = param_f32(params, "width", 1.0);
  wet_ = param_f32(params, "mix", 0.2);
  const float ms = param_f32(params, "predelay_ms", 20.0);
  const std::uint64_t p = std::max<std::uint64_t>(1, saturating_cast<std::uint64_t>(ms * 0.001f * sample_rate_));
  const std::uint64_t ring = predelay_.size();
  predelay_samples_ = std::min<std::uint64_t>(p, ring < 3 ? 1 : ring - 1);
  const BiquadCoeffs hp =
      biquad_design(BiquadKind::HighPass, sample_rate_, param_f32(params, "low_cut", 200.0), 0.707f, 0.0f);
  for (Biquad& f : wet_filter_) f.coeffs = hp;
}

namespace {

// Samples a bank works through at a time. Every line is longer than a stretch (see the run
// length in process), so the samples a stretch reads from a line were all written before it
// began: a line's reads, its recursion and its writes can each run over the whole stretch.
constexpr std::size_t kStretch = 64;
constexpr std::size_t kCombs = COMB_TUNING.size();

static_assert(kCombs == 8, "the combs of a side fill the eight lanes of one vector");

// n samples of a line from its position on, as one or two runs around its end; f(run start
// in the line, offset in the stretch, run length). Returns the position after them.
template <typename F>
std::uint64_t each_run(std::size_t size, std::uint64_t index, std::size_t n, F&& f) {
  const std::size_t first = std::min<std::size_t>(n, size - index);
  f(index, 0, first);
  if (first < n) f(0, first, n - first);
  return index + n >= size ? index + n - size : index + n;
}

// Rows of eight combs to columns of eight samples and back: comb j's sample k, at cols[j][k],
// and rows[k][j] trade places for the first n samples.
template <bool kToRows>
[[gnu::always_inline]] inline void turn(float* const (&cols)[kCombs], Lanes8* rows, std::size_t n) {
  std::size_t k = 0;
  for (; k + kCombs <= n; k += kCombs) {
    Lanes8 r[kCombs];
    for (std::size_t j = 0; j < kCombs; ++j) {
      if constexpr (kToRows)
        load_lanes(r[j], cols[j] + k);
      else
        r[j] = rows[k + j];
    }
    transpose8(r);
    for (std::size_t j = 0; j < kCombs; ++j) {
      if constexpr (kToRows)
        rows[k + j] = r[j];
      else
        store_lanes(cols[j] + k, r[j]);
    }
  }
  for (; k < n; ++k)
    for (std::size_t j = 0; j < kCombs; ++j) {
      if constexpr (kToRows)
        rows[k][j] = cols[j][k];
      else
        cols[j][k] = rows[k][j];
    }
}

// One bank over n samples (at most a stretch, at most the shortest line): the eight combs in
// parallel on the mono feed t, their outputs summed in comb order, then the four allpasses in
// series; the result goes to x.
HM_VECTOR_CLONES void run_bank(std::span<Comb> combs, std::span<Allpass> allpasses, const float* t, std::size_t n,
                               float feedback, float damp1, float damp2, float* x) {
  // Each comb's stretch as a run of its own: in its line where the stretch does not reach the
  // line's end, else gathered into scratch and put back afterwards. Then side by side: lane j of
  // rows[k] is comb j at sample k. A stretch reads each sample of a line before writing it.
  float scratch[kCombs][kStretch];
  float* cols[kCombs];
  Lanes8 rows[kStretch];
  std::fill(x, x + n, 0.0f);
  Lanes8 store{};
  for (std::size_t j = 0; j < kCombs; ++j) {
    float* line = combs[j].buffer.data();
    const std::size_t size = combs[j].buffer.size();
    const std::size_t at = static_cast<std::size_t>(combs[j].index);
    if (n <= size - at) {
      cols[j] = line + at;
    } else {
      cols[j] = scratch[j];
      each_run(size, at, n, [&](std::size_t from, std::size_t k0, std::size_t len) {
        std::copy_n(line + from, len, scratch[j] + k0);
      });
    }
    for (std::size_t k = 0; k < n; ++k) x[k] += cols[j][k];
    store[j] = combs[j].filter_store;
  }
  turn<true>(cols, rows, n);
  // The damping recursions of the eight combs run in the lanes of one vector; each row becomes
  // what its comb writes back.
  for (std::size_t k = 0; k < n; ++k) {
    store = rows[k] * damp2 + store * damp1;
    rows[k] = store * feedback + t[k];
  }
  turn<false>(cols, rows, n);
  for (std::size_t j = 0; j < kCombs; ++j) {
    float* line = combs[j].buffer.data();
    combs[j].filter_store = store[j];
    const bool gathered = cols[j] == scratch[j];
    combs[j].index = each_run(combs[j].buffer.size(), combs[j].index, n,
                              [&](std::size_t at, std::size_t k0, std::size_t len) {
                                if (gathered) std::copy_n(scratch[j] + k0, len, line + at);
                              });
  }
  for (Allpass& ap : allpasses) {
    float* line = ap.buffer.data();
    ap.index = each_run(ap.buffer.size(), ap.index, n, [&](std::size_t at, std::size_t k0, std::size_t len) {
      float* __restrict b = line + at;
      float* __restrict v = x + k0;
      for (std::size_t k = 0; k < len; ++k) {
        const float old = b[k];
        b[k] = v[k] + old * 0.5f;
        v[k] = old - v[k];
      }
    });
  }
}

}  // namespace

void Freeverb::process(std::span<float> left, std::span<float> right) {
  const std::size_t ring = predelay_.size();
  if (ring == 0 || left.empty()) return;
  const float feedback = size_ * 0.28f + 0.7f;
  const float damp1 = damping_ * 0.4f;
  const float damp2 = 1.0f - damp1;
  const float wet1 = 0.5f + width_ / 2.0f;
  const float wet2 = 0.5f - width_ / 2.0f;
  std::size_t run = kStretch;
  for (std::size_t side = 0; side < 2; ++side) {
    for (const Comb& c : combs_[side]) run = std::min(run, c.buffer.size());
    for (const Allpass& a : allpasses_[side]) run = std::min(run, a.buffer.size());
  }
  // The pre-delay is read where it was written predelay_samples_ ago.
  std::uint64_t read = (predelay_pos_ + ring - predelay_samples_) % ring;
  float t[kStretch], u[kStretch], v[kStretch];
  for (std::size_t at = 0; at < left.size(); at += run) {
    const std::size_t n = std::min(run, left.size() - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
      t[i] = predelay_[read];
      predelay_[predelay_pos_] = (l[i] + r[i]) * 0.015f;
      if (++predelay_pos_ == ring) predelay_pos_ = 0;
      if (++read == ring) read = 0;
    }
    run_bank(combs_[0], allpasses_[0], t, n, feedback, damp1, damp2, u);
    run_bank(combs_[1], allpasses_[1], t, n, feedback, damp1, damp2, v);
    // The meters' values go to their taps a stretch at a time.
    float in_peak[kStretch], wet_peak[kStretch];
    for (std::size_t i = 0; i < n; ++i) {
      const float wu = wet_filter_[0].process(u[i]);
      const float wv = wet_filter_[1].process(v[i]);
      const float wet_l = wu * wet1 + wv * wet2;
      const float wet_r = wv * wet1 + wu * wet2;
      in_peak[i] = nan_max(std::abs(l[i]), std::abs(r[i]));
      wet_peak[i] = 3.0f * nan_max(std::abs(wet_l), std::abs(wet_r));
      l[i] = wet_l * wet_ * 3.0f + l[i] * (1.0f - wet_);
      r[i] = wet_r * wet_ * 3.0f + r[i] * (1.0f - wet_);
    }
    taps_.push_block(kInputTap, in_peak, n);
    taps_.push_block(kWetTap, wet_peak, n);
  }
}

void Freeverb::reset() {
  for (auto& bank : combs_) clear_lines(bank);
  for (auto& bank : allpasses_) clear_lines(bank);
  std::fill(predelay_.begin(), predelay_.end(), 0.0f);
  for (Biquad& f : wet_filter_) f.clear();
}

}  // namespace hm
