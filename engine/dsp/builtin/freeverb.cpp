#include "engine/dsp/builtin/freeverb.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/util/lanes.h"
#include "engine/util/line_runs.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

namespace {

// Samples a bank works through at a time. Every line is longer than a stretch (see stretch_,
// set in prepare), so the samples a stretch reads from a line were all written before it
// began: a line's reads, its recursion and its writes can each run over the whole stretch.
constexpr std::size_t kStretch = 64;
constexpr std::size_t kCombs = COMB_TUNING.size();
constexpr std::size_t kAllpasses = ALLPASS_TUNING.size();

static_assert(kCombs == 8, "the combs of a side fill the eight lanes of one vector");

}  // namespace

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
  stretch_ = kStretch;
  for (std::size_t side = 0; side < 2; ++side) {
    for (const Comb& c : combs_[side]) stretch_ = std::min(stretch_, c.buffer.size());
    for (const Allpass& a : allpasses_[side]) stretch_ = std::min(stretch_, a.buffer.size());
  }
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

// One comb step for the eight combs in the lanes of a vector: the damping recursion takes what
// each comb's line gave, and the row becomes what each writes back.
[[gnu::always_inline]] inline void comb_step(Lanes8& row, Lanes8& store, float feed, float feedback, float damp1,
                                             float damp2) {
  store = row * damp2 + store * damp1;
  row = store * feedback + feed;
}

// One bank over n samples (at most a stretch, at most the shortest line): the eight combs in
// parallel on the mono feed t, their outputs summed in comb order, then the four allpasses in
// series; the result goes to x.
HM_VECTOR_CLONES void run_bank(std::span<Comb> combs, std::span<Allpass> allpasses, const float* t, std::size_t n,
                               float feedback, float damp1, float damp2, float* x) {
  // Each comb's stretch as a run of its own: in its line where the stretch does not reach the
  // line's end, else gathered into scratch and put back afterwards. A stretch reads each sample
  // of a line before writing it, and no sample twice.
  float scratch[kCombs][kStretch];
  float* cols[kCombs];
  std::size_t from[kCombs];
  unsigned gathered = 0;
  Lanes8 store;
  for (std::size_t j = 0; j < kCombs; ++j) {
    float* line = combs[j].buffer.data();
    const std::size_t size = combs[j].buffer.size();
    from[j] = static_cast<std::size_t>(combs[j].index);
    if (n <= size - from[j]) {
      cols[j] = line + from[j];
    } else {
      cols[j] = scratch[j];
      gathered |= 1u << j;
      each_run(size, from[j], n, [&](std::size_t at, std::size_t k0, std::size_t len) {
        std::copy_n(line + at, len, scratch[j] + k0);
      });
    }
    combs[j].index = run_end(size, from[j], n);
    // The next stretch starts where this one ends: its samples are asked for now.
    __builtin_prefetch(line + std::min<std::size_t>(combs[j].index + n, size - 1), 1);
    store[j] = combs[j].filter_store;
  }
  // Eight samples at a time in registers: the combs' outputs summed, turned so that lane j of
  // row k is comb j at sample k, run through the recursions, turned back and written.
  std::size_t k = 0;
  for (; k + kCombs <= n; k += kCombs) {
    Lanes8 r[kCombs];
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kCombs; ++j) load_lanes(r[j], cols[j] + k);
    Lanes8 sum = Lanes8{} + r[0];
    for (std::size_t j = 1; j < kCombs; ++j) sum = sum + r[j];
    store_lanes(x + k, sum);
    transpose8(r);
    for (std::size_t i = 0; i < kCombs; ++i) comb_step(r[i], store, t[k + i], feedback, damp1, damp2);
    transpose8(r);
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kCombs; ++j) store_lanes(cols[j] + k, r[j]);
  }
  // The last samples of a stretch that is not whole rows of eight, one at a time.
  for (; k < n; ++k) {
    Lanes8 row;
    float sum = 0.0f;
    for (std::size_t j = 0; j < kCombs; ++j) {
      row[j] = cols[j][k];
      sum += cols[j][k];
    }
    x[k] = sum;
    comb_step(row, store, t[k], feedback, damp1, damp2);
    for (std::size_t j = 0; j < kCombs; ++j) cols[j][k] = row[j];
  }
  for (std::size_t j = 0; j < kCombs; ++j) {
    combs[j].filter_store = store[j];
    if (gathered >> j & 1) {
      float* line = combs[j].buffer.data();
      each_run(combs[j].buffer.size(), from[j], n, [&](std::size_t at, std::size_t k0, std::size_t len) {
        std::copy_n(scratch[j] + k0, len, line + at);
      });
    }
  }
  // The allpasses in series, each line's stretch as one or two runs. Where the stretch is whole
  // rows of eight and reaches no line's end, all four go eight samples at a time in registers.
  float* line[kAllpasses];
  std::size_t at[kAllpasses], size[kAllpasses];
  bool straight = n % kCombs == 0;
  for (std::size_t a = 0; a < kAllpasses; ++a) {
    line[a] = allpasses[a].buffer.data();
    size[a] = allpasses[a].buffer.size();
    at[a] = static_cast<std::size_t>(allpasses[a].index);
    straight = straight && n <= size[a] - at[a];
    allpasses[a].index = run_end(size[a], at[a], n);
    __builtin_prefetch(line[a] + std::min<std::size_t>(allpasses[a].index + n, size[a] - 1), 1);
  }
  if (straight) {
    for (std::size_t k = 0; k < n; k += kCombs) {
      Lanes8 v;
      load_lanes(v, x + k);
#pragma GCC unroll 4
      for (std::size_t a = 0; a < kAllpasses; ++a) {
        float* b = line[a] + at[a] + k;
        Lanes8 old;
        load_lanes(old, b);
        store_lanes(b, Lanes8(v + old * 0.5f));
        v = old - v;
      }
      store_lanes(x + k, v);
    }
    return;
  }
  for (std::size_t a = 0; a < kAllpasses; ++a) {
    each_run(size[a], at[a], n, [&](std::size_t from, std::size_t k0, std::size_t len) {
      float* __restrict b = line[a] + from;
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
  const float wet = wet_, dry = 1.0f - wet_;
  const std::size_t run = stretch_;
  // The pre-delay is read where it was written predelay_samples_ ago. One at least a stretch
  // long reads nothing the same stretch writes, so its reads and its writes go as runs.
  float* const predelay = predelay_.data();
  std::uint64_t pos = predelay_pos_;
  std::uint64_t read = (pos + ring - predelay_samples_) % ring;
  const bool runs = predelay_samples_ >= run && predelay_samples_ < ring;
  // Both wet filters have the same coefficients (see apply_params): one section in two lanes.
  BiquadLanes wet_filter = BiquadLanes::load(wet_filter_[0], wet_filter_[1]);
  float t[kStretch], u[kStretch], v[kStretch];
  for (std::size_t at = 0; at < left.size(); at += run) {
    const std::size_t n = std::min(run, left.size() - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    if (runs) {
      read = each_run(ring, read, n, [&](std::size_t from, std::size_t k0, std::size_t len) {
        std::copy_n(predelay + from, len, t + k0);
      });
      pos = each_run(ring, pos, n, [&](std::size_t to, std::size_t k0, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) predelay[to + i] = (l[k0 + i] + r[k0 + i]) * 0.015f;
      });
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        t[i] = predelay[read];
        predelay[pos] = (l[i] + r[i]) * 0.015f;
        if (++pos == ring) pos = 0;
        if (++read == ring) read = 0;
      }
    }
    run_bank(combs_[0], allpasses_[0], t, n, feedback, damp1, damp2, u);
    run_bank(combs_[1], allpasses_[1], t, n, feedback, damp1, damp2, v);
    // The wet filters carry from sample to sample, the width matrix, the meters' values (to
    // their taps a stretch at a time) and the mix do not.
    for (std::size_t i = 0; i < n; ++i) {
      const StereoLanes w = wet_filter.process(StereoLanes{u[i], v[i]});
      u[i] = w[0];
      v[i] = w[1];
    }
    float wet_l[kStretch], wet_r[kStretch], in_peak[kStretch], wet_peak[kStretch];
    for (std::size_t i = 0; i < n; ++i) {
      wet_l[i] = u[i] * wet1 + v[i] * wet2;
      wet_r[i] = v[i] * wet1 + u[i] * wet2;
      in_peak[i] = nan_max(std::abs(l[i]), std::abs(r[i]));
      wet_peak[i] = 3.0f * nan_max(std::abs(wet_l[i]), std::abs(wet_r[i]));
    }
    for (std::size_t i = 0; i < n; ++i) l[i] = wet_l[i] * wet * 3.0f + l[i] * dry;
    for (std::size_t i = 0; i < n; ++i) r[i] = wet_r[i] * wet * 3.0f + r[i] * dry;
    taps_.push_block(kInputTap, in_peak, n);
    taps_.push_block(kWetTap, wet_peak, n);
  }
  wet_filter.store(wet_filter_[0], wet_filter_[1]);
  predelay_pos_ = pos;
}

void Freeverb::reset() {
  for (auto& bank : combs_) clear_lines(bank);
  for (auto& bank : allpasses_) clear_lines(bank);
  std::fill(predelay_.begin(), predelay_.end(), 0.0f);
  for (Biquad& f : wet_filter_) f.clear();
}

}  // namespace hm
