/*
 * Checks the rig around the models: voicing lookup and built-in rigs, the chain that takes a
 * sample through amp, model and cabinet, the rate converter, and the runtime built from a rig. A
 * chain gets its design from configure and its cabinet from set_cabinet, then runs one step per
 * sample with the parameters passed in again. RateConverter wraps such a chain when host and model
 * rates differ, and build_model_runtime decides whether one is needed. Most checks use the linear
 * voicing, which leaves samples unchanged, so that the part under test can be measured alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/dsp/voltarn/cab/cab.h"
#include "engine/dsp/voltarn/rig/model_runtime.h"
#include "engine/dsp/voltarn/rig/rig_chain.h"

namespace hm::voltarn {
namespace {

// The entries not set stay 0, among them p[1], the drive in dB that some tests raise afterwards. A
// blend of 1 sends the signal wholly through the cabinet, and 0 leaves the cabinet out.
ChainParams unity(float blend = 1.0f) {
  ChainParams p{};
  p[0] = 1.0f;
  p[2] = 15.0f;
  p[10] = blend;
  p[11] = 1.0f;
  p[12] = 1.0f;
  return p;
}

std::vector<float> sine(std::size_t n, float hz, float rate, float amp = 0.5f) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * i / rate);
  return x;
}

// The shifted seed has 24 bits, which a float holds exactly, so the values are the same on each
// run and lie in [-0.5, 0.5).
std::vector<float> noise(std::size_t n, std::uint32_t s = 1) {
  std::vector<float> x(n);
  for (auto& v : x) {
    s = s * 1664525u + 1013904223u;
    v = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
  }
  return x;
}

// An unknown name is not an error but gives the third row, "crunch" for guitar and "driven" for
// bass. Names are matched by case, so "Clean" falls back too.
TEST(VoltarnVoicings, LookupFallsBackToTheThirdRow) {
  EXPECT_EQ(find_voicing(RigInstrument::bass, "crunch").name, "driven");
  EXPECT_EQ(find_voicing(RigInstrument::guitar, "linear").stages, 0);
  EXPECT_EQ(find_voicing(RigInstrument::bass, "linear").label, "EQ only");
  EXPECT_EQ(find_voicing(RigInstrument::guitar, "Clean").name, "crunch");
  EXPECT_EQ(find_voicing(RigInstrument::guitar, "high_gain").stages, 3);
  EXPECT_EQ(find_voicing(RigInstrument::bass, "grit").label, "Grit");
}

TEST(VoltarnVoicings, BuiltInRigs) {
  const Rig crunch = Rig::from_voicing(RigInstrument::guitar, "crunch");
  // The text is compared at both ends, which fixes the key order and the way numbers are written
  // (30.0, not 30). The cabinet curve in the middle is checked as values below.
  const std::string text = crunch.to_json();
  EXPECT_TRUE(text.starts_with(R"({"format":1,"name":"Crunch guitar","instrument":"guitar","voicing":"crunch",)"
                               R"("gain_db":30.0,"tight_hz":95.0,"push_db":5.0,"sag":0.3,"low_clean":0.0,"cab_db":[)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"(],"level_db":-4.0,"target_rms":0.0})")) << text;
  EXPECT_EQ(crunch.cab_db, stock_cab_curve(RigInstrument::guitar));
  // The rig takes its names from the row found, not from the name asked for, or the two would
  // differ.
  EXPECT_EQ(Rig::from_voicing(RigInstrument::guitar, "nonsense"), crunch);
  const Rig bass = Rig::from_voicing(RigInstrument::bass, "linear");
  EXPECT_EQ(bass.name, "EQ only bass");
  EXPECT_EQ(bass.gain_db, 28.0);
  EXPECT_EQ(bass.low_clean, 0.5);
  EXPECT_EQ(bass.level_db, -4.0);
  EXPECT_EQ(Rig::from_voicing(RigInstrument::bass, "clean").low_clean, 0.0);
  EXPECT_EQ(Rig::from_voicing(RigInstrument::bass, "clean").level_db, 6.0);
  EXPECT_EQ(Rig::from_voicing(RigInstrument::guitar, "edge").level_db, 0.0);
}

// The drive in dB is split between the stages. For crunch, 30 dB becomes 18 and 12, so the gains
// are 10^(18/20) = 7.94 and 10^(12/20) = 3.98, and a stage the voicing lacks reads 1. For
// high_gain, 46 dB becomes 18.4, 16.1 and 11.5.
TEST(VoltarnRigChain, StageDrivesShareTheDrive) {
  RigChain chain(48000);
  ChainParams p = unity();
  p[1] = 30.0f;
  chain.configure(p, find_voicing(RigInstrument::guitar, "crunch"), RigInstrument::guitar);
  EXPECT_NEAR(chain.stage_drive(0), 7.94, 0.005);
  EXPECT_NEAR(chain.stage_drive(1), 3.98, 0.005);
  EXPECT_EQ(chain.stage_drive(2), 1.0f);
  // The voicing is not part of the change check: the same values skip, also after a reset,
  // until the design is marked empty.
  const Voicing& high = find_voicing(RigInstrument::guitar, "high_gain");
  chain.configure(p, high, RigInstrument::guitar);
  chain.reset();
  chain.configure(p, high, RigInstrument::guitar);
  EXPECT_NEAR(chain.stage_drive(0), 7.94, 0.005);
  // Needed whenever only the voicing changes, since configure would otherwise see equal parameters
  // and keep the old drives.
  chain.mark_design_empty();
  p[1] = 46.0f;
  chain.configure(p, high, RigInstrument::guitar);
  EXPECT_NEAR(chain.stage_drive(0), 8.32, 0.005);
  EXPECT_NEAR(chain.stage_drive(1), 6.38, 0.005);
  EXPECT_NEAR(chain.stage_drive(2), 3.76, 0.005);
}

TEST(VoltarnRigChain, PassesAndEqualisesAtUnity) {
  const Voicing& linear = find_voicing(RigInstrument::guitar, "linear");
  RigChain fresh(48000);
  // A chain that was never configured and has no cabinet must return its input bit for bit, even
  // with the blend at 1.
  for (float x : noise(500)) ASSERT_EQ(fresh.step(x, unity(), linear), x);
  // Configured flat: a sine far above the tight corner keeps its level through the amp block.
  RigChain chain(48000);
  chain.configure(unity(), linear, RigInstrument::guitar);
  const auto out = chain.amp_block(sine(48000, 1000, 48000), unity(), linear);
  float peak = 0;
  // The first half second is left out so that the filters can settle. A 1000 Hz sine has 48
  // samples per period here, so one of them falls on the crest and the peak can be compared with
  // 0.5.
  for (std::size_t i = 24000; i < out.size(); ++i) peak = std::max(peak, std::abs(out[i]));
  EXPECT_NEAR(peak, 0.5f, 0.005f);
  // A biased stage gives 0 for silence.
  RigChain amp(48000);
  ChainParams p = unity(0.0f);
  p[1] = 30.0f;
  const Voicing& crunch = find_voicing(RigInstrument::guitar, "crunch");
  amp.configure(p, crunch, RigInstrument::guitar);
  for (int i = 0; i < 100; ++i) ASSERT_NEAR(amp.step(0.0f, p, crunch), 0.0f, 1e-15f);
}

TEST(VoltarnRigChain, BlendThresholdAndABadModelSample) {
  const Voicing& linear = find_voicing(RigInstrument::guitar, "linear");
  // This cabinet is a delay of one sample, so the smallest share of it in the mix changes the
  // output. A blend of 0.0005 still counts as off and must return the exact input, while 0.0006 is
  // mixed in.
  const float delay[] = {0.0f, 1.0f};
  RigChain off(48000), on(48000);
  off.set_cabinet(delay);
  on.set_cabinet(delay);
  const auto x = noise(64);
  for (std::size_t i = 1; i < x.size(); ++i) {
    EXPECT_EQ(off.step(x[i], unity(0.0005f), linear), x[i]);
    EXPECT_NE(on.step(x[i], unity(0.0006f), linear), x[i]);
  }
  // A capture that overflows for one sample plays 0 there and goes on; one far past full scale
  // is held at 16.
  Capture c;
  c.architecture = "Linear";
  c.config = Json{{"receptive_field", 1}};
  // A weight of 1e38 reaches the limits with ordinary input: 10 gives 1e39, beyond a float, and
  // plays as 0, while 0.5 gives 5e37 and is held at 16. An input of 1e-19 would give 1e19 and also
  // be held at 16, so the 0 expected there shows that it was flushed before the model.
  c.weights = pack_weights({1e38f});
  c.sample_rate = 48000;
  RigChain chain(48000);
  chain.nam = std::get<NamModel>(build_nam_model(c));
  EXPECT_EQ(chain.step(10.0f, unity(0.0f), linear), 0.0f);
  EXPECT_EQ(chain.drive_peak, 10.0f);
  EXPECT_EQ(chain.step(0.5f, unity(0.0f), linear), 16.0f);
  EXPECT_EQ(chain.step(1e-19f, unity(0.0f), linear), 0.0f);  // the model sees an exact zero
  // So does a learned network whose output sum overflows, alone or beside the amp.
  Learned l;
  l.arch = {LearnedKind::gru, 1, 4, 0, {}};
  l.in_gain = {1};
  l.cab_taps = 16;
  // Four units with weights of -3e38 make the output sum overflow. The whole output sample is then
  // 0, including the part that the amp would add when the network does not play solo.
  l.weights = pack_weights(std::vector<float>(learned_value_count(l.arch) + 16, -3e38f));
  for (bool solo : {true, false}) {
    l.solo = solo;
    RigChain net(48000);
    net.learned = build_learned_net(*decode_learned(l));
    for (float x : {0.5f, -0.25f, 0.0f}) EXPECT_EQ(net.step(x, unity(0.0f), linear), 0.0f) << solo << " " << x;
  }
}

// The cabinet of a chain against the direct sum, as the chain's convolution must match it.
TEST(VoltarnRigChain, CabinetMatchesTheDirectForm) {
  const Voicing& linear = find_voicing(RigInstrument::guitar, "linear");
  for (auto inst : {RigInstrument::guitar, RigInstrument::bass}) {
    for (float rate : {44100.0f, 48000.0f}) {
      const auto ir = build_cab_ir(stock_cab_curve(inst), rate, cab_ir_len(inst, rate));
      for (float blend : {0.3f, 1.0f}) {
        RigChain chain(rate);
        chain.reserve_cabinet(ir.size());
        const auto x = noise(5000, static_cast<std::uint32_t>(rate + blend * 10));
        // The second pass repeats the input after reset and is held to the same direct sum, so
        // cabinet history left over from the first pass would show as an error.
        for (int pass = 0; pass < 2; ++pass) {
          if (pass == 0) chain.set_cabinet(ir);
          else chain.reset();
          std::vector<float> got;
          for (float v : x) got.push_back(chain.step(v, unity(blend), linear));
          double peak = 0, err = 0;
          for (std::size_t n = 0; n < x.size(); ++n) {
            double w = 0;
            // Input before the first sample counts as zero, which is why the sum stops at j = n.
            // It is kept in double so that its own rounding stays well below the tolerance.
            for (std::size_t j = 0; j < ir.size() && j <= n; ++j) w += static_cast<double>(ir[j]) * x[n - j];
            const double want = x[n] * (1.0 - blend) + w * blend;
            peak = std::max(peak, std::abs(want));
            err = std::max(err, std::abs(want - got[n]));
          }
          EXPECT_LT(err, 1e-5 * peak) << static_cast<int>(inst) << " " << rate << " " << blend << " " << pass;
        }
      }
    }
  }
}

TEST(VoltarnRigChain, CopiesStateAcrossUnequalCabinets) {
  const Voicing& crunch = find_voicing(RigInstrument::guitar, "crunch");
  // With the blend at 0 the cabinet is not heard, so chains with 1024 and 2048 taps can be
  // compared on the state of the amp alone.
  ChainParams p = unity(0.0f);
  p[1] = 30.0f;
  RigChain a(48000), b(48000);
  a.set_cabinet(build_cab_ir(stock_cab_curve(RigInstrument::guitar), 48000, 1024));
  b.set_cabinet(build_cab_ir(stock_cab_curve(RigInstrument::guitar), 48000, 2048));
  a.configure(p, crunch, RigInstrument::guitar);
  b.configure(p, crunch, RigInstrument::guitar);
  for (float x : noise(3000)) (void)a.step(x, p, crunch);
  b.copy_state_from(a);
  for (float x : noise(300, 9)) ASSERT_EQ(a.step(x, p, crunch), b.step(x, p, crunch));
  // Equal cabinets copy their history too.
  RigChain c(48000);
  c.set_cabinet(build_cab_ir(stock_cab_curve(RigInstrument::guitar), 48000, 1024));
  c.configure(p, crunch, RigInstrument::guitar);
  c.copy_state_from(a);
  // Now the blend is 1 and the cabinet is heard, so the outputs agree only if its history was
  // copied along with the rest.
  for (float x : noise(300, 5)) ASSERT_EQ(a.step(x, unity(1.0f), crunch), c.step(x, unity(1.0f), crunch));
}

// The ratio is 48000 / 44100. Stepping down widens the filter by it: 16 * 1.088 = 17.4, rounded up
// to 18 samples on each side, or 36 taps a row.
TEST(VoltarnConverter, SincRowsAndLatencies) {
  const auto t = sinc_table(1.0884353741496597);
  EXPECT_EQ(t.half, 18u);
  // There are 257 rows for 256 steps between two samples, so the last row stands one full sample
  // on and its peak moves from tap 17 to tap 18. Rows that add up to 1 keep a constant level
  // unchanged at each position.
  for (std::size_t p = 0; p <= 256; ++p) {
    double sum = 0;
    for (std::size_t k = 0; k < 36; ++k) sum += t.rows[p * 36 + k];
    ASSERT_NEAR(sum, 1.0, 1e-5) << p;
  }
  const auto row0 = std::span(t.rows).subspan(0, 36);
  const auto row256 = std::span(t.rows).subspan(256 * 36, 36);
  EXPECT_EQ(std::max_element(row0.begin(), row0.end()) - row0.begin(), 17);
  EXPECT_EQ(std::max_element(row256.begin(), row256.end()) - row256.begin(), 18);
  const RateConverter c441(44100, 48000);
  EXPECT_EQ(c441.up().table.half, 16u);
  EXPECT_EQ(c441.down().table.half, 18u);
  EXPECT_EQ(c441.up().ring.size(), 128u);
  EXPECT_EQ(c441.down().ring.size(), 128u);
  EXPECT_DOUBLE_EQ(c441.up().step, 0.91875);
  EXPECT_EQ(c441.latency(), 34u);
  const RateConverter c96(96000, 48000);
  EXPECT_EQ(c96.up().table.half, 32u);
  EXPECT_EQ(c96.up().ring.size(), 256u);
  EXPECT_EQ(c96.down().table.half, 16u);
  // Latency counts host samples. The 16 on the way back are samples at 48 kHz and last 32 at 96
  // kHz, so the two halves alone make 64, not 48.
  EXPECT_EQ(c96.latency(), 66u);
}

// The chain has no cabinet and passes samples unchanged, so the error is the converter's own. The
// first 2000 samples are left out to keep the start of the sine from counting.
TEST(VoltarnConverter, ASineComesOutDelayedByTheLatency) {
  const Voicing& linear = find_voicing(RigInstrument::guitar, "linear");
  for (float host : {44100.0f, 96000.0f}) {
    RateConverter conv(host, 48000);
    RigChain chain(48000);
    const auto x = sine(8000, 440, host);
    std::vector<float> y;
    for (float v : x) y.push_back(conv.process(v, chain, unity(), linear));
    const std::size_t g = conv.latency();
    EXPECT_EQ(y[0], 0.0f);
    float err = 0;
    for (std::size_t i = 2000; i < x.size(); ++i) err = std::max(err, std::abs(y[i] - x[i - g]));
    EXPECT_LT(err, 2e-3f) << host;
  }
}

TEST(VoltarnRuntime, BuiltFromTheCaptureFirstAndAtSaneRates) {
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "linear");
  // A rig with neither a capture nor a learned network needs no runtime, and null says so.
  EXPECT_EQ(build_model_runtime(rig, 48000), nullptr);
  Capture c;
  c.architecture = "Linear";
  c.config = Json{{"receptive_field", 1}};
  c.weights = pack_weights({1.0f});
  c.sample_rate = 48000;
  rig.nam = c;
  // A host rate of 48000.4 counts as equal to 48000, so no converter is made and there is no
  // latency.
  auto rt = build_model_runtime(rig, 48000.4f);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->latency(), 0u);
  EXPECT_FALSE(rt->converters[0] || rt->converters[1]);
  EXPECT_EQ(rt->chains[0].cabinet_taps(), 1024u);
  EXPECT_EQ(build_model_runtime(rig, 44100)->latency(), 34u);
  // The rate comes from the capture, so zero, negative, huge, too low and NaN values must all give
  // null before a chain is built at that rate.
  for (double bad : {0.0, -48000.0, 1e12, 7999.0, std::nan("")}) {
    rig.nam->sample_rate = bad;
    EXPECT_EQ(build_model_runtime(rig, 48000), nullptr) << bad;
  }
  rig.nam->sample_rate = 44100;
  // The chain runs at the capture's rate and the cabinet keeps its length in time: 1024 * 44100 /
  // 48000 = 940.8, rounded to 941 taps.
  EXPECT_EQ(build_model_runtime(rig, 44100)->chains[0].cabinet_taps(), 941u);
  // A learned network with more inputs than the chain feeds builds nothing.
  Learned l;
  l.arch = {LearnedKind::gru, 2, 4, 0, {}};
  l.in_gain = {1, 1};
  l.cab_taps = 16;
  l.weights = pack_weights(std::vector<float>(learned_value_count(l.arch) + 16, 0.01f));
  Rig learned = Rig::from_voicing(RigInstrument::guitar, "crunch");
  learned.learned = l;
  ASSERT_NE(build_model_runtime(learned, 48000), nullptr);
  EXPECT_EQ(build_model_runtime(learned, 48000)->chains[0].cabinet_taps(), 16u);
  // Two inputs are accepted while the network plays beside the amp, but not when it plays solo.
  learned.learned->solo = true;
  EXPECT_EQ(build_model_runtime(learned, 48000), nullptr);
  // A capture that fails to build wins over a learned network and gives nothing.
  learned.learned->solo = false;
  learned.nam = c;
  // The learned network in this rig was built without trouble above, so null here shows that there
  // is no falling back to it when the capture is damaged.
  learned.nam->weights = "!";
  EXPECT_EQ(build_model_runtime(learned, 48000), nullptr);
}

}  // namespace
}  // namespace hm::voltarn
