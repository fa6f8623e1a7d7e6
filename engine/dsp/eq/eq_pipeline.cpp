// The EQ's bands as a pipeline: in step t band j works on frame t - j, so the bands' recursions
// run side by side instead of each waiting on the one before; bands of a common shape are
// paired up in four-lane units.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/dsp/eq/equalizer.h"
#include "engine/dsp/eq/svf_lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

using namespace eq_lanes;

// The detector's peak follower on both lanes of a band (they hold the same envelope): a level
// above the envelope takes over, otherwise the envelope decays. A lane select rather than a
// branch, which would follow the waveform.
[[gnu::always_inline]] inline void follow(Unit& u, int lane, double level) {
  store(u.env + lane, follow_peak(load<Pair>(u.env + lane), Pair{level, level}, load<Pair>(u.release + lane)));
}

// SvfSection::tick on a band's two lanes, or on one, with the states in the unit.
[[gnu::always_inline]] inline Pair tick_pair(const SvfSection& s, LaneStates& st, int lane, Pair x) {
  PairState p{load<Pair>(st[0] + lane), load<Pair>(st[1] + lane)};
  const Pair y = tick(s, p, x);
  store(st[0] + lane, p.ic1);
  store(st[1] + lane, p.ic2);
  return y;
}
[[gnu::always_inline]] inline double tick_one(const SvfSection& s, LaneStates& st, int lane, double x) {
  SvfState p{st[0][lane], st[1][lane]};
  const double y = s.tick(x, p);
  st[0][lane] = p.ic1;
  st[1][lane] = p.ic2;
  return y;
}

// A band's two lanes from `p`: values too small to hear become 0.
[[gnu::always_inline]] inline void flush_lanes(double* p) {
  using Mask = long long __attribute__((vector_size(16)));
  const Pair v = load<Pair>(p);
  const Pair magnitude = (Pair)((Mask)v & 0x7fffffffffffffffLL);
  store(p, magnitude < 1e-30 ? Pair{0, 0} : v);
}

// A band's frame in the common shapes: both channels side by side, the fade settled.
template <bool Dynamic, int Sections>
[[gnu::always_inline]] inline void band_frame(Unit& u, int lane, double* w) {
  Pair x = load<Pair>(w);
  if constexpr (Dynamic) {
    // A stereo band's detector hears the louder channel.
    const Pair d = tick(u.d, u.det, lane, x);
    follow(u, lane, std::max(std::fabs(d[0]), std::fabs(d[1])));
  }
  Pair y = tick(u.s[0], u.st[0], lane, x);
  if constexpr (Sections == 2) y = tick(u.s[1], u.st[1], lane, y);
  x += (y - x) * load<Pair>(u.fade + lane);
  store(w, x);
}

// Any band's frame: the fade moves, then the detector, the cascade and the blend on the band's
// channels.
[[gnu::always_inline]] inline void general_frame(Stage& s, double* w, double fade_step) {
  const EqBandState& b = *s.band;
  Unit& u = *s.unit;
  const int h = s.lane;
  s.fade = toward(s.fade, s.fade_target, fade_step);
  const double f = s.fade;
  const std::uint8_t place = b.live.place;
  const std::size_t count = b.section_count;
  if (place == 0) {
    Pair x = load<Pair>(w);
    if (s.dynamic) {
      const Pair d = tick_pair(b.detector, u.det, h, x);
      follow(u, h, std::max(std::fabs(d[0]), std::fabs(d[1])));
    }
    Pair y = x;
    for (std::size_t k = 0; k < count; ++k) y = tick_pair(b.sections[k], u.st[k], h, y);
    x += (y - x) * f;
    store(w, x);
    return;
  }
  const double l = w[0], r = w[1];
  double a = place >= 3 ? (l + r) / 2 : l;
  double c = place >= 3 ? (l - r) / 2 : r;
  const bool on_a = filters_a(place);
  const int lane = h + (on_a ? 0 : 1);
  double& v = on_a ? a : c;
  if (s.dynamic) follow(u, h, std::fabs(tick_one(b.detector, u.det, lane, v)));
  double y = v;
  for (std::size_t k = 0; k < count; ++k) y = tick_one(b.sections[k], u.st[k], lane, y);
  v += (y - v) * f;
  w[0] = place >= 3 ? a + c : a;
  w[1] = place >= 3 ? a - c : c;
}

// A band on one channel, mid or side, its fade settled: both lanes run, and the other channel's
// lane keeps its value and states.
template <bool Dynamic>
[[gnu::always_inline]] inline void side_frame(Stage& s, double* w) {
  using Mask = long long __attribute__((vector_size(16)));
  Unit& u = *s.unit;
  const int h = s.lane;
  const Mask on = load<Mask>(s.on) != 0;
  const Pair lr = load<Pair>(w);
  const Pair sign{1, -1};
  Pair x = lr;
  if (s.mid_side) x = (Pair{lr[0], lr[0]} + Pair{lr[1], lr[1]} * sign) / 2;
  if constexpr (Dynamic) {
    const Pair ic1 = load<Pair>(u.det[0] + h), ic2 = load<Pair>(u.det[1] + h);
    const Pair d = tick(u.d, u.det, h, x);
    store(u.det[0] + h, on ? load<Pair>(u.det[0] + h) : ic1);
    store(u.det[1] + h, on ? load<Pair>(u.det[1] + h) : ic2);
    follow(u, h, std::fabs(d[s.channel]));
  }
  const Pair ic1 = load<Pair>(u.st[0][0] + h), ic2 = load<Pair>(u.st[0][1] + h);
  const Pair y = tick(u.s[0], u.st[0], h, x);
  store(u.st[0][0] + h, on ? load<Pair>(u.st[0][0] + h) : ic1);
  store(u.st[0][1] + h, on ? load<Pair>(u.st[0][1] + h) : ic2);
  const Pair blended = x + (y - x) * load<Pair>(u.fade + h);
  x = on ? blended : x;
  store(w, s.mid_side ? Pair{x[0], x[0]} + Pair{x[1], x[1]} * sign : x);
}

[[gnu::always_inline]] inline void stage_frame(Stage& s, double* w, double fade_step) {
  switch (s.kind) {
    case kOneSide: side_frame<false>(s, w); break;
    case kOneSideDynamic: side_frame<true>(s, w); break;
    case kOne: band_frame<false, 1>(*s.unit, s.lane, w); break;
    case kOneDynamic: band_frame<true, 1>(*s.unit, s.lane, w); break;
    case kTwo: band_frame<false, 2>(*s.unit, s.lane, w); break;
    case kGeneral: general_frame(s, w, fade_step); break;
    case kIdle: break;
  }
}

// Both bands of a unit on their frames at once, each lane as its band alone would run. With
// `Detect` the detector runs on all lanes and a band that is not dynamic keeps its detector
// states and envelope.
template <bool Detect, int Sections, bool Near>
[[gnu::always_inline]] inline void unit_frame(Unit& u, double* first, double* second) {
  Quad x;
  if constexpr (Near)
    x = load<Quad>(first);
  else
    x = __builtin_shufflevector(load<Pair>(first), load<Pair>(second), 0, 1, 2, 3);
  if constexpr (Detect) {
    const Quad ic1 = load<Quad>(u.det[0]), ic2 = load<Quad>(u.det[1]);
    const Quad d = tick(u.d, u.det, 0, x);
    const Quad mag = (Quad)((QuadMask)d & 0x7fffffffffffffffLL);
    const Quad other = __builtin_shufflevector(mag, mag, 1, 0, 3, 2);
    const Quad louder = mag < other ? other : mag;  // lanes 0 and 2: each band's louder channel
    const Quad level = __builtin_shufflevector(louder, louder, 0, 0, 2, 2);
    const Quad env = load<Quad>(u.env);
    const Quad followed = env < level ? level : env * load<Quad>(u.release);
    if (u.all_dynamic) {
      store(u.env, followed);
    } else {
      const QuadMask dyn = load<QuadMask>(u.dyn) != 0;
      store(u.det[0], dyn ? load<Quad>(u.det[0]) : ic1);
      store(u.det[1], dyn ? load<Quad>(u.det[1]) : ic2);
      store(u.env, dyn ? followed : env);
    }
  }
  Quad y = tick(u.s[0], u.st[0], 0, x);
  if constexpr (Sections == 2) y = tick(u.s[1], u.st[1], 0, y);
  x += (y - x) * load<Quad>(u.fade);
  if constexpr (Near) {
    store(first, x);
  } else {
    store(first, __builtin_shufflevector(x, x, 0, 1));
    store(second, __builtin_shufflevector(x, x, 2, 3));
  }
}

// Two units of neighbouring stereo bands, one section each, at once: their operations
// interleaved, so that the processor always has independent work at hand.
[[gnu::always_inline]] inline void near_one_pair(Unit& u, Unit& v, double* uf, double* vf) {
  const Quad ux = load<Quad>(uf), vx = load<Quad>(vf);
  const Quad u1 = load<Quad>(u.st[0][0]), u2 = load<Quad>(u.st[0][1]);
  const Quad v1 = load<Quad>(v.st[0][0]), v2 = load<Quad>(v.st[0][1]);
  const Quad ut = ux - u2, vt = vx - v2;
  const Quad ubp = load<Quad>(u.s[0][0]) * u1 + load<Quad>(u.s[0][1]) * ut;
  const Quad vbp = load<Quad>(v.s[0][0]) * v1 + load<Quad>(v.s[0][1]) * vt;
  const Quad ulp = u2 + load<Quad>(u.s[0][1]) * u1 + load<Quad>(u.s[0][2]) * ut;
  const Quad vlp = v2 + load<Quad>(v.s[0][1]) * v1 + load<Quad>(v.s[0][2]) * vt;
  store(u.st[0][0], 2.0 * ubp - u1);
  store(v.st[0][0], 2.0 * vbp - v1);
  store(u.st[0][1], 2.0 * ulp - u2);
  store(v.st[0][1], 2.0 * vlp - v2);
  const Quad uy = load<Quad>(u.s[0][3]) * ux + load<Quad>(u.s[0][4]) * ubp + load<Quad>(u.s[0][5]) * ulp;
  const Quad vy = load<Quad>(v.s[0][3]) * vx + load<Quad>(v.s[0][4]) * vbp + load<Quad>(v.s[0][5]) * vlp;
  store(uf, ux + (uy - ux) * load<Quad>(u.fade));
  store(vf, vx + (vy - vx) * load<Quad>(v.fade));
}

// Each band's two lanes turned to their sum and difference (halved on the way in: mid and side
// from left and right; whole on the way out: left and right from mid and side) where `ms` says.
template <bool Halve>
[[gnu::always_inline]] inline Quad mid_side_lanes(Quad v, QuadMask ms) {
  const Quad sign{1, -1, 1, -1};
  const Quad sum = __builtin_shufflevector(v, v, 0, 0, 2, 2) + __builtin_shufflevector(v, v, 1, 1, 3, 3) * sign;
  if constexpr (Halve) return ms ? sum / 2 : v;
  return ms ? sum : v;
}

// Two bands on one channel, mid or side each, their fades settled: all lanes run, and each
// band's other channel keeps its value and states.
template <bool Detect>
[[gnu::always_inline]] inline void side_unit_frame(Unit& u, double* first, double* second) {
  const Stage& p = *u.member[0];
  const Stage& q = *u.member[1];
  const Quad lr = u.index[0] == u.index[1] + 1
                      ? load<Quad>(first)
                      : __builtin_shufflevector(load<Pair>(first), load<Pair>(second), 0, 1, 2, 3);
  using Mask = long long __attribute__((vector_size(16)));
  const QuadMask on = __builtin_shufflevector(load<Mask>(p.on), load<Mask>(q.on), 0, 1, 2, 3) != 0;
  const QuadMask ms = QuadMask{-p.mid_side, -p.mid_side, -q.mid_side, -q.mid_side} != 0;
  Quad x = mid_side_lanes<true>(lr, ms);
  if constexpr (Detect) {
    const QuadMask keep = on & (load<QuadMask>(u.dyn) != 0);
    const Quad ic1 = load<Quad>(u.det[0]), ic2 = load<Quad>(u.det[1]);
    const Quad d = tick(u.d, u.det, 0, x);
    store(u.det[0], keep ? load<Quad>(u.det[0]) : ic1);
    store(u.det[1], keep ? load<Quad>(u.det[1]) : ic2);
    // Each band's level is its own channel's.
    const Quad mag = (Quad)((QuadMask)d & 0x7fffffffffffffffLL);
    const Quad swapped = __builtin_shufflevector(mag, mag, 1, 0, 3, 2);
    const Quad level = on ? mag : swapped;
    const Quad env = load<Quad>(u.env);
    const Quad followed = env < level ? level : env * load<Quad>(u.release);
    store(u.env, load<QuadMask>(u.dyn) != 0 ? followed : env);
  }
  const Quad ic1 = load<Quad>(u.st[0][0]), ic2 = load<Quad>(u.st[0][1]);
  const Quad y = tick(u.s[0], u.st[0], 0, x);
  store(u.st[0][0], on ? load<Quad>(u.st[0][0]) : ic1);
  store(u.st[0][1], on ? load<Quad>(u.st[0][1]) : ic2);
  const Quad blended = x + (y - x) * load<Quad>(u.fade);
  x = mid_side_lanes<false>(on ? blended : x, ms);
  if (u.index[0] == u.index[1] + 1) {
    store(first, x);
  } else {
    store(first, __builtin_shufflevector(x, x, 0, 1));
    store(second, __builtin_shufflevector(x, x, 2, 3));
  }
}

// Step t of a span: every band j of the list works on frame t - j. Bands in one step never touch
// the same frame, so their order within the step is free; each band's frames still come one after
// the other, and frame i reaches band j after band j - 1 finished it in the step before.
[[gnu::always_inline]] inline void run_ops(const Op* ops, std::size_t n, std::size_t t, double* w,
                                           double fade_step) {
  double* const wt = w + 2 * t;
  for (std::size_t i = 0; i < n; ++i) {
    const Op& op = ops[i];
    double* const first = wt + op.at[0];
    double* const second = wt + op.at[1];
    switch (op.mode) {
      case kUnitOne: unit_frame<false, 1, false>(*op.unit, first, second); break;
      case kUnitOneDetect: unit_frame<true, 1, false>(*op.unit, first, second); break;
      case kUnitTwo: unit_frame<false, 2, false>(*op.unit, first, second); break;
      case kNearOne: unit_frame<false, 1, true>(*op.unit, first, second); break;
      case kNearOneDetect: unit_frame<true, 1, true>(*op.unit, first, second); break;
      case kNearTwo: unit_frame<false, 2, true>(*op.unit, first, second); break;
      case kUnitSide: side_unit_frame<false>(*op.unit, first, second); break;
      case kUnitSideDetect: side_unit_frame<true>(*op.unit, first, second); break;
      case kNearOnePair: near_one_pair(*op.unit, *op.other, first, second); break;
      case kAlone: stage_frame(*op.stage, first, fade_step); break;
      // The lists hold no others.
      default: __builtin_unreachable();
    }
  }
}

bool pairable(Kind a, Kind b) {
  const bool one = (a == kOne || a == kOneDynamic) && (b == kOne || b == kOneDynamic);
  const bool side = (a == kOneSide || a == kOneSideDynamic) && (b == kOneSide || b == kOneSideDynamic);
  return one || side || (a == kTwo && b == kTwo);
}

// Lanes 0-1 and 2-3 of a unit change places.
void swap_lanes(Unit& u) {
  const auto swap = [](double* v) {
    std::swap(v[0], v[2]);
    std::swap(v[1], v[3]);
  };
  for (auto& section : u.s)
    for (auto& c : section) swap(c);
  for (auto& c : u.d) swap(c);
  for (auto& section : u.st)
    for (auto& c : section) swap(c);
  for (auto& c : u.det) swap(c);
  swap(u.fade);
  swap(u.env);
  swap(u.release);
  std::swap(u.dyn[0], u.dyn[2]);
  std::swap(u.dyn[1], u.dyn[3]);
  std::swap(u.member[0], u.member[1]);
  for (int i = 0; i < 2; ++i) {
    if (u.member[i] != nullptr) u.member[i]->lane = 2 * i;
  }
}

void set_mode(Unit& u) {
  const Stage* p = u.member[0];
  const Stage* q = u.member[1];
  if (p == nullptr && q == nullptr) {
    u.mode = kEmpty;
  } else if (p == nullptr || q == nullptr || !pairable(p->kind, q->kind)) {
    u.mode = kSplit;
  } else {
    // Neighbours in the pipeline: the later band goes on lanes 0-1.
    if (p->index + 1 == q->index) swap_lanes(u);
    u.index[0] = u.member[0]->index;
    u.index[1] = u.member[1]->index;
    const bool near = u.index[0] == u.index[1] + 1;
    if (p->kind == kOneSide || p->kind == kOneSideDynamic)
      u.mode = p->kind == kOneSideDynamic || q->kind == kOneSideDynamic ? kUnitSideDetect : kUnitSide;
    else if (p->kind == kTwo)
      u.mode = near ? kNearTwo : kUnitTwo;
    else if (p->kind == kOneDynamic || q->kind == kOneDynamic)
      u.mode = near ? kNearOneDetect : kUnitOneDetect;
    else
      u.mode = near ? kNearOne : kUnitOne;
    u.all_dynamic = p->kind == kOneDynamic && q->kind == kOneDynamic;
  }
}

// A band's lanes `h`, `h + 1` of one unit copied to lanes `lane`, `lane + 1` of another.
void copy_lanes(const Unit& from, int h, Unit& to, int lane) {
  const auto copy = [&](double* dst, const double* src) {
    dst[lane] = src[h];
    dst[lane + 1] = src[h + 1];
  };
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 6; ++c) copy(to.s[k][c], from.s[k][c]);
  for (int c = 0; c < 6; ++c) copy(to.d[c], from.d[c]);
  for (std::size_t k = 0; k < kEqMaxSections; ++k)
    for (int c = 0; c < 2; ++c) copy(to.st[k][c], from.st[k][c]);
  for (int c = 0; c < 2; ++c) copy(to.det[c], from.det[c]);
  copy(to.fade, from.fade);
  copy(to.env, from.env);
  copy(to.release, from.release);
  to.dyn[lane] = from.dyn[h];
  to.dyn[lane + 1] = from.dyn[h + 1];
}

// Pairs of bands that run side by side, from bands of one shape listed in pipeline order:
// neighbours first, then the rest in order. Appends to `pairs`; the one left over, if any, goes
// to `left` (-1 when none).
std::size_t pair_up(const std::size_t* list, std::size_t n, std::array<int, 2>* pairs, std::size_t count,
                    int& left) {
  int waiting = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const int j = static_cast<int>(list[i]);
    if (i + 1 < n && list[i + 1] == list[i] + 1) {
      pairs[count++] = {j, j + 1};
      ++i;
    } else if (waiting < 0) {
      waiting = j;
    } else {
      pairs[count++] = {waiting, j};
      waiting = -1;
    }
  }
  left = waiting;
  return count;
}

}  // namespace

void Equalizer::regroup() {
  const std::size_t count = stage_count_;
  Stage* stages = stages_->data();
  Unit* units = units_->data();
  std::array<std::size_t, kEqBands> from_unit;
  for (std::size_t j = 0; j < count; ++j) from_unit[j] = static_cast<std::size_t>(stages[j].unit - units);
  std::copy(units, units + count, regroup_scratch_->data());
  // Bands of a shape side by side; the odd ones out of the two single-section shapes together.
  enum List { kOnes, kDynamics, kTwos, kSides, kAlone, kLists };
  std::array<std::array<std::size_t, kEqBands>, kLists> by_kind;
  std::array<std::size_t, kLists> sizes{};
  std::array<std::array<int, 2>, kEqBands> pairs;
  for (std::size_t j = 0; j < count; ++j) {
    const Kind k = stages[j].kind;
    const List list = k == kOne                               ? kOnes
                      : k == kOneDynamic                      ? kDynamics
                      : k == kTwo                             ? kTwos
                      : k == kOneSide || k == kOneSideDynamic ? kSides
                                                              : kAlone;
    by_kind[list][sizes[list]++] = j;
  }
  int left_one = -1, left_dynamic = -1, left_two = -1;
  std::size_t n = pair_up(by_kind[kDynamics].data(), sizes[kDynamics], pairs.data(), 0, left_dynamic);
  n = pair_up(by_kind[kOnes].data(), sizes[kOnes], pairs.data(), n, left_one);
  n = pair_up(by_kind[kTwos].data(), sizes[kTwos], pairs.data(), n, left_two);
  if (left_one >= 0 && left_dynamic >= 0) {
    pairs[n++] = {left_dynamic, left_one};
  } else {
    if (left_one >= 0) pairs[n++] = {left_one, -1};
    if (left_dynamic >= 0) pairs[n++] = {left_dynamic, -1};
  }
  if (left_two >= 0) pairs[n++] = {left_two, -1};
  int left_side = -1;
  n = pair_up(by_kind[kSides].data(), sizes[kSides], pairs.data(), n, left_side);
  if (left_side >= 0) pairs[n++] = {left_side, -1};
  for (std::size_t i = 0; i < sizes[kAlone]; ++i) pairs[n++] = {static_cast<int>(by_kind[kAlone][i]), -1};
  unit_count_ = n;
  for (std::size_t i = 0; i < count; ++i) {
    Unit& u = units[i];
    u.member[0] = u.member[1] = nullptr;
    u.mode = kEmpty;
    if (i >= n) continue;
    for (int m = 0; m < 2; ++m) {
      if (pairs[i][m] < 0) continue;
      Stage& s = stages[pairs[i][m]];
      copy_lanes((*regroup_scratch_)[from_unit[s.index]], s.lane, u, 2 * m);
      s.unit = &u;
      s.lane = 2 * m;
      u.member[m] = &s;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    set_mode(units[i]);
  }
  // Neighbouring stereo bands first: they run two units at a time.
  std::size_t listed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (units[i].mode == kNearOne) unit_list_[listed++] = &units[i];
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (units[i].mode != kNearOne) unit_list_[listed++] = &units[i];
  }
  units_changed();
}

std::size_t Equalizer::list_ops(std::size_t lo, std::size_t hi, Op* out) const {
  const auto in = [&](std::size_t j) { return j - lo <= hi - lo; };
  const auto at = [](std::size_t j) { return -2 * static_cast<std::ptrdiff_t>(j); };
  std::size_t n = 0;
  for (std::size_t i = 0; i < unit_count_; ++i) {
    Unit& u = *unit_list_[i];
    if (u.mode == kEmpty) continue;
    if (u.mode == kSplit || !in(u.index[0]) || !in(u.index[1])) {
      for (Stage* s : u.member) {
        if (s != nullptr && in(s->index)) out[n++] = {nullptr, nullptr, s, {at(s->index), 0}, kAlone};
      }
    } else if (u.mode == kNearOne && n > 0 && out[n - 1].mode == kNearOne) {
      // Neighbouring stereo bands run two units at a time.
      out[n - 1].mode = kNearOnePair;
      out[n - 1].other = &u;
      out[n - 1].at[1] = at(u.index[0]);
    } else {
      out[n++] = {&u, nullptr, nullptr, {at(u.index[0]), at(u.index[1])}, u.mode};
    }
  }
  return n;
}

const StepList& Equalizer::step_list(std::size_t lo, std::size_t hi, std::size_t count) {
  StepLists& l = *steps_;
  StepList& list = lo == 0 && hi + 1 == count ? l.lists[0]
                   : lo == 0                  ? l.lists[1 + hi]
                   : hi + 1 == count          ? l.lists[kEqBands + lo]
                                              : l.scratch;
  if (list.version != units_version_ || &list == &l.scratch) {
    list.size = list_ops(lo, hi, list.ops.data());
    list.version = units_version_;
  }
  return list;
}

void Equalizer::build_stages(std::uint32_t active) {
  Stage* stages = stages_->data();
  std::size_t count = 0;
  for (Unit& u : *units_) {
    u.member[0] = u.member[1] = nullptr;
    u.mode = kEmpty;
  }
  for (std::size_t i = 0; i < kEqBands; ++i) {
    if ((active >> i & 1) == 0) continue;
    EqBandState& b = (*bands_)[i];
    Stage& s = stages[count];
    Unit& u = (*units_)[count];
    s.band = &b;
    s.unit = &u;
    s.index = count;
    s.lane = 0;
    s.kind = kIdle;
    s.detector_seen = b.detector_designs - 1;
    s.quiet = false;
    s.rest_scale = kNaN;
    s.sections = 0;
    u.member[0] = &s;
    u.mode = kSplit;
    for (std::size_t k = 0; k < kEqMaxSections; ++k) {
      u.st[k][0][0] = b.states_a[k].ic1;
      u.st[k][0][1] = b.states_b[k].ic1;
      u.st[k][1][0] = b.states_a[k].ic2;
      u.st[k][1][1] = b.states_b[k].ic2;
    }
    u.det[0][0] = b.detector_states[0].ic1;
    u.det[0][1] = b.detector_states[1].ic1;
    u.det[1][0] = b.detector_states[0].ic2;
    u.det[1][1] = b.detector_states[1].ic2;
    ++count;
  }
  stage_count_ = count;
  unit_count_ = count;
  for (std::size_t i = 0; i < count; ++i) unit_list_[i] = &(*units_)[i];
  units_changed();
  stage_bands_ = active;
  stages_built_ = true;
}

void Equalizer::keep_states() const {
  for (std::size_t j = 0; j < stage_count_; ++j) {
    const Stage& s = (*stages_)[j];
    EqBandState& b = *s.band;
    const Unit& u = *s.unit;
    const int h = s.lane;
    for (std::size_t k = 0; k < b.section_count; ++k) {
      b.states_a[k] = {u.st[k][0][h], u.st[k][1][h]};
      b.states_b[k] = {u.st[k][0][h + 1], u.st[k][1][h + 1]};
    }
    b.detector_states[0] = {u.det[0][h], u.det[1][h]};
    b.detector_states[1] = {u.det[0][h + 1], u.det[1][h + 1]};
  }
}

// The step loop and its kernels get the AVX2 build; control work stays in the plain one.
HM_VECTOR_CLONES void Equalizer::run_bands(std::size_t frames) {
  // The bands that can sound; one that is off and silent stays so until the next parameters.
  std::uint32_t active = 0;
  for (std::size_t i = 0; i < kEqBands; ++i) {
    const EqBandState& b = (*bands_)[i];
    if (b.target.on || b.fade > 0) active |= 1u << i;
  }
  std::size_t regroup_from = 0;
  if (!stages_built_ || active != stage_bands_) {
    // The pipeline keeps the states while it stands; a new one starts from the bands'.
    if (stages_built_) keep_states();
    build_stages(active);
    regroup_from = stage_count_ - 1;
  }
  const std::size_t count = stage_count_;
  if (count == 0) return;
  Stage* stages = stages_->data();
  if (new_params_) {
    // The bands' rests ended with the parameters.
    for (std::size_t j = 0; j < count; ++j) stages[j].rest_scale = kNaN;
    new_params_ = false;
  }
  // Band j starts a chunk at steps t = j (mod 16) and ends one at t = j + 15 (mod 16), or at its
  // last frame.
  // A quiet band in a common shape, at the start of a chunk: its control would change nothing.
  const auto begin = [&](Stage& s, std::size_t i) {
    s.quiet = s.rest_scale == span_scale_[i / kChunk];
    if (s.quiet) return;
    begin_chunk(s, i / kChunk, std::min(kChunk, frames - i));
    const EqBandState& b = *s.band;
    s.rest_scale = settled_shape(s.kind) && b.quiet ? b.quiet_scale : kNaN;
    s.sections = b.section_count;
  };
  // At the end of a chunk states too small to hear become 0. A quiet band's fade, envelope and
  // readout stay as they were, and a band that is not dynamic leaves its detector alone.
  const auto end = [&](Stage& s) {
    if (s.kind == kIdle) return;
    Unit& u = *s.unit;
    const int h = s.lane;
    for (std::size_t k = 0; k < s.sections; ++k) {
      flush_lanes(u.st[k][0] + h);
      flush_lanes(u.st[k][1] + h);
    }
    if (s.dynamic) {
      flush_lanes(u.det[0] + h);
      flush_lanes(u.det[1] + h);
    }
    if (!s.quiet) end_chunk(s);
  };
  for (std::size_t t = 0; t + 1 < frames + count; ++t) {
    // Bands lo to hi have a frame in this step; band t starts its first chunk.
    const std::size_t lo = t >= frames ? t - frames + 1 : 0;
    const std::size_t hi = std::min(t, count - 1);
    if (t < count) begin(stages[t], 0);
    // Fresh stages wait until every band has its shape.
    if (regroup_pending_ && t >= regroup_from) {
      regroup();
      regroup_pending_ = false;
    }
    const StepList& list = step_list(lo, hi, count);
    run_ops(list.ops.data(), list.size, t, work_.data(), fade_step_);
    // A band's next chunk starts right after its last one ended: nothing touches the band between.
    for (std::size_t j = lo + (t + 1 - lo) % kChunk; j <= hi; j += kChunk) {
      end(stages[j]);
      if (t + 1 - j < frames) begin(stages[j], t + 1 - j);
    }
    // Band lo's last frame of the span, where that does not end a chunk.
    if (frames % kChunk != 0 && t + 1 >= frames) end(stages[lo]);
  }
}

}  // namespace hm
