#include "engine/dsp/filters/oversampler.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/util/vector_clones.h"

namespace hm {

namespace {
// Pole-pair Qs 1 / (2 cos theta) of a 12th-order Butterworth, highest first.
constexpr std::array<float, 6> kButterworthQ{3.8306487f, 1.3065629f, 0.8213397f,
                                             0.6302362f, 0.5411961f, 0.5043145f};
}  // namespace

void Oversampler::set(float sample_rate, unsigned factor) {
  const unsigned f = factor == 0 ? 1u : std::min(factor, 4u);
  if (f == factor_ && sample_rate == sample_rate_) return;
  factor_ = f;
  sample_rate_ = sample_rate;
  const float cutoff = std::min(0.45f * sample_rate, 22000.0f);
  const float design_rate = static_cast<float>(f) * sample_rate;
  for (std::size_t i = 0; i < up_.size(); ++i) {
    up_[i].coeffs = biquad_design(BiquadKind::LowPass, design_rate, cutoff, kButterworthQ[i], 0.0f);
    down_[i].coeffs = up_[i].coeffs;
    up_[i].clear();
    down_[i].clear();
  }
}

namespace {

// The six sections of both channels' chains as three vectors of four lanes (section 2q left
// and right, then section 2q + 1 left and right), run as a pipeline: at step t section s works
// on sample t - s, on what section s - 1 gave at the step before. Each lane does the arithmetic
// of Biquad::process on the same values in the same order, so the results are the same to the
// bit as running the sections one after another; but no lane idles, and a step waits on one
// section, not on six in a row.
using Keep = std::int32_t __attribute__((vector_size(16)));

// Three vectors of sections side by side, lanes of type Lanes; Mask is the matching integer vector.
template <class Lanes, class Mask>
struct SectionLanes {
  Lanes b0[3], b1[3], b2[3], a1[3], a2[3], z1[3], z2[3];

  // One step of all the sections; where `keep` is set a lane's section has no sample at this
  // step and its state stays as it was.
  template <bool kPartial>
  [[gnu::always_inline]] void step(const Lanes* x, Lanes* y, const Mask* keep) {
    for (std::size_t q = 0; q < 3; ++q) {
      const Lanes out = b0[q] * x[q] + z1[q];
      const Lanes n1 = b1[q] * x[q] - a1[q] * out + z2[q];
      const Lanes n2 = b2[q] * x[q] - a2[q] * out;
      if constexpr (kPartial) {
        z1[q] = keep[q] ? z1[q] : n1;
        z2[q] = keep[q] ? z2[q] : n2;
      } else {
        z1[q] = n1;
        z2[q] = n2;
      }
      y[q] = out;
    }
  }
};

struct Cascade : SectionLanes<StereoLanes, Keep> {

  Cascade(const std::array<Biquad, 6>& left, const std::array<Biquad, 6>& right) {
    for (std::size_t q = 0; q < 3; ++q) {
      const Biquad &l0 = left[2 * q], &l1 = left[2 * q + 1], &r0 = right[2 * q], &r1 = right[2 * q + 1];
      // Both channels share the left chain's design, as the pair forms always have.
      b0[q] = StereoLanes{l0.coeffs.b0, l0.coeffs.b0, l1.coeffs.b0, l1.coeffs.b0};
      b1[q] = StereoLanes{l0.coeffs.b1, l0.coeffs.b1, l1.coeffs.b1, l1.coeffs.b1};
      b2[q] = StereoLanes{l0.coeffs.b2, l0.coeffs.b2, l1.coeffs.b2, l1.coeffs.b2};
      a1[q] = StereoLanes{l0.coeffs.a1, l0.coeffs.a1, l1.coeffs.a1, l1.coeffs.a1};
      a2[q] = StereoLanes{l0.coeffs.a2, l0.coeffs.a2, l1.coeffs.a2, l1.coeffs.a2};
      z1[q] = StereoLanes{l0.z1, r0.z1, l1.z1, r1.z1};
      z2[q] = StereoLanes{l0.z2, r0.z2, l1.z2, r1.z2};
    }
  }
  void store(std::array<Biquad, 6>& left, std::array<Biquad, 6>& right) const {
    for (std::size_t q = 0; q < 3; ++q) {
      left[2 * q].z1 = z1[q][0], right[2 * q].z1 = z1[q][1], left[2 * q + 1].z1 = z1[q][2], right[2 * q + 1].z1 = z1[q][3];
      left[2 * q].z2 = z2[q][0], right[2 * q].z2 = z2[q][1], left[2 * q + 1].z2 = z2[q][2], right[2 * q + 1].z2 = z2[q][3];
    }
  }
  // n samples through the chains: input(t) gives sample t (lanes 0 and 1), out[t] receives the
  // result (lanes 2 and 3 zero). out may be the memory input reads: sample t is read before
  // any result at or after t is written.
  static constexpr std::size_t kDepth = 6;
  // kFilling[t]: the lanes of sections above t; kDone[e]: the lanes of sections up to e.
  static constexpr Keep kNone{0, 0, 0, 0}, kAll{-1, -1, -1, -1}, kFirst{-1, -1, 0, 0}, kSecond{0, 0, -1, -1};
  static constexpr Keep kFilling[kDepth - 1][3] = {{kSecond, kAll, kAll},
                                                   {kNone, kAll, kAll},
                                                   {kNone, kSecond, kAll},
                                                   {kNone, kNone, kAll},
                                                   {kNone, kNone, kSecond}};
  static constexpr Keep kDone[kDepth - 1][3] = {{kFirst, kNone, kNone},
                                                {kAll, kNone, kNone},
                                                {kAll, kFirst, kNone},
                                                {kAll, kAll, kNone},
                                                {kAll, kAll, kFirst}};

  template <class Input>
  void run(std::size_t n, Input input, StereoLanes* out) {
    StereoLanes x[3], y[3] = {};
    for (std::size_t t = 0; t < n + kDepth - 1; ++t) {
      const StereoLanes in = t < n ? input(t) : StereoLanes{};
      x[0] = __builtin_shufflevector(in, y[0], 0, 1, 4, 5);
      x[1] = __builtin_shufflevector(y[0], y[1], 2, 3, 4, 5);
      x[2] = __builtin_shufflevector(y[1], y[2], 2, 3, 4, 5);
      if (t >= kDepth - 1 && t < n) {
        step<false>(x, y, nullptr);
      } else {  // filling the pipeline (sections beyond t wait) or draining it (sections up to t - n are done)
        Keep keep[3];
        for (std::size_t q = 0; q < 3; ++q) {
          keep[q] = Keep{};
          if (t < kDepth - 1) keep[q] |= kFilling[t][q];
          if (t >= n) keep[q] |= kDone[t - n][q];
        }
        step<true>(x, y, keep);
      }
      if (t >= kDepth - 1) out[t - (kDepth - 1)] = StereoLanes{y[2][2], y[2][3], 0.0f, 0.0f};
    }
  }
};

// Both chains of both channels at once, eight lanes a vector: lanes 0 to 3 the up chain as in
// Cascade (section 2q left and right, then 2q + 1), lanes 4 to 7 the down chain alike. Each
// lane still does Biquad::process's arithmetic on the same values in the same order.
using Octet = float __attribute__((vector_size(32)));
using Keep8 = std::int32_t __attribute__((vector_size(32)));

struct PairedCascade : SectionLanes<Octet, Keep8> {

  PairedCascade(const std::array<Biquad, 6>& up_l, const std::array<Biquad, 6>& up_r,
                const std::array<Biquad, 6>& down_l, const std::array<Biquad, 6>& down_r) {
    for (std::size_t q = 0; q < 3; ++q) {
      const Biquad &u0 = up_l[2 * q], &u1 = up_l[2 * q + 1], &d0 = down_l[2 * q], &d1 = down_l[2 * q + 1];
      // Filled lane by lane: an eight-lane vector passed by value changes the calling convention
      // between the plain and the AVX2 builds.
      for (std::size_t lane = 0; lane < 8; ++lane) {
        const bool low = (lane & 3) < 2;
        const Biquad& design = lane < 4 ? (low ? u0 : u1) : (low ? d0 : d1);
        const std::array<Biquad, 6>& states = lane < 4 ? (lane & 1 ? up_r : up_l) : (lane & 1 ? down_r : down_l);
        const Biquad& state = states[2 * q + (low ? 0 : 1)];
        b0[q][lane] = design.coeffs.b0, b1[q][lane] = design.coeffs.b1, b2[q][lane] = design.coeffs.b2;
        a1[q][lane] = design.coeffs.a1, a2[q][lane] = design.coeffs.a2;
        z1[q][lane] = state.z1, z2[q][lane] = state.z2;
      }
    }
  }
  // The state of one chain (0 up, 1 down) back into its sections.
  void store(std::size_t chain, std::array<Biquad, 6>& left, std::array<Biquad, 6>& right) const {
    const std::size_t o = 4 * chain;
    for (std::size_t q = 0; q < 3; ++q) {
      left[2 * q].z1 = z1[q][o], right[2 * q].z1 = z1[q][o + 1];
      left[2 * q + 1].z1 = z1[q][o + 2], right[2 * q + 1].z1 = z1[q][o + 3];
      left[2 * q].z2 = z2[q][o], right[2 * q].z2 = z2[q][o + 1];
      left[2 * q + 1].z2 = z2[q][o + 2], right[2 * q + 1].z2 = z2[q][o + 3];
    }
  }
  // A chain with nothing to do runs on silence from a silent state, which keeps it silent and
  // free of subnormals; its own state is put back by `store` from the sections it came from.
  void silence(std::size_t chain) {
    const Keep8 mine = chain == 0 ? Keep8{-1, -1, -1, -1, 0, 0, 0, 0} : Keep8{0, 0, 0, 0, -1, -1, -1, -1};
    for (std::size_t q = 0; q < 3; ++q) z1[q] = mine ? Octet{} : z1[q], z2[q] = mine ? Octet{} : z2[q];
  }
};

}  // namespace

HM_VECTOR_CLONES void Oversampler::up_down_pair(Oversampler& left, Oversampler& right, const float* xl,
                                                const float* xr, std::size_t frames, StereoLanes* up_out,
                                                StereoLanes* down_io, std::size_t down_n) {
  const unsigned f = left.factor_;
  if (f < 2) {
    for (std::size_t i = 0; i < frames; ++i) up_out[i] = StereoLanes{xl[i], xr[i], 0, 0};
    return;
  }
  constexpr std::size_t kDepth = 6;
  const std::size_t up_n = frames * f;
  PairedCascade chain(left.up_, right.up_, left.down_, right.down_);
  // An idle chain never drains: it runs to the end on silence.
  const std::size_t steps = std::max(up_n, down_n) + kDepth - 1;
  const std::size_t up_end = up_n == 0 ? steps : up_n, down_end = down_n == 0 ? steps : down_n;
  if (up_n == 0) chain.silence(0);
  if (down_n == 0) chain.silence(1);
  // The section of each lane, and where each chain's samples end.
  static constexpr Keep8 kSection[3] = {{0, 0, 1, 1, 0, 0, 1, 1}, {2, 2, 3, 3, 2, 2, 3, 3}, {4, 4, 5, 5, 4, 4, 5, 5}};
  const auto up_stop = static_cast<std::int32_t>(up_end), down_stop = static_cast<std::int32_t>(down_end);
  const Keep8 ends{up_stop, up_stop, up_stop, up_stop, down_stop, down_stop, down_stop, down_stop};
  const float gain = static_cast<float>(f), tiny = 1e-20f;
  Octet y[3] = {};
  std::size_t frame = 0;
  unsigned sub = 0;
  for (std::size_t t = 0; t < steps; ++t) {
    // The zeros stuffed between frames still carry the 1e-20, as in up_pair.
    float ul = 0.0f, ur = 0.0f, dl = 0.0f, dr = 0.0f;
    if (t < up_n) {
      ul = ur = tiny;
      if (sub == 0) ul = xl[frame] * gain + tiny, ur = xr[frame] * gain + tiny;
      if (++sub == f) sub = 0, ++frame;
    }
    if (t < down_n) dl = down_io[t][0] + tiny, dr = down_io[t][1] + tiny;
    const Octet in{ul, ur, 0.0f, 0.0f, dl, dr, 0.0f, 0.0f};
    Octet x[3];
    x[0] = __builtin_shufflevector(in, y[0], 0, 1, 8, 9, 4, 5, 12, 13);
    x[1] = __builtin_shufflevector(y[0], y[1], 2, 3, 8, 9, 6, 7, 12, 13);
    x[2] = __builtin_shufflevector(y[1], y[2], 2, 3, 8, 9, 6, 7, 12, 13);
    if (t >= kDepth - 1 && t < up_end && t < down_end) {
      chain.step<false>(x, y, nullptr);
    } else {
      // Section s works on sample t - s: it waits while that is before the first sample and
      // stands still once it is past the last.
      const Keep8 now = Keep8{} + static_cast<std::int32_t>(t);
      Keep8 keep[3];
      for (std::size_t q = 0; q < 3; ++q) keep[q] = ~((now >= kSection[q]) & (now - kSection[q] < ends));
      chain.step<true>(x, y, keep);
    }
    if (t >= kDepth - 1) {
      const std::size_t at = t - (kDepth - 1);
      if (at < up_n) up_out[at] = StereoLanes{y[2][2], y[2][3], 0.0f, 0.0f};
      if (at < down_n) down_io[at] = StereoLanes{y[2][6], y[2][7], 0.0f, 0.0f};
    }
  }
  if (up_n != 0) chain.store(0, left.up_, right.up_);
  if (down_n != 0) chain.store(1, left.down_, right.down_);
}

void Oversampler::up_pair(Oversampler& left, Oversampler& right, const float* xl, const float* xr,
                          std::size_t frames, StereoLanes* out) {
  const unsigned f = left.factor_;
  if (f < 2) {
    for (std::size_t i = 0; i < frames; ++i) out[i] = StereoLanes{xl[i], xr[i], 0, 0};
    return;
  }
  Cascade chain(left.up_, right.up_);
  const float gain = static_cast<float>(f);
  const StereoLanes tiny = StereoLanes{} + 1e-20f;
  // Sub-sample t is frame t / f; the zeros stuffed between frames still carry the 1e-20.
  std::size_t frame = 0;
  unsigned sub = 0;
  chain.run(frames * f, [&](std::size_t) {
    const StereoLanes v = sub == 0 ? StereoLanes{xl[frame] * gain, xr[frame] * gain, 0, 0} + tiny : tiny;
    if (++sub == f) sub = 0, ++frame;
    return v;
  }, out);
  chain.store(left.up_, right.up_);
}

void Oversampler::down_pair(Oversampler& left, Oversampler& right, StereoLanes* io, std::size_t n) {
  if (left.factor_ < 2) return;
  Cascade chain(left.down_, right.down_);
  const StereoLanes tiny = StereoLanes{} + 1e-20f;
  chain.run(n, [&](std::size_t t) { return io[t] + tiny; }, io);
  chain.store(left.down_, right.down_);
}

}  // namespace hm
