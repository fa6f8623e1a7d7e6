// What the reverb sounds like: decay times, pre-delay and reflections, modulation, damping,
// width, ducking, mix and a clean silence afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/dsp/filters/biquad.h"
#include "tests/engine/dsp/space/reverb_fixture.h"

namespace hm {
namespace {

using namespace hm::testing;

constexpr double kRate = 48000;

// The wet impulse response with nothing but the network shaping it.
Stereo plain_response(double algo, double decay_s, std::size_t n, std::initializer_list<std::pair<const std::string, double>> more = {}) {
  ParamMap p = reverb_params({{"algo", algo}, {"decay_s", decay_s}, {"mix", 1.0}, {"damping", 0.0}, {"mod_depth", 0.0},
                              {"early", 0.0}, {"low_cut", 20.0}, {"predelay_ms", 0.0}});
  for (const auto& [k, v] : more) p[k] = v;
  auto r = make_reverb(p);
  return render(*r, impulse(n));
}

TEST(ReverbSound, EveryNetworkDecaysInItsDecayTime) {
  // The lines' fractional reads lose a little treble on every pass, so the whole band comes out
  // up to about a tenth short. Space's allpasses hold some frequencies in the loop up to four
  // times their nominal time, which lengthens short decays (0.6 s measures about 0.75 s); its
  // table starts where that no longer shows.
  struct Case {
    double algo, decay;
  };
  for (const Case c : {Case{1, 0.6}, Case{1, 1.5}, Case{2, 0.6}, Case{2, 1.5}, Case{3, 0.6}, Case{3, 1.5},
                       Case{4, 0.6}, Case{4, 1.5}, Case{5, 1.5}, Case{5, 4.0}}) {
    const Stereo ir = plain_response(c.algo, c.decay, static_cast<std::size_t>(kRate * (c.decay * 1.2 + 0.5)));
    const double t60 = t60_seconds(ir, kRate);
    EXPECT_GT(t60, 0.85 * c.decay) << "algo " << c.algo << " decay " << c.decay;
    EXPECT_LT(t60, 1.05 * c.decay) << "algo " << c.algo << " decay " << c.decay;
  }
}

TEST(ReverbSound, ClassicDecayFollowsSizeAndItsReadout) {
  for (double size : {0.2, 0.6, 0.9}) {
    auto r = make_reverb(reverb_params({{"algo", 0.0}, {"size", size}, {"mix", 1.0}, {"low_cut", 20.0},
                                        {"predelay_ms", 0.0}, {"damping", 0.0}}));
    const Stereo ir = render(*r, impulse(static_cast<std::size_t>(kRate * 5)));
    const double estimate = r->taps().set().value(Reverb::kDecayReadout);
    EXPECT_NEAR(t60_seconds(ir, kRate), estimate, 0.25 * estimate) << size;
  }
  // decay_s and the modulation do nothing in Classic.
  auto a = make_reverb(reverb_params({{"algo", 0.0}, {"mix", 1.0}}));
  auto b = make_reverb(reverb_params({{"algo", 0.0}, {"mix", 1.0}, {"decay_s", 9.0}, {"mod_depth", 1.0}}));
  const Stereo in{noise(9600, 0.5f, 1), noise(9600, 0.5f, 2)};
  EXPECT_EQ(render(*a, in).left, render(*b, in).left);
  EXPECT_FLOAT_EQ(b->taps().set().value(Reverb::kDecayReadout), a->taps().set().value(Reverb::kDecayReadout));
}

TEST(ReverbSound, PredelayFreeAndSyncedPutsTheFirstReflectionLater) {
  // Hall's first reflection is 13 ms x (size + 0.5) after the pre-delay, on the left.
  struct Case {
    double ms, sync, tempo;
    std::size_t predelay;
  };
  for (const Case c : {Case{20, 0, 120, 960}, Case{0, 0, 120, 1}, Case{20, 0.25, 120, 6000},
                       Case{20, 0.125, 100, 3600}, Case{20, 0.25, std::nan(""), 6000}, Case{20, 0.25, 0, 6000}}) {
    auto r = make_reverb(reverb_params({{"algo", 2.0}, {"size", 0.5}, {"early", 1.0}, {"mix", 1.0},
                                        {"predelay_ms", c.ms}, {"predelay_sync", c.sync}}));
    ProcessContext ctx;
    ctx.tempo = c.tempo;
    ctx.playing = true;
    const Stereo out = render(*r, impulse(12000), ctx);
    EXPECT_EQ(first_above(out.left), c.predelay + 624) << c.ms << " " << c.sync << " " << c.tempo;
    // On the right, the odd tap or the even tap's later echo (7 % later), whichever comes first.
    const auto echo = static_cast<std::size_t>(std::floor(1.07f * static_cast<float>(c.predelay + 624)));
    EXPECT_EQ(first_above(out.right), std::min(c.predelay + 912, echo)) << c.ms << " " << c.sync << " " << c.tempo;
  }
}

TEST(ReverbSound, EveryAlgorithmStartsAfterItsPredelayFreeOrSynced) {
  // The first sound after a click: Classic's shortest left comb (1214 samples at 48 kHz), the
  // networks' shortest line (its time x (size + 0.5)); the pre-delay before it, free or locked
  // to the tempo (a tempo the host cannot give counts as 120).
  const double shortest[] = {1214, 11.3 * 1.1 * 48, 29.7 * 1.1 * 48, 7.9 * 1.1 * 48, 13.1 * 1.1 * 48, 61.3 * 1.1 * 48};
  struct Case {
    double ms, sync, tempo;
    std::size_t predelay;
  };
  for (double algo : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0})
    for (const Case c : {Case{20, 0, 96, 960}, Case{20, 0.25, 96, 7500}, Case{20, 0.5, std::nan(""), 12000}}) {
      auto r = make_reverb(reverb_params({{"algo", algo}, {"early", 0.0}, {"mod_depth", 0.0}, {"mix", 1.0},
                                          {"predelay_ms", c.ms}, {"predelay_sync", c.sync}}));
      ProcessContext ctx;
      ctx.tempo = c.tempo;
      ctx.playing = true;
      const Stereo out = render(*r, impulse(16000), ctx);
      const auto first = c.predelay + static_cast<std::size_t>(shortest[static_cast<int>(algo)]);
      EXPECT_EQ(first_above(out.left), first) << "algo " << algo << " sync " << c.sync;
    }
}

TEST(ReverbSound, EarlyBalancesReflectionsAgainstTheTail) {
  const auto response = [](double algo, double early) {
    auto r = make_reverb(reverb_params({{"algo", algo}, {"size", 0.5}, {"early", early}, {"mix", 1.0},
                                        {"predelay_ms", 10.0}, {"low_cut", 20.0}}));
    return render(*r, impulse(24000));
  };
  // Tail only: nothing before the shortest line (29.7 ms) has gone round once after the pre-delay.
  const Stereo tail = response(2, 0.0);
  EXPECT_GE(first_above(tail.left), 480u + 1425u);
  // Reflections only: the last one (77 ms, and 7 % later on the other side) ends the sound.
  const Stereo er = response(2, 1.0);
  EXPECT_EQ(first_above(er.left), 480u + 624u);
  const auto last = static_cast<std::size_t>(1.07 * (480 + 77 * 48)) + 2;
  EXPECT_LT(energy(er.left, last + 480, 24000), 1e-4 * energy(er.left, 0, last));
  // Both at full level at 0.5: the sum of the two, give or take the filters' overlap.
  const Stereo both = response(2, 0.5);
  EXPECT_NEAR(energy(both.left, 0, 24000), energy(er.left, 0, 24000) + energy(tail.left, 0, 24000),
              0.35 * energy(both.left, 0, 24000));
  // Plate has no reflections: at early 1 its wet path is silent.
  EXPECT_EQ(response(1, 1.0).peak(), 0.0f);
  // Each reflecting room has them, in its own times.
  for (double algo : {3.0, 4.0, 5.0}) EXPECT_GT(response(algo, 1.0).peak(), 0.05f) << algo;
}

TEST(ReverbSound, ModulationMovesTheLinesAndThePhaseReadoutTurns) {
  const Stereo in{noise(24000, 0.5f, 3), noise(24000, 0.5f, 4)};
  const auto run = [&](double depth, double rate_hz) {
    auto r = make_reverb(reverb_params({{"algo", 5.0}, {"mix", 1.0}, {"mod_depth", depth}, {"mod_rate", rate_hz}}));
    return std::pair{render(*r, in), r->taps().set().value(Reverb::kPhaseReadout)};
  };
  // Without depth the lines stay put whatever the rate; the phasors turn all the same.
  const auto [still_a, phase_a] = run(0.0, 0.25);
  const auto [still_b, phase_b] = run(0.0, 2.0);
  EXPECT_EQ(still_a.left, still_b.left);
  EXPECT_NE(phase_a, phase_b);
  // Half a second at 0.25 Hz is an eighth of a turn from the start angle (readout 0.5).
  EXPECT_NEAR(phase_a, 0.5f + 0.125f, 0.002f);
  const auto [moving, phase_m] = run(1.0, 0.25);
  EXPECT_NE(moving.left, still_a.left);
  EXPECT_FLOAT_EQ(phase_m, phase_a);
  // Ten seconds of turning keeps the phasors on the unit circle (the tail stays the same size).
  auto r = make_reverb(reverb_params({{"algo", 5.0}, {"mix", 1.0}, {"mod_depth", 1.0}, {"mod_rate", 5.0}}));
  for (int i = 0; i < 20; ++i) render(*r, in);
  const Stereo late = render(*r, in);
  EXPECT_NEAR(rms(late.left), rms(moving.left, 12000), 0.3f * rms(moving.left, 12000));
}

// Decay time of an impulse response in a narrow band around `hz` (four band-pass sections, so
// that the slower-dying neighbours do not leak into the late part).
double band_t60(const Stereo& ir, float hz) {
  Stereo band = ir;
  for (auto* ch : {&band.left, &band.right})
    for (int section = 0; section < 4; ++section) {
      Biquad f{biquad_design(BiquadKind::BandPass, static_cast<float>(kRate), hz, 2.0f, 0.0f)};
      for (float& v : *ch) v = f.process(v);
    }
  return t60_seconds(band, kRate);
}

TEST(ReverbSound, DampingShortensTheHighs) {
  for (double algo : {1.0, 3.0, 5.0}) {
    const Stereo flat = plain_response(algo, 1.2, 96000);
    const Stereo half = plain_response(algo, 1.2, 96000, {{"damping", 0.5}});
    const Stereo full = plain_response(algo, 1.2, 96000, {{"damping", 1.0}});
    const double flat_high = band_t60(flat, 6000), flat_low = band_t60(flat, 250);
    EXPECT_LT(band_t60(half, 6000), 0.85 * flat_high) << algo;
    EXPECT_LT(band_t60(full, 6000), 0.6 * flat_high) << algo;
    EXPECT_NEAR(band_t60(half, 250), flat_low, 0.05 * flat_low) << algo;  // the lows keep their time
    EXPECT_NEAR(flat_low, 1.2, 0.15 * 1.2) << algo;
  }
}

TEST(ReverbSound, WidthZeroIsMonoAndOneKeepsTheSidesApart) {
  const Stereo in{noise(24000, 0.5f, 5), noise(24000, 0.5f, 6)};
  for (double algo : {0.0, 2.0, 5.0}) {
    auto mono = make_reverb(reverb_params({{"algo", algo}, {"width", 0.0}, {"mix", 1.0}}));
    const Stereo m = render(*mono, in);
    EXPECT_EQ(m.left, m.right) << algo;
    auto wide = make_reverb(reverb_params({{"algo", algo}, {"width", 1.0}, {"mix", 1.0}}));
    const Stereo w = render(*wide, impulse(24000));
    double lr = 0, ll = 0, rr = 0;
    for (std::size_t i = 0; i < w.left.size(); ++i) {
      lr += double(w.left[i]) * w.right[i];
      ll += double(w.left[i]) * w.left[i];
      rr += double(w.right[i]) * w.right[i];
    }
    EXPECT_LT(std::fabs(lr) / std::sqrt(ll * rr), 0.5) << algo;  // an impulse in both: two tails
  }
}

TEST(ReverbSound, DuckHoldsTheTailUnderTheDrySignalAndBloomsInTheGaps) {
  const Stereo loud{noise(48000, 0.5f, 7), noise(48000, 0.5f, 8)};
  const auto run = [&](double duck) {
    auto r = make_reverb(reverb_params({{"algo", 2.0}, {"mix", 1.0}, {"duck", duck}, {"decay_s", 6.0}}));
    const Stereo during = render(*r, loud);
    const float reduction = r->taps().set().value(Reverb::kDuckReadout);
    const Stereo gap = render(*r, silence(48000));
    return std::tuple{during, reduction, gap, r->taps().set().value(Reverb::kDuckReadout)};
  };
  const auto [open, open_db, open_gap, open_gap_db] = run(0.0);
  const auto [ducked, ducked_db, ducked_gap, ducked_gap_db] = run(1.0);
  EXPECT_EQ(open_db, 0.0f);
  EXPECT_NEAR(ducked_db, 24.0f, 0.1f);  // -6 dBFS is past -25 dBFS: the whole 24 dB
  EXPECT_NEAR(20 * std::log10(rms(ducked.left, 24000) / rms(open.left, 24000)), -24.0, 0.5);
  // In the gap the reduction falls in 250 ms: the ducked tail rises while the open one decays.
  const auto level = [](const Stereo& s, std::size_t from) {
    return rms(std::vector<float>(s.left.begin() + from, s.left.begin() + from + 2400));
  };
  EXPECT_GT(level(ducked_gap, 24000), 2.0f * level(ducked_gap, 0));
  EXPECT_LT(level(open_gap, 24000), level(open_gap, 0));
  EXPECT_NEAR(level(ducked_gap, 45600), level(open_gap, 45600), 0.2f * level(open_gap, 45600));
  EXPECT_LT(ducked_gap_db, 1.0f);  // 24 dB x e^-3.6 after a second
  EXPECT_EQ(open_gap_db, 0.0f);
}

TEST(ReverbSound, MixZeroIsTheDrySignalAndMetersRun) {
  const auto l = noise(48000, 0.5f, 9), r = noise(48000, 0.5f, 10);
  for (double algo : {0.0, 1.0, 5.0}) {
    auto rev = make_reverb(reverb_params({{"algo", algo}, {"mix", 0.0}}));
    const Stereo out = render(*rev, {l, r});
    EXPECT_EQ(out.left, l) << algo;
    EXPECT_EQ(out.right, r) << algo;
    const TapSet& set = rev->taps().set();
    EXPECT_EQ(set.taps[Reverb::kInputTap].count(), 120u);
    EXPECT_NEAR(set.taps[Reverb::kInputTap].latest(1)[0], 0.5f, 0.01f);
    EXPECT_GT(set.taps[Reverb::kWetTap].latest(1)[0], 0.01f);  // the wet path runs unheard
    EXPECT_EQ(set.value(Reverb::kAlgoReadout), static_cast<float>(algo));
  }
  // mix 1 is all wet: Plate's dry click is gone at the first frame.
  auto wet = make_reverb(reverb_params({{"algo", 1.0}, {"mix", 1.0}, {"predelay_ms", 10.0}}));
  const Stereo out = render(*wet, impulse(480));
  EXPECT_EQ(out.peak(), 0.0f);
}

TEST(ReverbSound, SilenceAfterALoudTailLeavesNoSubnormals) {
  for (double algo : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}) {
    auto r = make_reverb(reverb_params({{"algo", algo}, {"decay_s", 0.3}, {"size", 0.0}, {"mix", 1.0},
                                        {"high_cut", 5000.0}, {"duck", 0.5}}));
    render(*r, {noise(24000, 0.9f, 11), noise(24000, 0.9f, 12)});
    bool subnormal = false;
    for (int b = 0; b < 60 && !subnormal; ++b) {
      render(*r, silence(4800));
      subnormal = r->holds_subnormals();
    }
    EXPECT_FALSE(subnormal) << algo;
    EXPECT_EQ(r->network_energy(), 0.0) << algo;  // every line, state and filter back at zero
  }
}

}  // namespace
}  // namespace hm
