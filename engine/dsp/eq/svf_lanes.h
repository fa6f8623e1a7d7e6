#pragma once
// The EQ's per-frame arithmetic on one channel, on a stereo pair, or on two bands' pairs at once:
// every lane runs exactly the operations of SvfSection::tick, in the same order.
#include <cmath>

#include "engine/dsp/eq/eq_design.h"

namespace hm::eq_lanes {

// Steps of 1/(0.006 fs) do not add up to exactly 1; within a millionth of a step counts as
// arrived, so a fade takes its 6 ms to the frame.
inline double toward(double v, double target, double step) {
  const double d = target - v;
  if (std::fabs(d) <= step * (1 + 1e-6)) return target;
  return d > 0 ? v + step : v - step;
}

// One value per channel: a band on both channels runs them side by side through the same
// operations, each lane exactly as a single channel would run.
using Pair = double __attribute__((vector_size(16)));

struct PairState {
  Pair ic1, ic2;
};

// SvfSection::tick for a single channel or lanes of channels, in the same order of operations.
template <class V, class S>
inline V tick(const SvfSection& s, S& st, V x) {
  if (s.first_order) {
    const V d = (x - st.ic1) * s.k;
    const V lp = st.ic1 + d;
    st.ic1 = lp + d;
    return s.m0 * (x - lp) + s.m2 * lp;
  }
  const V t = x - st.ic2;
  const V bp = s.a1 * st.ic1 + s.a2 * t;
  const V lp = st.ic2 + s.a2 * st.ic1 + s.a3 * t;
  st.ic1 = 2.0 * bp - st.ic1;
  st.ic2 = 2.0 * lp - st.ic2;
  return s.m0 * x + s.m1 * bp + s.m2 * lp;
}

// The detector's peak follower on each lane: a level above the envelope takes over, otherwise the
// envelope decays. A lane select rather than a branch, which would follow the waveform.
inline Pair follow_peak(Pair envelope, Pair level, Pair release) {
  const Pair decayed = envelope * release;
  return envelope < level ? level : decayed;
}

// The larger of two values per lane, as std::max picks it.
inline Pair larger(Pair a, Pair b) { return a < b ? b : a; }

// Two bands' pairs: the first band's left and right, then the second's.
using Quad = double __attribute__((vector_size(32)));

struct QuadState {
  Quad ic1, ic2;
};

}  // namespace hm::eq_lanes
