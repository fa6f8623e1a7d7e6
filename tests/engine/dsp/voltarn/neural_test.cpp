/*
 * Checks the neural part of the engine: activation functions, matrix kernels, WaveNet, LSTM and
 * Linear capture models, and the small learned networks. Captures reach a model by two routes:
 * capture_of fills the record by hand for build_nam_model, while imported sends .nam text through
 * read_nam_capture first. Both calls return either a result or a message, so model_of and imported
 * unwrap the result, and refusal and import_refusal unwrap the message. Models carry state from
 * step to step, so the tests compare whole runs after reset with runs of a freshly built model.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/neural/learned_net.h"
#include "engine/dsp/voltarn/neural/nam_model.h"
#include "engine/dsp/voltarn/neural/neural_math.h"
#include "tests/engine/dsp/voltarn/nam_fixtures.h"

namespace hm::voltarn {
namespace {

using test::ArraySpec;

// Skips the importer, so a test can pair a layout with weights that do not fit it. The weights are
// packed to text here, which means build_nam_model has to decode them again.
Capture capture_of(const std::string& arch, Json config, const std::vector<float>& weights, double rate = 48000) {
  Capture c;
  c.architecture = arch;
  c.config = std::move(config);
  c.weights = pack_weights(weights);
  c.sample_rate = rate;
  return c;
}

// ADD_FAILURE records the message and lets the function go on, which a function returning a value
// needs, as the fatal assertions only work in void functions. The caller then gets a default
// model.
NamModel model_of(const Capture& c) {
  auto m = build_nam_model(c);
  if (auto* e = std::get_if<std::string>(&m)) {
    ADD_FAILURE() << *e;
    return {};
  }
  return std::move(std::get<NamModel>(m));
}

// An empty string means that the model was built, so comparing with "" is how a test asserts
// acceptance.
std::string refusal(const Capture& c) {
  auto m = build_nam_model(c);
  return std::holds_alternative<std::string>(m) ? std::get<std::string>(m) : "";
}

// Takes the full import route, including the cost limits that the later tests provoke. On a
// refusal the test fails with the importer's message and continues with an empty Capture.
Capture imported(const std::string& nam) {
  auto c = read_nam_capture(nam, "/tmp/x.nam");
  if (auto* e = std::get_if<std::string>(&c)) ADD_FAILURE() << *e;
  return std::holds_alternative<Capture>(c) ? std::get<Capture>(c) : Capture{};
}

// A fixed seed gives the same samples on each run, in [-0.5, 0.5). That lets tests demand exact
// equality between two runs rather than closeness.
std::vector<float> noise(std::size_t n, std::uint32_t seed = 11) {
  std::vector<float> out;
  for (double v : test::seeded_weights(n, seed, 0.5)) out.push_back(static_cast<float>(v));
  return out;
}

// The tanh is held at its value for 4.97, so 10 gives the same 0.9999994 and the result stays
// short of 1. The leaky forms have a slope of 0.01: 3 becomes 1 + 0.01 * (3 - 1) = 1.02, and -2
// becomes -0.02.
TEST(VoltarnNeural, ActivationsAtTheirMarks) {
  EXPECT_EQ(fast_tanh(0.5f), 0.46211717f);
  EXPECT_EQ(fast_tanh(1.0f), 0.7615942f);
  EXPECT_EQ(fast_tanh(10.0f), fast_tanh(4.97f));
  EXPECT_EQ(fast_tanh(4.97f), 0.9999994f);
  EXPECT_EQ(fast_sigmoid(0.0f), 0.5f);
  EXPECT_EQ(fast_sigmoid(1.0f), 0.7310586f);
  EXPECT_EQ(fast_sigmoid(20.0f), 0.9999997f);
  float v[] = {3.0f, -3.0f, 0.5f, -2.0f};
  apply_activation(NamActivation::leaky_hardtanh, v);
  EXPECT_FLOAT_EQ(v[0], 1.02f);
  EXPECT_FLOAT_EQ(v[1], -1.02f);
  EXPECT_EQ(v[2], 0.5f);
  float r[] = {2.0f, -2.0f};
  apply_activation(NamActivation::leaky_relu, r);
  EXPECT_EQ(r[1], -0.02f);
  float s[] = {1.0f};
  apply_activation(NamActivation::silu, s);
  EXPECT_EQ(s[0], 0.7310586f);
  // Runs of values take the same numbers as one value at a time, past the clamp and at it.
  std::vector<float> run;
  // Covers -8.61 to 8.61 in steps of 0.0123, so the run crosses the clamp at 4.97 on both sides,
  // near i = 404 and i = -404.
  for (int i = -700; i <= 700; ++i) run.push_back(static_cast<float>(i) * 0.0123f);
  // NaN goes last because it equals nothing, itself included: the loop below stops one short of it
  // and isnan checks it alone. A clamp built from min and max could easily turn it into a number.
  run.push_back(NAN);
  auto all = run;
  apply_activation(NamActivation::tanh, all);
  for (std::size_t i = 0; i + 1 < run.size(); ++i) ASSERT_EQ(all[i], fast_tanh(run[i])) << run[i];
  EXPECT_TRUE(std::isnan(all.back()));
}

// The product is added to what y already holds, so both outputs start from the same noise. The row
// counts run up to 64, with 65 just beyond and 1 and 3 at the small end.
TEST(VoltarnNeural, FixedKernelsEqualTheGeneralLoopBitForBit) {
  for (std::size_t r : {1u, 3u, 4u, 6u, 8u, 12u, 16u, 20u, 24u, 32u, 40u, 48u, 64u, 65u}) {
    const std::size_t n = 19;
    const auto w = noise(r * n, static_cast<std::uint32_t>(r));
    const auto x = noise(n, 99);
    auto y1 = noise(r, 5), y2 = y1;
    matvec_add(y1.data(), w, r, x.data(), n);
    matvec_add_general(y2.data(), w, r, x.data(), n);
    // Compares bytes, four to a float, so a different order of additions that changes the last bit
    // fails, and so does 0 against -0.
    EXPECT_EQ(std::memcmp(y1.data(), y2.data(), r * 4), 0) << r;
    // Only the inputs the matrix holds take part.
    auto y3 = noise(r, 5), y4 = y3;
    // The matrix holds r * 19 values and x holds 19, yet 24 inputs are announced. The count has to
    // be limited by the size of w, or the kernel would read past both.
    matvec_add(y3.data(), w, r, x.data(), n + 5);
    matvec_add_general(y4.data(), w, r, x.data(), n);
    EXPECT_EQ(y3, y4) << r;
  }
}

// One array with one channel, kernel 2 and dilation 1. It takes nine weights: rechannel 1,
// convolution 2, its bias 1, mixin 1, output 1 and its bias 1, head 1, and the head scale.
Json toy_config() {
  return Json{{"layers", Json::array({test::array_json({1, 1, 1, 2, {1}, false, false})})}};
}

TEST(VoltarnNeural, ToyWaveNetStepsAsWorkedOut) {
  // rechannel 1; taps 0.5 (oldest) and 1; conv bias 0; mixin 0.25; out 1, bias 0; head 2; scale 0.5
  auto m = model_of(capture_of("WaveNet", toy_config(), {1, 0.5f, 1, 0, 0.25f, 1, 0, 2, 0.5f}));
  EXPECT_EQ(m.wavenet.receptive_field, 2u);
  EXPECT_EQ(m.wavenet.arrays[0].layers[0].history.size(), 2u);
  EXPECT_NEAR(m.step(1.0f), 0.8482836f, 1e-7);  // the worked values are given to 7 digits
  EXPECT_EQ(m.step(0.0f), 0.46211717f);
  EXPECT_EQ(m.step(0.0f), 0.0f);
}

// Each array's dilations add up to 1023 and kernel 3 reaches back twice the dilation, so two
// arrays give 1 + 2 * 2 * 1023 = 4093 samples. The layer with dilation 512 needs 1025 frames, and
// its history holds 2048 frames of 16 channels.
TEST(VoltarnNeural, StandardWaveNetWarmsOverItsReceptiveFieldAndResetsExactly) {
  const Capture c = imported(test::standard_wavenet_nam());
  auto m = model_of(c);
  EXPECT_EQ(m.wavenet.receptive_field, 4093u);
  EXPECT_EQ(m.prewarm_steps(), 4093u);
  EXPECT_EQ(m.wavenet.arrays[0].layers[9].history.size(), 2048u * 16);
  const auto in = noise(3000);
  std::vector<float> first, again, fresh;
  for (float x : in) first.push_back(m.step(x));
  m.reset();
  for (float x : in) again.push_back(m.step(x));
  auto other = model_of(c);
  for (float x : in) fresh.push_back(other.step(x));
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, fresh);
  // Two silent runs would also be equal, so the peak shows that the comparisons above had a real
  // signal.
  float peak = 0;
  for (float y : first) peak = std::max(peak, std::abs(y));
  EXPECT_GT(peak, 1e-3f);
}

// warm_step has to leave the same state as step(0), since the warm-up stands in for playing
// silence. The seeded biases keep the layers from being all zero in silence, so the histories have
// content to compare.
TEST(VoltarnNeural, WarmStepMatchesAStepOfSilence) {
  auto a = model_of(imported(test::standard_wavenet_nam(3)));
  auto b = a;
  // With 700 steps the tap 512 samples back in the widest layer already reads frames written
  // inside this loop.
  for (int i = 0; i < 700; ++i) {
    a.wavenet.warm_step();
    (void)b.wavenet.step(0.0f);
  }
  EXPECT_EQ(a.wavenet.counter, b.wavenet.counter);
  for (std::size_t i = 0; i < a.wavenet.arrays.size(); ++i)
    for (std::size_t l = 0; l < a.wavenet.arrays[i].layers.size(); ++l)
      ASSERT_EQ(a.wavenet.arrays[i].layers[l].history, b.wavenet.arrays[i].layers[l].history);
  // A sound sample after the silence also compares what the histories alone would not show, such
  // as the position from which the taps are read.
  EXPECT_EQ(a.step(0.25f), b.step(0.25f));
}

// For an input of 0.8 the two convolution rows give 0.8 and 0.4, so the output is tanh(0.8) *
// sigmoid(0.4), about 0.398. Swapping the halves would give a different product.
TEST(VoltarnNeural, GatedArraysGateWithTheUpperHalf) {
  // One gated channel: conv width 2, the second value gates the first through the sigmoid.
  ArraySpec g{1, 1, 1, 1, {1}, true, false};
  Json cfg{{"layers", Json::array({test::array_json(g)})}};
  // rechannel 1; taps (rows 0,1) 1 and 0.5; conv bias 0, 0; mixin 0, 0; out 0, bias 0; head 1; scale 1
  auto m = model_of(capture_of("WaveNet", cfg, {1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(m.step(0.8f), fast_tanh(0.8f) * fast_sigmoid(0.4f));
  // gating_mode "gated" gates without the flag, "none" does not.
  Json cfg2 = cfg;
  cfg2["layers"][0].erase("gated");
  cfg2["layers"][0]["gating_mode"] = "gated";
  EXPECT_TRUE(model_of(capture_of("WaveNet", cfg2, {1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 1, 1})).wavenet.arrays[0].gated);
  // The flag and the mode now disagree, and the mode decides.
  cfg2["layers"][0]["gated"] = false;
  EXPECT_TRUE(model_of(capture_of("WaveNet", cfg2, {1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 1, 1})).wavenet.arrays[0].gated);
  cfg2["layers"][0]["gating_mode"] = "none";
  // Without gating the convolution has one row instead of two, so the layout takes 8 weights, not
  // 11. A wrong decision on gating would therefore also show up as a weight count that does not
  // fit.
  EXPECT_FALSE(model_of(capture_of("WaveNet", cfg2, {1, 1, 0, 0, 1, 0, 1, 1})).wavenet.arrays[0].gated);
}

// The weights are stored oldest sample first: {1, 0, 0} picks the input of two steps ago and {0,
// 0, 1} the current one. The model keeps them newest first, which is why {0.25, 0.75} reads back
// as {0.75, 0.25}.
TEST(VoltarnNeural, LinearModelsDelayByTheirWeights) {
  auto delayed = model_of(capture_of("Linear", Json{{"receptive_field", 3}}, {1, 0, 0}));
  auto same = model_of(capture_of("Linear", Json{{"receptive_field", 3}}, {0, 0, 1}));
  const float in[] = {1, 2, 3, 4, 5};
  const float want[] = {0, 0, 1, 2, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(delayed.step(in[i]), want[i]);
    EXPECT_EQ(same.step(in[i]), in[i]);
  }
  auto one = model_of(capture_of("Linear", Json{{"receptive_field", 1}, {"bias", true}}, {2, 0.5f}));
  EXPECT_EQ(one.step(3), 6.5f);
  EXPECT_EQ(one.step(-1), -1.5f);
  const auto two = model_of(capture_of("Linear", Json{{"receptive_field", 2}}, {0.25f, 0.75f}));
  EXPECT_EQ(two.linear.linear_taps, (std::vector<float>{0.75f, 0.25f}));
  const auto biased = model_of(capture_of("Linear", Json{{"receptive_field", 2}, {"bias", true}}, {0.25f, 0.75f, 0.1f}));
  EXPECT_EQ(biased.linear.bias, 0.1f);
  // A third weight counts as a bias only when the config asks for one; otherwise the count does
  // not match and the build is refused.
  EXPECT_EQ(refusal(capture_of("Linear", Json{{"receptive_field", 2}}, {0.25f, 0.75f, 0.1f})),
            "this capture's Linear model does not match its weights");
}

// The warm-up lasts half a second at the capture's rate, 24000 steps at 48 kHz. A rate of 0 gives
// none, and an absurd rate stops at 192000 steps, so the rate in a file cannot stretch the loading
// time without end.
TEST(VoltarnNeural, LstmPrewarmFollowsTheRateAndResetRepeatsIt) {
  const Capture c = imported(test::lstm_nam(1, 16));
  auto m = model_of(c);
  EXPECT_EQ(m.prewarm_steps(), 24000u);
  Capture slow = c;
  slow.sample_rate = 0;
  EXPECT_EQ(model_of(slow).prewarm_steps(), 0u);
  slow.sample_rate = 1e12;
  EXPECT_EQ(model_of(slow).prewarm_steps(), 192000u);
  std::vector<float> a, b, fresh;
  const auto in = noise(500);
  for (float x : in) a.push_back(m.step(x));
  m.reset();
  for (float x : in) b.push_back(m.step(x));
  auto other = model_of(c);
  for (float x : in) fresh.push_back(other.step(x));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, fresh);
  // Gates at zero: every gate is one half and g is 0, so the cell halves each step.
  std::vector<float> w(test::lstm_weight_count(1, 1), 0.0f);
  // With one layer and one unit there are 16 weights: 12 for the gates and their biases, the
  // initial hidden value, the initial cell, then the head weight and bias.
  w[w.size() - 3] = 0.8f;  // initial cell
  w[w.size() - 2] = 2.0f;  // head weight
  w[w.size() - 1] = 0.1f;  // head bias
  // The rate of 0 matters here: with a warm-up the cell would have decayed before the first step.
  // As it is, the first step halves 0.8 to 0.4 and gives 2 * 0.5 * tanh(0.4) + 0.1, about 0.48.
  auto halves = model_of(capture_of("LSTM", Json{{"num_layers", 1}, {"input_size", 1}, {"hidden_size", 1}}, w, 0));
  float cell = 0.8f;
  for (int i = 0; i < 4; ++i) {
    cell = 0.5f * cell;
    EXPECT_EQ(halves.step(1.0f), 2.0f * (0.5f * fast_tanh(cell)) + 0.1f) << i;
  }
}

// The expected texts also fix the order of the checks, because a capture with several faults
// reports the first one found. The LSTM with 9 layers, 2 inputs and no hidden units is refused for
// its inputs, not for its size.
TEST(VoltarnNeural, BuildMessagesInTestOrder) {
  const Json lstm{{"num_layers", 1}, {"input_size", 1}, {"hidden_size", 1}};
  const auto wn = [](Json array_change, Json config_extra = Json::object()) {
    Json a = test::array_json({1, 1, 1, 2, {1}});
    // An argument written as {} arrives as null, and update takes only an object, so null has to
    // mean no change.
    if (array_change.is_object()) a.update(array_change);
    Json cfg{{"layers", Json::array({a})}};
    if (config_extra.is_object()) cfg.update(config_extra);
    return cfg;
  };
  // Fits the toy layout exactly. Cases that change the layout but keep these nine weights show
  // that the layout is judged before the weights are counted.
  const std::vector<float> toy = {1, 0.5f, 1, 0, 0.25f, 1, 0, 2, 0.5f};
  // Being one weight short gives a shorter text than being two short: the toy layout needs 9, so 8
  // and 7 differ, as do 15 and 14 for the LSTM that needs 16. In the pair of arrays that don't fit
  // together, the first has a head size of 8 where the second has 16 channels. A number written as
  // 2.0 does not count as an integer.
  const std::pair<Capture, std::string> cases[] = {
      {[&] { auto c = capture_of("WaveNet", toy_config(), toy); c.weights = "AA-A"; return c; }(),
       "the capture's weights are damaged"},
      {capture_of("wavenet", toy_config(), toy), "this capture's architecture (wavenet) is not one Voltarn can play yet"},
      {capture_of("ConvNet", toy_config(), toy),
       "this is a NAM ConvNet capture; Voltarn plays WaveNet, LSTM and Linear captures (nearly every capture is a "
       "WaveNet)"},
      {capture_of("Linear", Json{{"receptive_field", 2.0}}, toy),
       "this capture's layout is missing \"receptive_field\" (a newer or unknown NAM format)"},
      {capture_of("Linear", Json{{"receptive_field", 0}}, {}), "this capture's Linear model does not match its weights"},
      {capture_of("LSTM", Json{{"num_layers", 9}, {"input_size", 2}, {"hidden_size", 0}}, toy),
       "this capture takes extra control inputs (a parametric model); Voltarn plays single-input captures"},
      {capture_of("LSTM", Json{{"num_layers", 9}, {"input_size", 1}, {"hidden_size", 4}}, toy),
       "this capture's LSTM has an unusable size"},
      {capture_of("LSTM", Json{{"num_layers", 1}, {"input_size", 1}, {"hidden_size", 513}}, toy),
       "this capture's LSTM has an unusable size"},
      {capture_of("LSTM", lstm, std::vector<float>(test::lstm_weight_count(1, 1) - 1)),
       "the capture has fewer weights than its architecture needs"},
      {capture_of("LSTM", lstm, std::vector<float>(test::lstm_weight_count(1, 1) - 2)),
       "the capture has fewer weights than its architecture needs (a damaged or unsupported file)"},
      {capture_of("LSTM", lstm, std::vector<float>(test::lstm_weight_count(1, 1) + 1)),
       "the capture has more weights than its architecture uses (a damaged or unsupported file)"},
      {capture_of("WaveNet", wn({}, {{"head", 1}}), toy),
       "this capture uses a WaveNet head Voltarn can't play yet (a newer NAM format)"},
      {capture_of("WaveNet", Json::array(), toy), "this capture's WaveNet has no layers"},
      {capture_of("WaveNet", wn({{"head", nullptr}}), toy),
       "this capture uses a newer NAM WaveNet layout Voltarn can't play yet"},
      {capture_of("WaveNet", wn({{"gating_mode", "blend"}}), toy),
       "this capture uses a newer NAM WaveNet layout Voltarn can't play yet"},
      {capture_of("WaveNet", wn({{"condition_size", 2}}), toy),
       "this capture takes extra control inputs (a parametric model); Voltarn plays single-input captures"},
      {capture_of("WaveNet", wn({{"channels", -1}}), toy),
       "this capture's layout is missing \"channels\" (a newer or unknown NAM format)"},
      {capture_of("WaveNet", wn({{"dilations", 1}}), toy), "WaveNet layer without dilations"},
      {capture_of("WaveNet", wn({{"dilations", {1, 2, 0}}}), toy), "this capture's WaveNet has an unusable size"},
      {capture_of("WaveNet", wn({{"dilations", {1, 2.0}}}), toy), "this capture's WaveNet has an unusable size"},
      {capture_of("WaveNet", wn({{"channels", 257}}), toy), "this capture's WaveNet has an unusable size"},
      {capture_of("WaveNet", wn({{"kernel_size", 65}}), toy), "this capture's WaveNet has an unusable size"},
      {capture_of("WaveNet", wn({{"activation", {{"type", "ReLU"}, {"slope", 0.1}}}}), toy),
       R"(this capture uses an activation Voltarn can't play yet ({"slope":0.1,"type":"ReLU"}))"},
      {capture_of("WaveNet", wn({{"activation", "GELU"}}), toy),
       R"(this capture uses an activation Voltarn can't play yet ("GELU"))"},
      {[&] { auto c = capture_of("WaveNet", wn({}), toy); c.config["layers"][0].erase("activation"); return c; }(),
       "this capture uses an activation Voltarn can't play yet (null)"},
      {capture_of("WaveNet", Json{{"layers", {test::array_json({1, 1, 8, 2, {1}}), test::array_json({1, 16, 1, 2, {1}})}}},
                  std::vector<float>(100)),
       "this capture's WaveNet arrays don't fit together"},
      {capture_of("WaveNet", wn({{"input_size", 2}}), std::vector<float>(10)),
       "this capture's WaveNet is not mono in, mono out"},
      {capture_of("WaveNet", Json{{"layers", Json::array()}}, toy), "this capture's WaveNet is not mono in, mono out"},
      {capture_of("WaveNet", toy_config(), {1, 0.5f, 1, 0, 0.25f, 1, 0, 2}),
       "the capture has fewer weights than its architecture needs"},
      {capture_of("WaveNet", toy_config(), {1, 0.5f, 1, 0, 0.25f, 1, 0}),
       "the capture has fewer weights than its architecture needs (a damaged or unsupported file)"},
      {capture_of("WaveNet", toy_config(), {1, 0.5f, 1, 0, 0.25f, 1, 0, 2, 0.5f, 0}),
       "the capture has more weights than its architecture uses (a damaged or unsupported file)"},
  };
  for (const auto& [capture, message] : cases) EXPECT_EQ(refusal(capture), message) << capture.config.dump();
  // Accepted forms: a null head, an activation object with its type alone, padded weights.
  EXPECT_EQ(refusal(capture_of("WaveNet", wn({}, {{"head", nullptr}}), toy)), "");
  EXPECT_EQ(refusal(capture_of("WaveNet", wn({{"activation", {{"type", "ReLU"}}}}), toy)), "");
  // The packed text gains two characters but must still decode to nine weights, as any other count
  // would be refused.
  auto padded = capture_of("WaveNet", toy_config(), toy);
  padded.weights += "==";
  EXPECT_EQ(refusal(padded), "");
}

std::string import_refusal(const std::string& nam) {
  auto c = read_nam_capture(nam, "/tmp/x.nam");
  return std::holds_alternative<std::string>(c) ? std::get<std::string>(c) : "";
}

// Cost is judged in two ways, the time of one step and the time of the whole warm-up, each with
// its own text. The tests vary one at a time where they can, so that the text shows which limit
// was hit.
TEST(VoltarnNeural, ModelsTooDearToLoadOrPlayAreRefusedFromTheirLayout) {
  // The first two are as dear to step as to warm up: either text is the truth.
  const auto hostile = test::hostile_nams();
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string why = import_refusal(hostile[i]);
    EXPECT_TRUE(why == kTooLongText || why == kTooSlowText) << why;
  }
  // This one reaches back only 1 + 7 * 1 + 7 * 2 = 22 samples, so the warm-up is short and the
  // step alone is too dear.
  EXPECT_EQ(import_refusal(hostile[2]), kTooSlowText);
  EXPECT_EQ(import_refusal(test::lstm_nam(1, 128)), kTooSlowText);
  // 256 channels at dilation 65536 would need 512 MiB of history alone.
  EXPECT_EQ(refusal(capture_of("WaveNet", Json{{"layers", {test::array_json({1, 256, 1, 2, {65536}})}}}, {1})),
            "this capture's WaveNet has an unusable size");
  // The step is measured against the capture's own rate where that passes 96 kHz.
  EXPECT_EQ(import_refusal(test::lstm_nam(1, 32, 48000)), "");
  // The network is the same as on the accepted line before, but a sample at 384 kHz lasts 2.6
  // microseconds, against 10.4 at 96 kHz.
  EXPECT_EQ(import_refusal(test::lstm_nam(1, 32, 384000)), kTooSlowText);
  // The warm-up counts with its step: the standard layout may reach 8192 samples back in one
  // layer, not 65536.
  auto reaching = [](std::uint64_t d) {
    // Replacing the 512 changes neither the weight count nor the multiplications of a step, only
    // the reach: from 4093 samples to 19453 with 8192, and to 134141 with 65536.
    auto arrays = test::standard_arrays();
    arrays[0].dilations.back() = d;
    return test::wavenet_nam(arrays);
  };
  EXPECT_EQ(import_refusal(reaching(8192)), "");
  EXPECT_EQ(import_refusal(reaching(65536)), kTooLongText);
  EXPECT_EQ(import_refusal(test::standard_wavenet_nam()), "");
  EXPECT_EQ(import_refusal(test::lstm_nam(2, 32)), "");
}

TEST(VoltarnNeural, AModelJustInsideTheStepLimitPlays) {
  // 16-channel layers of kernel 1 warm up in one step: the step alone decides.
  auto layers = [](std::size_t n) { return test::wavenet_nam({{1, 16, 1, 1, std::vector<std::uint64_t>(n, 1)}}); };
  // Bisects for the largest accepted layer count. n stays a count that is accepted and refused one
  // that is not, which assumes that cost grows with the layers. If 256 were accepted after all, n
  // would end at 255 and the check on n + 1 would fail.
  std::size_t n = 1, refused = 256;
  while (refused - n > 1) {
    const std::size_t mid = (n + refused) / 2;
    (import_refusal(layers(mid)).empty() ? n : refused) = mid;
  }
  EXPECT_GT(n, 20u);
  // The search counts a refusal for any reason, so this makes sure that the limit found is the one
  // on the step.
  EXPECT_EQ(import_refusal(layers(n + 1)), kTooSlowText);
  auto model = model_of(imported(layers(n)));
  float peak = 0;
  for (float x : noise(256)) peak = std::max(peak, std::abs(model.step(x)));
  EXPECT_TRUE(std::isfinite(peak));
}

// The record stores the network's values first and the 16 cabinet taps after them, so a network of
// 6 values packs 22. The gains need one entry per input, and the default suits one input.
Learned learned_of(Arch arch, std::vector<float> net, std::vector<float> gains = {1.0f}) {
  Learned l;
  l.arch = std::move(arch);
  l.in_gain = std::move(gains);
  l.cab_taps = 16;
  net.resize(net.size() + 16, 0.3f);  // the cabinet taps play no part in the network
  l.weights = pack_weights(net);
  return l;
}

LearnedNet net_of(const Learned& l) {
  const auto d = decode_learned(l);
  EXPECT_TRUE(d.has_value());
  return build_learned_net(*d);
}

// The tcn computes 3 * tanh(2x + 0.5) + 0.1: 1.4863515 for silence and about 3.05984 for 1. The
// gru starts from state 0, so its update gate is sigmoid(-0.5) = 0.3775 and the new state (1 -
// 0.3775) * tanh(1) = 0.4741, which the head doubles.
TEST(VoltarnNeural, LearnedNetworksAsWorkedOut) {
  auto tcn = net_of(learned_of({LearnedKind::tcn, 1, 1, 1, {1}}, {2, 0.5f, 1, 0, 3, 0.1f}));
  EXPECT_NEAR(tcn.silence_offset, 1.4863515f, 2e-7);
  const float zero[] = {0.0f}, one[] = {1.0f};
  EXPECT_EQ(tcn.step(zero), tcn.silence_offset);
  EXPECT_NEAR(tcn.step(one), 3.0598433f, 3e-7);
  auto gru = net_of(learned_of({LearnedKind::gru, 1, 1, 0, {}}, {0.5f, -0.5f, 1, 0.25f, 0.25f, 0.5f, 0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(gru.silence_offset, 0.0f);
  EXPECT_NEAR(gru.step(one), 0.9481229f, 1e-7);
}

TEST(VoltarnNeural, LearnedNetworksResetToTheirWarmState) {
  for (const Arch& arch : {Arch{LearnedKind::tcn, 2, 8, 3, {1, 2, 4, 8}}, Arch{LearnedKind::gru, 2, 16, 0, {}}}) {
    std::vector<float> w;
    for (double v : test::seeded_weights(learned_value_count(arch), 21, 0.4)) w.push_back(static_cast<float>(v));
    const Learned rec = learned_of(arch, w, {1.0f, 0.5f});
    auto net = net_of(rec);
    const float zeros[2] = {};
    // The network is built warm, so its first silent step already gives the silence offset. That
    // step must also leave the state as it was, because the run that follows is compared with a
    // fresh network's.
    EXPECT_EQ(net.step(zeros), net.silence_offset);
    const auto in = noise(800);
    std::vector<float> a, b, fresh;
    auto run = [&](LearnedNet& n, std::vector<float>& out) {
      // The noise holds two inputs per step side by side, so 800 values make 400 steps.
      for (std::size_t i = 0; i + 1 < in.size(); i += 2) out.push_back(n.step({&in[i], 2}));
    };
    run(net, a);
    net.reset();
    run(net, b);
    auto other = net_of(rec);
    run(other, fresh);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, fresh);
  }
  // The widest tcn the record admits would cost 128 MiB of history and 524,288 multiply-adds a
  // sample, and 7 of its layers a minute of warm-up; one 16 wide layer of kernel 3 plays.
  Arch wide{LearnedKind::tcn, 8, 64, 8, std::vector<std::uint64_t>(16, 4096)};
  auto decodes = [](const Arch& a) {
    // Zero weights in the exact number and one gain per input leave only the shape to decide
    // whether the record decodes.
    return decode_learned(learned_of(a, std::vector<float>(learned_value_count(a)), std::vector<float>(a.inputs, 1)))
        .has_value();
  };
  EXPECT_FALSE(decodes(wide));
  wide.dilations.resize(7);
  EXPECT_FALSE(decodes(wide));
  wide = {LearnedKind::tcn, 8, 16, 3, {4096}};
  EXPECT_TRUE(decodes(wide));
  // The widest gru within the step limit plays; one unit more does not.
  Arch gru{LearnedKind::gru, 2, 1, 0, {}};
  while (gru.width < 64 && decodes(Arch{LearnedKind::gru, 2, gru.width + 1, 0, {}})) ++gru.width;
  EXPECT_GT(gru.width, 16u);
  // Ending below 64 shows that the cost limit stopped the search and not the loop's own bound.
  EXPECT_LT(gru.width, 64u);
  // Ties the refusal to the step limit: one unit more costs over kMaxStepNs, with the 16 cabinet
  // taps of learned_of counted in.
  EXPECT_GT(learned_cost(Arch{LearnedKind::gru, 2, gru.width + 1, 0, {}}, 16).step_ns(), kMaxStepNs);
  std::vector<float> w;
  for (double v : test::seeded_weights(learned_value_count(gru), 21, 0.2)) w.push_back(static_cast<float>(v));
  auto net = net_of(learned_of(gru, w, {1.0f, 1.0f}));
  const float in[2] = {0.5f, 0.5f};
  EXPECT_TRUE(std::isfinite(net.step(in)));
}

}  // namespace
}  // namespace hm::voltarn
