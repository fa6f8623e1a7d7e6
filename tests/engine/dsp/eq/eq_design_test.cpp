// Band designs: their computed responses, and the sections' own output against them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/dsp/eq/eq_curve.h"
#include "engine/dsp/eq/eq_design.h"

namespace hm {
namespace {

// Default rate of the design and response helpers and the fixed rate of the sine measurement, so a
// design made for another rate can be checked with response_at, given that rate, but not with
// measured_db.
constexpr double kRate = 48000;

EqBandParams band(std::uint8_t type, double freq, double q, double slope = 12) {
  EqBandParams b;
  b.type = type;
  b.freq = freq;
  b.q = q;
  b.slope = slope;
  return b;
}

// The count returned by design_eq_band says how many leading entries of sections belong to the
// band; the cascade and the response go no further than that.
EqBandDesign design(const EqBandParams& b, double gain, double rate = kRate) {
  EqBandDesign d;
  d.count = design_eq_band(b, rate, gain, d.sections);
  return d;
}

// Turns hz into the warped variable x = tan(pi * hz / rate) that the response is computed in. The
// tangent has a pole at half the rate, so hz is held just below it, at 0.4999 of the rate.
double response_at(const EqBandDesign& d, double hz, double rate = kRate) {
  return eq_band_response_db(d, std::tan(std::numbers::pi * std::min(hz, 0.4999 * rate) / rate));
}

// Gain in dB of a steady sine through the cascade, measured after it settles.
double measured_db(const EqBandDesign& d, double hz) {
  // One state per section, zeroed here and kept across frames: sharing or clearing them inside the
  // loop would break the recursion.
  std::array<SvfState, kEqMaxSections> st{};
  double peak_in = 0, peak_out = 0;
  const int n = static_cast<int>(kRate);
  for (int i = 0; i < n; ++i) {
    const double x = std::sin(2 * std::numbers::pi * hz * i / kRate);
    double y = x;
    for (std::size_t s = 0; s < d.count; ++s) y = d.sections[s].tick(y, st[s]);
    // The first half second lets the filters settle. Both peaks come from the same later frames,
    // so a sine whose samples miss its crest is compared with its own sampled peak, not with 1.
    if (i > n / 2) {
      peak_in = std::max(peak_in, std::fabs(x));
      peak_out = std::max(peak_out, std::fabs(y));
    }
  }
  return 20 * std::log10(peak_out / peak_in);
}

TEST(EqDesign, BellPeaksAtItsGainAndIsSymmetric) {
  // At 0 dB the mix must be exactly 1, 0, 0, which passes the input through untouched, hence the
  // exact comparisons.
  const EqBandDesign flat = design(band(kEqBell, 1000, 3), 0);
  EXPECT_EQ(flat.count, 1u);
  EXPECT_EQ(flat.sections[0].m0, 1);
  EXPECT_EQ(flat.sections[0].m1, 0);
  EXPECT_EQ(flat.sections[0].m2, 0);
  for (double hz : {20.0, 1000.0, 15000.0}) EXPECT_NEAR(response_at(flat, hz), 0, 1e-12);

  const EqBandDesign up = design(band(kEqBell, 1000, 1), 12), down = design(band(kEqBell, 1000, 1), -12);
  EXPECT_NEAR(response_at(up, 1000), 12.0, 1e-9);
  EXPECT_NEAR(response_at(down, 1000), -12.0, 1e-9);
  for (double hz : {200.0, 700.0, 3000.0}) EXPECT_NEAR(response_at(up, hz), -response_at(down, hz), 1e-9) << hz;
}

TEST(EqDesign, ShelvesTiltNotchAndBandPass) {
  // A tilt splits its gain around the pivot: 6 dB gives -3 below, +3 above and 0 at 1000 Hz.
  const EqBandDesign tilt = design(band(kEqTilt, 1000, 0.5), 6);
  EXPECT_NEAR(response_at(tilt, 20), -3, 0.1);
  EXPECT_NEAR(response_at(tilt, 20000), 3, 0.2);
  EXPECT_NEAR(response_at(tilt, 1000), 0, 1e-9);

  const EqBandDesign low = design(band(kEqLowShelf, 200, 0.7071), 9);
  const EqBandDesign high = design(band(kEqHighShelf, 5000, 0.7071), -9);
  EXPECT_NEAR(response_at(low, 10), 9, 0.05);
  EXPECT_NEAR(response_at(low, 10000), 0, 0.05);
  EXPECT_NEAR(response_at(high, 23000), -9, 0.1);
  EXPECT_NEAR(response_at(high, 50), 0, 0.05);

  // A perfect null has zero power and no finite level in dB; the response reports it as -300.
  EXPECT_DOUBLE_EQ(response_at(design(band(kEqNotch, 1000, 4), 0), 1000), -300);
  EXPECT_NEAR(response_at(design(band(kEqBandPass, 1000, 2), 12), 1000), 0, 1e-9);  // gain ignored
}

TEST(EqDesign, CutsAreButterworthCascadesOfTheirSlope) {
  // Each 6 dB of slope is one order, and a section covers two. An odd order puts its single
  // first-order section at index 0: 18 dB is order 3, so one first-order section and one
  // second-order.
  struct Case { double slope; std::size_t sections; bool first_order; };
  for (const Case c : {Case{6, 1, true}, Case{12, 1, false}, Case{18, 2, true}, Case{24, 2, false},
                       Case{36, 3, false}, Case{48, 4, false}, Case{72, 6, false}, Case{96, 8, false}}) {
    for (std::uint8_t type : {kEqLowCut, kEqHighCut}) {
      // The gain of 20 must have no effect on a cut: the corner still has to read -3.01 dB, half
      // power.
      const EqBandDesign d = design(band(type, 100, 0.7071067811865476, c.slope), 20);
      EXPECT_EQ(d.count, c.sections) << c.slope;
      EXPECT_EQ(d.sections[0].first_order, c.first_order) << c.slope;
      EXPECT_NEAR(response_at(d, 100), -3.0103, 1e-4) << c.slope << " type " << int(type);
      // Below the corner a low cut takes 6 dB per octave per order (measured above the floor).
      if (type == kEqLowCut) {
        // Starts four octaves under the corner, or one for the steepest slopes, to stay above the
        // -300 dB floor. At 48 dB the two points lie near -192 and -240; at 96 dB the same
        // distance would ask for -384, so the points used are near -96 and -192. Halving x is an
        // exact octave, free of warping.
        const double x = std::tan(std::numbers::pi * 100 / kRate) / (c.slope <= 48 ? 16 : 2);
        EXPECT_NEAR(eq_band_response_db(d, x) - eq_band_response_db(d, x / 2), c.slope, 0.02 * c.slope) << c.slope;
      }
    }
  }
  // 18 dB/oct: the second-order section is the pole pair at pi/6 (Q 1).
  const EqBandDesign d18 = design(band(kEqLowCut, 100, 0.7071067811865476, 18), 0);
  EXPECT_NEAR(d18.sections[1].k, 1.0, 1e-12);
  // A higher Q raises only the most resonant pair.
  const EqBandDesign peaked = design(band(kEqHighCut, 1000, 1.4142135623730951, 24), 0);
  const EqBandDesign plain = design(band(kEqHighCut, 1000, 0.7071067811865476, 24), 0);
  // k is the inverse of Q, so doubling Q from 0.7071 to 1.4142 halves it, in section 0 alone.
  EXPECT_NEAR(peaked.sections[0].k, plain.sections[0].k / 2, 1e-12);
  EXPECT_EQ(peaked.sections[1].k, plain.sections[1].k);
}

TEST(EqDesign, LimitsOfFrequencyGainAndQ) {
  const EqBandDesign high = design(band(kEqBell, 30000, 1), 6, 44100);
  // The frequency is capped at 0.49 of the rate: 30000 Hz at 44100 becomes 21609 Hz, where the
  // tangent is still finite.
  EXPECT_NEAR(high.sections[0].g, std::tan(std::numbers::pi * 0.49), 1e-9);
  EXPECT_NEAR(std::atan(high.sections[0].g) / std::numbers::pi * 44100, 21609, 1e-6);
  // A gain of 90 dB is held at 60.
  EXPECT_NEAR(response_at(design(band(kEqBell, 1000, 1), 90), 1000), 60, 1e-9);
  const EqBandDesign narrow = design(band(kEqBell, 1000, 0.01), 6), limited = design(band(kEqBell, 1000, 0.05), 6);
  EXPECT_EQ(narrow.sections[0].k, limited.sections[0].k);
  // Probe filters have their own Q range: 0.1 is raised to 0.5 (k = 2) and 40 is lowered to 12.
  EXPECT_EQ(design_probe_filter(kEqBell, 1000, 0.1, kRate).k, 2);
  EXPECT_EQ(design_probe_filter(kEqNotch, 1000, 40, kRate).k, 1.0 / 12);
}

TEST(EqDesign, ProbeFiltersListenWhereTheBandWorks) {
  // Wraps the lone section as a band of count 1; the result is a power, hence 10 * log10 and not
  // 20.
  const auto gain_db = [](const SvfSection& s, double hz) {
    EqSections one{s};
    return 10 * std::log10(eq_band_power(one, 1, std::tan(std::numbers::pi * hz / kRate)));
  };
  const SvfSection band_pass = design_probe_filter(kEqBell, 1000, 2, kRate);
  EXPECT_NEAR(gain_db(band_pass, 1000), 0, 1e-9);
  EXPECT_LT(gain_db(band_pass, 100), -20);
  const SvfSection low = design_probe_filter(kEqLowShelf, 1000, 2, kRate);
  EXPECT_NEAR(gain_db(low, 20), 0, 0.01);
  EXPECT_LT(gain_db(low, 10000), -35);
  const SvfSection high = design_probe_filter(kEqTilt, 1000, 2, kRate);
  EXPECT_NEAR(gain_db(high, 20000), 0, 0.05);
  EXPECT_LT(gain_db(high, 100), -35);
  // The Q of 2 passed in does not shape this high-pass: it would give about +6 dB at the corner,
  // not -3.01.
  EXPECT_NEAR(gain_db(high, 1000), -3.0103, 1e-4);
}

// What the sections do to a sine is what the response says, for every kind of section.
TEST(EqDesign, SectionsSoundAsTheirResponse) {
  const std::pair<EqBandParams, double> designs[] = {
      {band(kEqBell, 1000, 1), 12},         {band(kEqLowShelf, 300, 0.7), -8},
      {band(kEqHighShelf, 4000, 1.5), 6},   {band(kEqTilt, 1000, 0.5), 10},
      {band(kEqNotch, 2000, 4), 0},         {band(kEqBandPass, 500, 3), 0},
      {band(kEqLowCut, 200, 2, 18), 0},     {band(kEqHighCut, 3000, 0.7071, 96), 0},
  };
  for (const auto& [b, gain] : designs) {
    const EqBandDesign d = design(b, gain);
    for (double hz : {110.0, 440.0, 1250.0, 2500.0, 5100.0}) {
      const double want = response_at(d, hz);
      // Far down in a stop band, a small leftover of the onset can outweigh the steady sine, so
      // such points are skipped. The 96 dB high cut at 3000 Hz is one at 5100 Hz, more than 70 dB
      // down.
      if (want < -60) continue;
      EXPECT_NEAR(measured_db(d, hz), want, 0.05) << "type " << int(b.type) << " at " << hz;
    }
  }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(EqCurve, PointsFollowTheMappingWithinTheirMargin) {
  // 0 dB lies at y 100 and 12 dB is 80 units higher, so y = 100 - 80 * dB / 12.
  const EqVerticalMap map{100, 12, 80};
  const EqRect rect{0, 20, 400, 180};
  const float xs[] = {1, 2, 3, 4, 5};
  // One value fewer than xs, so the shorter span sets the number of points. 30 dB would map to y
  // -100 and -1000 dB far below the rect; both stop 40 units outside its edges, at -20 and 220.
  const double dbs[] = {0, 12, 30, -1000};
  std::vector<EqPoint> out{{-1, -1}};
  eq_curve_points(xs, dbs, map, rect, out);
  ASSERT_EQ(out.size(), 5u);  // appended, one per pair
  const float want[] = {100, 20, -20, 220};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i + 1].x, xs[i]);
    EXPECT_FLOAT_EQ(out[i + 1].y, want[i]) << dbs[i];
  }
}

TEST(EqCurve, DynamicHandleIsHitOnlyAwayFromTheMainHandle) {
  // The axis is logarithmic, so its middle is the geometric mean of 20 and 20000, about 632 Hz.
  const EqFreqAxis axis{0, 1000, 20, 20000};
  const EqVerticalMap map{100, 12, 80};
  std::array<EqBandParams, kEqBands> bands{};
  bands[2].freq = 20 * std::sqrt(1000.0);  // the axis's middle, x = 500
  bands[2].gain = 3;                        // main handle at y = 80
  bands[2].dyn_range = -6;                  // its handle at y = 120
  EXPECT_EQ(hit_eq_dynamic_handle(2, bands, {500, 121}, axis, map, 1), 2u);
  EXPECT_FALSE(hit_eq_dynamic_handle(2, bands, {500, 81}, axis, map, 1));
  // With no band given there is no handle to hit, even at the right spot.
  EXPECT_FALSE(hit_eq_dynamic_handle(std::nullopt, bands, {500, 121}, axis, map, 1));
  EXPECT_EQ(hit_eq_dynamic_handle(2, bands, {500, 140}, axis, map, 2), 2u);  // scale 2: -6 dB at y 140
  bands[2].dyn_range = -0.5;  // the handles overlap: the main one wins
  // The dynamic handle is at 2.5 dB, y 83.3, and so nearer to the pointer than the main one at y
  // 80, which still takes the hit.
  EXPECT_FALSE(hit_eq_dynamic_handle(2, bands, {500, 84}, axis, map, 1));
  bands[2].dyn_range = 0.04;
  EXPECT_FALSE(hit_eq_dynamic_handle(2, bands, {500, 80.3f}, axis, map, 1));
  bands[2].dyn_range = -6;
  bands[2].type = kEqLowCut;
  // A cut offers no dynamic handle, although its range of -6 is still set.
  EXPECT_FALSE(hit_eq_dynamic_handle(2, bands, {500, 121}, axis, map, 1));
}

}  // namespace
}  // namespace hm
