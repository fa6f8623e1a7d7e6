// Two neighbouring stereo bands through the chunk in one pass: the second band runs one frame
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

}  // namespace

bool Equalizer::pairable(const EqBandState& b, double fade_target) {
  return b.live.place == 0 && b.section_count == 1 && !b.sections[0].first_order && b.fade == fade_target;
}

HM_VECTOR_CLONES void Equalizer::run_band_pair(EqBandState& p, EqBandState& q, std::size_t n) {
  double* w = work_.data();
  const bool dyn_p = eq_type_has_gain(p.live.type) && std::fabs(p.live.dyn_range) > 0.05;
  const bool dyn_q = eq_type_has_gain(q.live.type) && std::fabs(q.live.dyn_range) > 0.05;
  QuadSection s, d;
  set_section(s, p.sections[0], q.sections[0]);
  set_section(d, p.detector, q.detector);
  Quad fade;
  set_lanes(fade, p.fade, q.fade);
  QuadState st, dst;
  set_state(st, p.states_a[0], p.states_b[0], q.states_a[0], q.states_b[0]);
  set_state(dst, p.detector_states[0], p.detector_states[1], q.detector_states[0], q.detector_states[1]);
  double env_p = p.envelope, env_q = q.envelope;
  const double release_p = p.release_factor, release_q = q.release_factor;
  Pair prev{0, 0};  // the first band's output of the frame before
  for (std::size_t i = 0; i <= n; ++i) {
    // Frame i of the first band beside frame i - 1 of the second; at either end one band idles
    // and its lanes keep their states.
    Pair in{0, 0};
    if (i < n) std::memcpy(&in, w + 2 * i, sizeof in);
    const Quad x{in[0], in[1], prev[0], prev[1]};
    const QuadState before = st, det_before = dst;
    if (dyn_p || dyn_q) {
      Quad level;
      tick4(d, dst, x, level);
      const double level_p = std::max(std::fabs(level[0]), std::fabs(level[1]));
      const double level_q = std::max(std::fabs(level[2]), std::fabs(level[3]));
      if (dyn_p && i < n) env_p = env_p < level_p ? level_p : env_p * release_p;
      if (dyn_q && i > 0) env_q = env_q < level_q ? level_q : env_q * release_q;
    }
    Quad y;
    tick4(s, st, x, y);
    const Quad out = x + (y - x) * fade;
    if (i == 0) {
      keep_lanes(st, before, false);
      keep_lanes(dst, det_before, false);
    } else {
      const Pair done{out[2], out[3]};
      std::memcpy(w + 2 * (i - 1), &done, sizeof done);
    }
    if (i == n) {
      keep_lanes(st, before, true);
      keep_lanes(dst, det_before, true);
    }
    prev = Pair{out[0], out[1]};
  }
  p.states_a[0] = {st.ic1[0], st.ic2[0]};
  p.states_b[0] = {st.ic1[1], st.ic2[1]};
  q.states_a[0] = {st.ic1[2], st.ic2[2]};
  q.states_b[0] = {st.ic1[3], st.ic2[3]};
  if (dyn_p) {
    p.detector_states[0] = {dst.ic1[0], dst.ic2[0]};
    p.detector_states[1] = {dst.ic1[1], dst.ic2[1]};
    p.envelope = env_p;
  }
  if (dyn_q) {
    q.detector_states[0] = {dst.ic1[2], dst.ic2[2]};
    q.detector_states[1] = {dst.ic1[3], dst.ic2[3]};
    q.envelope = env_q;
  }
}

}  // namespace hm
