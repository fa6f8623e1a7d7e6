// Two neighbouring stereo bands through the chunk in one pass: the second band runs two frames
// behind the first, so their recursions run side by side in four-lane vectors. Each lane does
// the operations of the single-band path in the same order, so the result is the same.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/eq/equalizer.h"
#include "engine/dsp/eq/svf_lanes.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

using namespace eq_lanes;

struct QuadSection {
  Quad a1, a2, a3, m0, m1, m2;
};

// The helpers pass four-lane values by reference: only the loop itself is built for AVX2.
void set_lanes(Quad& out, double p, double q) { out = Quad{p, p, q, q}; }

void set_section(QuadSection& out, const SvfSection& p, const SvfSection& q) {
  set_lanes(out.a1, p.a1, q.a1);
  set_lanes(out.a2, p.a2, q.a2);
  set_lanes(out.a3, p.a3, q.a3);
  set_lanes(out.m0, p.m0, q.m0);
  set_lanes(out.m1, p.m1, q.m1);
  set_lanes(out.m2, p.m2, q.m2);
}

void set_state(QuadState& out, const SvfState& pa, const SvfState& pb, const SvfState& qa, const SvfState& qb) {
  out.ic1 = Quad{pa.ic1, pb.ic1, qa.ic1, qb.ic1};
  out.ic2 = Quad{pa.ic2, pb.ic2, qa.ic2, qb.ic2};
}

// SvfSection::tick of a second-order section, per lane.
inline void tick4(const QuadSection& s, QuadState& st, const Quad& x, Quad& y) {
  const Quad t = x - st.ic2;
  const Quad bp = s.a1 * st.ic1 + s.a2 * t;
  const Quad lp = st.ic2 + s.a2 * st.ic1 + s.a3 * t;
  st.ic1 = 2.0 * bp - st.ic1;
  st.ic2 = 2.0 * lp - st.ic2;
  y = s.m0 * x + s.m1 * bp + s.m2 * lp;
}

// The lanes of the band that idled this frame go back to where they were.
void keep_lanes(QuadState& st, const QuadState& before, bool first_band) {
  const int from = first_band ? 0 : 2;
  for (int l = from; l < from + 2; ++l) {
    st.ic1[l] = before.ic1[l];
    st.ic2[l] = before.ic2[l];
  }
}

// One pass's running values: both bands' coefficients, states and envelopes.
struct PairRun {
  QuadSection s, d;
  Quad fade;
  QuadState st, dst;
  Pair envelope, release;  // first band, second band
  bool dyn_p, dyn_q;
  Pair prev1, prev2;  // the first band's output one and two frames before
};

// Frame i of the first band beside frame i - 2 of the second. Two frames apart, the second band
// never waits on an output of the same or the previous step, so a step costs about one
// recursion. At either end one band idles and its lanes keep their states.
template <bool Detect, bool Edge>
[[gnu::always_inline]] inline void pair_frame(PairRun& r, double* w, std::size_t i, bool p_runs, bool q_runs) {
  Pair in{0, 0};
  if (!Edge || p_runs) std::memcpy(&in, w + 2 * i, sizeof in);
  const Quad x{in[0], in[1], r.prev2[0], r.prev2[1]};
  QuadState before{}, det_before{};
  if constexpr (Edge) {
    before = r.st;
    det_before = r.dst;
  }
  if constexpr (Detect) {
    Quad level;
    tick4(r.d, r.dst, x, level);
    // Each band hears the louder of its channels. Both envelopes move; only a dynamic band's is
    // kept, and at either end the idle band's stays.
    const Pair left{std::fabs(level[0]), std::fabs(level[2])}, right{std::fabs(level[1]), std::fabs(level[3])};
    const Pair followed = follow_peak(r.envelope, larger(left, right), r.release);
    if constexpr (Edge) {
      if (p_runs) r.envelope[0] = followed[0];
      if (q_runs) r.envelope[1] = followed[1];
    } else {
      r.envelope = followed;
    }
  }
  Quad y;
  tick4(r.s, r.st, x, y);
  const Quad out = x + (y - x) * r.fade;
  if constexpr (Edge) {
    if (!p_runs) {
      keep_lanes(r.st, before, true);
      keep_lanes(r.dst, det_before, true);
    }
    if (!q_runs) {
      keep_lanes(r.st, before, false);
      keep_lanes(r.dst, det_before, false);
    }
  }
  if (!Edge || q_runs) {
    const Pair done{out[2], out[3]};
    std::memcpy(w + 2 * (i - 2), &done, sizeof done);
  }
  r.prev2 = r.prev1;
  r.prev1 = Pair{out[0], out[1]};
}

template <bool Detect>
[[gnu::always_inline]] inline void pair_frames(PairRun& r, double* w, std::size_t n) {
  for (std::size_t i = 0; i < 2 && i < n; ++i) pair_frame<Detect, true>(r, w, i, true, false);
  if (n == 1) r.prev2 = r.prev1;  // no step in which neither band runs
  for (std::size_t i = 2; i < n; ++i) pair_frame<Detect, false>(r, w, i, true, true);
  for (std::size_t i = std::max<std::size_t>(n, 2); i < n + 2; ++i) pair_frame<Detect, true>(r, w, i, false, true);
}

// A band of two sections: step i runs the first section on frame i and the second on frame
// i - 2, which the first finished two steps before, then blends the band's input of that frame
// with it. At either end one section idles and its lanes keep their states.
template <bool Edge>
[[gnu::always_inline]] inline void cascade_frame(const QuadSection& s, QuadState& st, const Quad& fade, Pair& prev1,
                                                 Pair& prev2, double* w, std::size_t i, bool first_runs,
                                                 bool second_runs) {
  Pair in{0, 0};
  if (!Edge || first_runs) std::memcpy(&in, w + 2 * i, sizeof in);
  const Quad x{in[0], in[1], prev2[0], prev2[1]};
  QuadState before{};
  if constexpr (Edge) before = st;
  Quad y;
  tick4(s, st, x, y);
  if constexpr (Edge) {
    if (!first_runs) keep_lanes(st, before, true);
    if (!second_runs) keep_lanes(st, before, false);
  }
  if (!Edge || second_runs) {
    Pair dry;
    std::memcpy(&dry, w + 2 * (i - 2), sizeof dry);
    const Pair wet{y[2], y[3]};
    const Pair f{fade[2], fade[3]};
    const Pair done = dry + (wet - dry) * f;
    std::memcpy(w + 2 * (i - 2), &done, sizeof done);
  }
  prev2 = prev1;
  prev1 = Pair{y[0], y[1]};
}

}  // namespace

HM_VECTOR_CLONES void Equalizer::run_band_cascade(EqBandState& b, std::size_t n) {
  QuadSection s;
  set_section(s, b.sections[0], b.sections[1]);
  QuadState st;
  set_state(st, b.states_a[0], b.states_b[0], b.states_a[1], b.states_b[1]);
  Quad fade;
  set_lanes(fade, b.fade, b.fade);
  Pair prev1{0, 0}, prev2{0, 0};
  double* w = work_.data();
  for (std::size_t i = 0; i < 2 && i < n; ++i) cascade_frame<true>(s, st, fade, prev1, prev2, w, i, true, false);
  if (n == 1) prev2 = prev1;  // no step in which neither section runs
  for (std::size_t i = 2; i < n; ++i) cascade_frame<false>(s, st, fade, prev1, prev2, w, i, true, true);
  for (std::size_t i = std::max<std::size_t>(n, 2); i < n + 2; ++i)
    cascade_frame<true>(s, st, fade, prev1, prev2, w, i, false, true);
  b.states_a[0] = {st.ic1[0], st.ic2[0]};
  b.states_b[0] = {st.ic1[1], st.ic2[1]};
  b.states_a[1] = {st.ic1[2], st.ic2[2]};
  b.states_b[1] = {st.ic1[3], st.ic2[3]};
}

HM_VECTOR_CLONES void Equalizer::run_band_pair(EqBandState& p, EqBandState& q, std::size_t n) {
  PairRun r;
  r.dyn_p = eq_band_is_dynamic(p.live);
  r.dyn_q = eq_band_is_dynamic(q.live);
  set_section(r.s, p.sections[0], q.sections[0]);
  set_section(r.d, p.detector, q.detector);
  set_lanes(r.fade, p.fade, q.fade);
  set_state(r.st, p.states_a[0], p.states_b[0], q.states_a[0], q.states_b[0]);
  set_state(r.dst, p.detector_states[0], p.detector_states[1], q.detector_states[0], q.detector_states[1]);
  r.envelope = Pair{p.envelope, q.envelope};
  r.release = Pair{p.release_factor, q.release_factor};
  r.prev1 = r.prev2 = Pair{0, 0};
  if (r.dyn_p || r.dyn_q)
    pair_frames<true>(r, work_.data(), n);
  else
    pair_frames<false>(r, work_.data(), n);
  p.states_a[0] = {r.st.ic1[0], r.st.ic2[0]};
  p.states_b[0] = {r.st.ic1[1], r.st.ic2[1]};
  q.states_a[0] = {r.st.ic1[2], r.st.ic2[2]};
  q.states_b[0] = {r.st.ic1[3], r.st.ic2[3]};
  if (r.dyn_p) {
    p.detector_states[0] = {r.dst.ic1[0], r.dst.ic2[0]};
    p.detector_states[1] = {r.dst.ic1[1], r.dst.ic2[1]};
    p.envelope = r.envelope[0];
  }
  if (r.dyn_q) {
    q.detector_states[0] = {r.dst.ic1[2], r.dst.ic2[2]};
    q.detector_states[1] = {r.dst.ic1[3], r.dst.ic2[3]};
    q.envelope = r.envelope[1];
  }
}

}  // namespace hm
