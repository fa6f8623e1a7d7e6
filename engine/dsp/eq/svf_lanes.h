#pragma once
// The EQ's per-frame arithmetic on one channel, on a stereo pair, or on two bands' pairs at once,
// and the pipeline's stages and units that hold a band's lanes: every lane runs exactly the
// operations of SvfSection::tick, in the same order.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/dsp/eq/eq_design.h"
#include "engine/util/lanes.h"

namespace hm {
struct EqBandState;
}

namespace hm::eq_lanes {

// Place 0 stereo, 1 left, 2 right filter the channels as they are; 3 mid and 4 side work on the
// sum and difference.
inline bool filters_a(std::uint8_t place) { return place == 0 || place == 1 || place == 3; }
inline bool filters_b(std::uint8_t place) { return place == 0 || place == 2 || place == 4; }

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

// Two bands' worth of lanes.
using Quad = double __attribute__((vector_size(32)));
using QuadMask = long long __attribute__((vector_size(32)));

template <class V>
[[gnu::always_inline]] inline V load(const void* p) {
  V v;
  load_lanes(v, p);
  return v;
}
template <class V>
[[gnu::always_inline]] inline void store(void* p, V v) {
  store_lanes(p, v);
}

// A second-order section's coefficients a1 a2 a3 m0 m1 m2, and its states ic1 and ic2, each
// over four lanes.
using LaneCoefs = double[6][4];
using LaneStates = double[2][4];

// SvfSection::tick of a second-order section on the lanes of V from `lane`, in the same order of
// operations.
template <class V>
[[gnu::always_inline]] inline V tick(const LaneCoefs& c, LaneStates& s, int lane, V x) {
  const V ic1 = load<V>(s[0] + lane), ic2 = load<V>(s[1] + lane);
  const V t = x - ic2;
  const V bp = load<V>(c[0] + lane) * ic1 + load<V>(c[1] + lane) * t;
  const V lp = ic2 + load<V>(c[1] + lane) * ic1 + load<V>(c[2] + lane) * t;
  store(s[0] + lane, 2.0 * bp - ic1);
  store(s[1] + lane, 2.0 * lp - ic2);
  return load<V>(c[3] + lane) * x + load<V>(c[4] + lane) * bp + load<V>(c[5] + lane) * lp;
}

// Sets a band's two lanes from `p` to v. Only a value that changes is stored: a wide load right
// after narrow stores to the same place waits for them to reach the cache.
template <class T>
inline void set_pair(T* p, T v) {
  if (std::memcmp(p, &v, sizeof v) != 0 || std::memcmp(p + 1, &v, sizeof v) != 0) p[0] = p[1] = v;
}

inline void set_lanes(LaneCoefs& c, int lane, const SvfSection& s) {
  const double v[6] = {s.a1, s.a2, s.a3, s.m0, s.m1, s.m2};
  for (int i = 0; i < 6; ++i) set_pair(c[i] + lane, v[i]);
}

// How a band's frames are run for a chunk. The common shapes get loops of their own; anything
// else (fading, one channel, mid or side, first-order or more than two sections) runs `kGeneral`.
enum Kind : std::uint8_t {
  kIdle,        // off and silent: the frames pass untouched
  kOne,         // stereo, one second-order section, fade settled
  kOneDynamic,  // the same with its detector
  kTwo,         // stereo, two second-order sections, fade settled
  kOneSide,     // one channel, mid or side: one second-order section, fade settled
  kOneSideDynamic,
  kGeneral,
};

// The shapes a band with nothing left to control keeps from chunk to chunk: its fade settled and
// not dynamic.
inline bool settled_shape(Kind k) { return k == kOne || k == kTwo || k == kOneSide; }
// The shapes of a dynamic band at work, its fade settled.
inline bool dynamic_shape(Kind k) { return k == kOneDynamic || k == kOneSideDynamic; }

// How the bands of a unit run: each on its own, or side by side when both have a common shape
// with the same number of sections.
enum UnitMode : std::uint8_t {
  kEmpty,
  kSplit,
  kUnitOne,
  kUnitOneDetect,
  kUnitTwo,
  // The same where the band on lanes 0-1 comes right after the other: their frames lie side by
  // side and one load reads both.
  kNearOne,
  kNearOneDetect,
  kNearTwo,
  // Two bands on one channel, mid or side each.
  kUnitSide,
  kUnitSideDetect,
  // Only in a step's work list: two units of kNearOne at once, and one band on its own.
  kNearOnePair,
  kAlone,
};

struct Stage;

// Two bands of the pipeline side by side, lanes 0-1 and 2-3 (each left or mid, right or side).
// The bands keep their states here from block to block.
struct alignas(32) Unit {
  double s[2][6][4];  // the first two sections' coefficients
  double d[6][4];     // the detector's
  double st[kEqMaxSections][2][4];
  double det[2][4];
  double fade[4], env[4], release[4];
  long long dyn[4];  // all bits set on a dynamic band's lanes
  Stage* member[2];  // on lanes 0-1 and 2-3
  std::size_t index[2];  // theirs in the pipeline
  UnitMode mode;
  bool all_dynamic;  // both bands dynamic: the detector keeps every lane
};

// A band's place in the pipeline and what it keeps through a chunk.
struct Stage {
  EqBandState* band;
  Unit* unit;
  std::size_t index;  // in the pipeline: it works on frame t - index in step t
  int lane;           // 0 or 2
  double fade, fade_target;
  std::uint32_t detector_seen;  // the band's detector design its lanes hold
  Kind kind;
  bool dynamic;
  bool quiet;        // nothing to control this chunk
  // The scale at which the band rests (quiet, in a settled shape), NaN while it does not; and how
  // many sections' states a chunk's end flushes. Both as the last control left them.
  double rest_scale;
  std::size_t sections;
  bool mid_side;     // works on (left + right) / 2 and (left - right) / 2
  int channel;       // 0 the first (left or mid), 1 the second
  long long on[2];   // all bits set on the lane of the channel it works on
};

// One entry of a step's work: a unit's bands side by side as `mode` says, two units at once
// (kNearOnePair), or one band on its own (kAlone).
struct Op {
  Unit* unit;
  Unit* other;
  Stage* stage;
  // Where the bands' frames of step t lie: 2 t + at[0] and 2 t + at[1] in the working array (the
  // first band of `unit` and of `other` for kNearOnePair).
  std::ptrdiff_t at[2];
  UnitMode mode;
};

// A step's work, listed for one version of the units.
struct StepList {
  std::array<Op, kEqBands> ops;
  std::size_t size = 0;
  std::uint32_t version = 0;
};

// What each step of a span does, listed when first needed after the units change: the full step
// (0), the steps while the pipeline fills, bands 0 to j (1 + j), and while it drains, bands j to
// the last (kEqBands + j); `scratch` for a span shorter than the pipeline.
struct StepLists {
  std::array<StepList, 2 * kEqBands> lists;
  StepList scratch;
};

}  // namespace hm::eq_lanes
