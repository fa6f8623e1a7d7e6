/*
 * Builds playable WaveNet, LSTM and Linear models from capture records and manages their running
 * state. The entry point decodes the weights, picks a builder by architecture name and turns a
 * refusal thrown inside it into a returned message. The builders read the sizes, weigh the cost
 * and only then allocate and hand out weights in file order. A finished model is run over silence
 * and its state is saved; a reset restores that saved state, so it relies on the prewarm having
 * run.
 */
#include "engine/dsp/voltarn/neural/nam_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/util/base64.h"
#include "engine/util/json_write.h"

namespace hm::voltarn {
namespace {

constexpr const char* kFewerLong = "the capture has fewer weights than its architecture needs (a damaged or unsupported file)";
constexpr const char* kFewerShort = "the capture has fewer weights than its architecture needs";
constexpr const char* kMore = "the capture has more weights than its architecture uses (a damaged or unsupported file)";
constexpr const char* kParametric =
    "this capture takes extra control inputs (a parametric model); Voltarn plays single-input captures";
constexpr const char* kWaveNetSize = "this capture's WaveNet has an unusable size";
constexpr const char* kLstmSize = "this capture's LSTM has an unusable size";

// Carries a refusal out of nested helpers; build_nam_model catches it, so callers get a string and
// not this exception.
struct BuildFail {
  std::string message;
};

// Refuses a model its layout shows too large to hold, too slow to step or too long to load.
void check_cost(const ModelCost& cost, const char* too_big) {
  // The "too big" text comes from the caller because it names the architecture; the other two
  // texts are shared.
  switch (model_fit(cost)) {
    case ModelFit::fits: return;
    case ModelFit::too_big: throw BuildFail{too_big};
    case ModelFit::too_slow: throw BuildFail{std::string(kTooSlowText)};
    case ModelFit::too_long: throw BuildFail{std::string(kTooLongText)};
  }
}

// The rate a model is weighed at: a stored rate past the import range as the highest.
double play_rate(double sample_rate) { return nan_min(sample_rate, kMaxCaptureRate); }

// Half a second of silence at the capture's rate; none for a rate that is not a positive number,
// and a stored rate past the import range warms as the highest rate would.
std::uint64_t lstm_prewarm_steps(double sample_rate) {
  // The negated test sends NaN here as well. A rate of 48000 gives 24000 steps, and the cap is
  // applied before the cast so that a huge rate still converts to an integer.
  if (!(sample_rate > 0.0)) return 0;
  return static_cast<std::uint64_t>(std::floor(0.5 * std::min(sample_rate, kMaxCaptureRate)));
}

// Products of sizes read from a file, held at a ceiling instead of wrapping.
std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
  // Dividing first finds the overflow without causing it, and the test on a avoids dividing by
  // zero.
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}
// Once a total reaches the ceiling it stays there whatever is added, so the cost check sees a huge
// figure and not a small wrapped one.
std::uint64_t add(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// For sizes a layout must have: an absent key, a negative number and a fraction all end in the
// same refusal.
std::uint64_t size_value(const Json& obj, const char* key) {
  if (obj.is_object()) {
    auto it = obj.find(key);
    if (it != obj.end())
      if (auto v = layout_size(*it)) return *v;
  }
  throw BuildFail{std::string("this capture's layout is missing \"") + key + "\" (a newer or unknown NAM format)"};
}

// For optional switches: an absent key or a value that is not a boolean reads as false, where
// size_value would refuse.
bool flag(const Json& obj, const char* key) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

const Json* member(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A cursor over the flat weight list. Each take moves it forward, so the order of calls is the
// file layout. Every read checks left() first, which keeps pos_ within the list and left() from
// wrapping. It holds a reference, so the vector must outlive it.
class Weights {
 public:
  explicit Weights(const std::vector<float>& w) : w_(w) {}
  std::size_t left() const { return w_.size() - pos_; }
  std::vector<float> take(std::uint64_t n) {
    if (n > left()) throw BuildFail{kFewerLong};
    std::vector<float> out(w_.begin() + static_cast<std::ptrdiff_t>(pos_),
                           w_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
  }
  // rows x cols given row by row, stored input-major.
  std::vector<float> take_matrix(std::uint64_t rows, std::uint64_t cols) {
    // The held product matters here: a wrapped one could slip under left(). After this test the
    // plain products below cannot overflow.
    if (mul(rows, cols) > left()) throw BuildFail{kFewerLong};
    // A 2 x 3 matrix given as a b c d e f is stored as a d b e c f, one input column after
    // another.
    std::vector<float> out(rows * cols);
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c < cols; ++c) out[c * rows + r] = w_[pos_ + r * cols + c];
    pos_ += rows * cols;
    return out;
  }
  float last_one() {
    if (left() == 0) throw BuildFail{kFewerShort};
    return w_[pos_++];
  }
  void check_all_used() const {
    if (left() != 0) throw BuildFail{kMore};
  }

 private:
  const std::vector<float>& w_;
  std::size_t pos_ = 0;
};

// Takes a bare name or an object whose single entry is the name. An object with further entries
// gives nothing, since the result has no place for parameters: {"type": "ReLU"} is accepted, the
// same with a slope beside it is not.
std::optional<NamActivation> activation_of(const Json* value) {
  static constexpr std::pair<std::string_view, NamActivation> kNames[] = {
      {"Tanh", NamActivation::tanh},           {"Fasttanh", NamActivation::tanh},
      {"Hardtanh", NamActivation::hardtanh},   {"ReLU", NamActivation::relu},
      {"LeakyReLU", NamActivation::leaky_relu}, {"PReLU", NamActivation::leaky_relu},
      {"Sigmoid", NamActivation::sigmoid},     {"SiLU", NamActivation::silu},
      {"LeakyHardtanh", NamActivation::leaky_hardtanh}, {"LeakyHardTanh", NamActivation::leaky_hardtanh}};
  if (!value) return std::nullopt;
  const Json* name = nullptr;
  if (value->is_string()) {
    name = value;
  } else if (value->is_object() && value->size() == 1) {
    name = member(*value, "type");
    if (!name) name = member(*value, "name");
  }
  if (!name || !name->is_string()) return std::nullopt;
  const auto& s = name->get_ref<const std::string&>();
  for (auto [n, kind] : kNames)
    if (n == s) return kind;
  return std::nullopt;
}

void build_linear(const Capture& cap, const std::vector<float>& w, LinearModel& m) {
  const std::uint64_t rf = size_value(cap.config, "receptive_field");
  const bool bias = flag(cap.config, "bias");
  // The count must match exactly: 100 taps with a bias need 101 weights.
  if (rf < 1 || rf > 65536 || w.size() != rf + (bias ? 1 : 0))
    throw BuildFail{"this capture's Linear model does not match its weights"};
  ModelCost cost;
  cost.rate = play_rate(cap.sample_rate);
  count_matvec(cost, 1, static_cast<double>(rf));
  cost.weights = static_cast<double>(w.size());
  // Twelve bytes a tap: one float for the tap and two for the doubled history.
  cost.bytes = 12.0 * static_cast<double>(rf);
  check_cost(cost, "this capture's Linear model does not match its weights");
  // Reversed, so that tap 0 meets the newest sample in step(). The bias is last in the file, hence
  // first in reverse, and is skipped.
  m.linear_taps.assign(w.rbegin() + (bias ? 1 : 0), w.rend());
  m.bias = bias ? w.back() : 0.0f;
  m.history.assign(2 * rf, 0.0f);
  m.pos = 0;
}

void build_lstm(const Capture& cap, const std::vector<float>& w, LstmModel& m, double sample_rate) {
  const std::uint64_t layers = size_value(cap.config, "num_layers");
  const std::uint64_t input_size = size_value(cap.config, "input_size");
  const std::uint64_t hidden = size_value(cap.config, "hidden_size");
  if (input_size != 1) throw BuildFail{kParametric};
  if (layers < 1 || layers > 8 || hidden < 1 || hidden > 512) throw BuildFail{kLstmSize};
  ModelCost cost;
  cost.rate = play_rate(sample_rate);
  const double h_n = static_cast<double>(hidden);
  // Starts with the head: one weight per hidden unit and its bias.
  double floats = h_n + 1;
  for (std::uint64_t l = 0; l < layers; ++l) {
    const double in = l == 0 ? 1 : h_n;
    count_matvec(cost, 4 * h_n, in + h_n);
    cost.calls += 4;              // the copies and loops around it
    cost.activations += 5 * h_n;  // three gates, the candidate and the cell's tanh
    cost.kernel_macs += 6 * h_n;
    floats += 4 * h_n * (in + h_n) + 8 * h_n + (in + h_n) + 2 * h_n + 4 * h_n;
  }
  cost.chained_macs += h_n + kChainedMacsPerSum;  // the head
  cost.warm_steps = static_cast<double>(lstm_prewarm_steps(sample_rate));
  cost.weights = static_cast<double>(w.size());
  cost.bytes = 4 * floats;
  // Comes before the first take, so a refused layout has no layer buffers allocated for it.
  check_cost(cost, kLstmSize);
  Weights take(w);
  const std::size_t h = hidden;
  for (std::uint64_t l = 0; l < layers; ++l) {
    LstmLayer layer;
    // The first layer is fed the single input sample, later ones the hidden state of the layer
    // before.
    layer.in = l == 0 ? 1 : h;
    layer.h = h;
    // Matrix, biases, hidden state, cell state, layer by layer, with the head after them all.
    // Swapping two takes would still use up every weight, so check_all_used would not notice a
    // wrong order.
    layer.gate_matrix = take.take_matrix(4 * h, layer.in + h);
    layer.gate_bias = take.take(4 * h);
    layer.initial_hidden = take.take(h);
    layer.initial_cell = take.take(h);
    // Layer input first, hidden state from index in onwards, so one product covers both. The cell
    // state c is not set here; prewarm() fills it and must run before step().
    layer.xh.assign(layer.in + h, 0.0f);
    layer.gates.assign(4 * h, 0.0f);
    m.layers.push_back(std::move(layer));
  }
  m.head_weights = take.take(h);
  m.head_bias = take.last_one();
  take.check_all_used();
}

void build_wavenet(const Capture& cap, const std::vector<float>& w, WaveNetModel& m) {
  const Json& config = cap.config;
  if (const Json* head = member(config, "head"); head && !head->is_null())
    throw BuildFail{"this capture uses a WaveNet head Voltarn can't play yet (a newer NAM format)"};
  const Json* layers = member(config, "layers");
  if (!layers || !layers->is_array()) throw BuildFail{"this capture's WaveNet has no layers"};
  Weights take(w);
  std::size_t widest = 1;
  std::uint64_t bytes = 0;
  ModelCost cost;
  cost.rate = play_rate(cap.sample_rate);
  cost.weights = static_cast<double>(w.size());
  for (const Json& spec : *layers) {
    if (member(spec, "head") || member(spec, "film")) throw BuildFail{"this capture uses a newer NAM WaveNet layout Voltarn can't play yet"};
    // The key may be absent, "none" or "gated"; any other mode is refused here and not played as
    // ungated.
    const Json* gating = member(spec, "gating_mode");
    if (gating && !(gating->is_string() && (*gating == "gated" || *gating == "none")))
      throw BuildFail{"this capture uses a newer NAM WaveNet layout Voltarn can't play yet"};
    WaveNetLayerArray arr;
    const std::uint64_t input_size = size_value(spec, "input_size");
    if (size_value(spec, "condition_size") != 1) throw BuildFail{kParametric};
    const std::uint64_t head_size = size_value(spec, "head_size");
    const std::uint64_t channels = size_value(spec, "channels");
    const std::uint64_t kernel = size_value(spec, "kernel_size");
    const Json* dil = member(spec, "dilations");
    if (!dil || !dil->is_array()) throw BuildFail{"WaveNet layer without dilations"};
    std::vector<std::uint64_t> dilations;
    // An unreadable dilation becomes 0, which the range test below turns into a refusal.
    for (const Json& d : *dil) dilations.push_back(layout_size(d).value_or(0));
    bool usable = channels >= 1 && channels <= 256 && kernel >= 1 && kernel <= 64 && !dilations.empty();
    // With the kernel limit this bounds the reach of a layer to 65536 * 63 = 4128768 frames, so
    // the products and bit_ceil below stay far from overflow.
    for (auto d : dilations) usable = usable && d >= 1 && d <= 65536;
    if (!usable) throw BuildFail{kWaveNetSize};
    // Either way of asking for gating is enough.
    arr.gated = flag(spec, "gated") || (gating && *gating == "gated");
    const Json* act = member(spec, "activation");
    const auto kind = activation_of(act);
    if (!kind)
      throw BuildFail{"this capture uses an activation Voltarn can't play yet (" + (act ? write_json(*act) : "null") + ")"};
    arr.activation = *kind;
    const bool head_bias = flag(spec, "head_bias");
    // A first array with head size 8 needs a second one of 8 channels.
    if (!m.arrays.empty() && channels != m.arrays.back().head_size)
      throw BuildFail{"this capture's WaveNet arrays don't fit together"};
    arr.channels = channels;
    arr.head_size = head_size;
    arr.input_size = input_size;
    const std::uint64_t mid = arr.mid();
    // What this array costs, counted from its layout before anything of it is allocated.
    std::uint64_t floats = add(mul(channels, input_size), add(mul(head_size, channels), head_size));
    const double c_n = static_cast<double>(channels), mid_n = static_cast<double>(mid);
    count_matvec(cost, c_n, static_cast<double>(input_size));
    count_matvec(cost, static_cast<double>(head_size), c_n);
    for (auto d : dilations) {
      // Frames needed for the oldest tap, rounded up so that a mask can wrap the index: kernel 3
      // with dilation 512 needs 1025 and gets 2048.
      const std::uint64_t frames = std::bit_ceil(d * (kernel - 1) + 1);
      floats = add(floats, frames * channels + mid * channels * kernel + 2 * mid + channels * channels + channels);
      count_matvec(cost, mid_n, c_n, static_cast<double>(kernel));  // one per tap
      count_matvec(cost, c_n, c_n);
      cost.kernel_macs += mid_n + 2 * c_n;  // mixin, head sum, residual
      cost.activations += mid_n;
      // Reaches add up over all layers of all arrays; the sum is also the number of prewarm steps.
      m.receptive_field = add(m.receptive_field, d * (kernel - 1));
    }
    // The widest size of the arrays so far sets the shared working buffers, so they are charged
    // once: cost.bytes is replaced on each pass while bytes keeps growing.
    const std::uint64_t wide = std::max<std::uint64_t>({widest, mid, head_size, input_size, channels});
    bytes = add(bytes, mul(4, floats));
    cost.bytes = static_cast<double>(add(bytes, mul(24, wide)));
    cost.warm_steps = static_cast<double>(m.receptive_field);
    // Runs for each array on the totals so far, which stops an oversized model before this array's
    // buffers are made.
    check_cost(cost, kWaveNetSize);
    arr.rechannel = take.take_matrix(channels, input_size);
    for (auto d : dilations) {
      WaveNetLayer layer;
      layer.kernel = kernel;
      layer.dilation = d;
      layer.taps.assign(kernel, std::vector<float>(mid * channels));
      const auto raw = take.take(mid * channels * kernel);
      // The file runs tap-fastest, then input, then output; each tap becomes its own input-major
      // matrix. With 2 channels and kernel 3, output 1, input 0, tap 2 is raw[8] and goes to
      // taps[2][1].
      for (std::size_t r = 0; r < mid; ++r)
        for (std::size_t c = 0; c < channels; ++c)
          for (std::size_t t = 0; t < kernel; ++t) layer.taps[t][c * mid + r] = raw[(r * channels + c) * kernel + t];
      layer.conv_bias = take.take(mid);
      layer.mixin = take.take_matrix(mid, 1);
      layer.out_weights = take.take_matrix(channels, channels);
      layer.out_bias = take.take(channels);
      // Must stay the same expression as in the cost count above, or the memory charged would
      // differ from the memory used.
      const std::uint64_t frames = std::bit_ceil(d * (kernel - 1) + 1);
      layer.history.assign(frames * channels, 0.0f);
      layer.mask = frames - 1;
      arr.layers.push_back(std::move(layer));
    }
    arr.head_weights = take.take_matrix(head_size, channels);
    // Without the flag no weights are consumed and the bias is zeros, so it has head_size entries
    // either way.
    arr.head_bias = head_bias ? take.take(head_size) : std::vector<float>(head_size, 0.0f);
    widest = static_cast<std::size_t>(wide);
    m.arrays.push_back(std::move(arr));
  }
  // The empty test comes first because front() and back() need an array.
  if (m.arrays.empty() || m.arrays.front().input_size != 1 || m.arrays.back().head_size != 1)
    throw BuildFail{"this capture's WaveNet is not mono in, mono out"};
  // The scale is the very last weight. Anything left after it means the layout and the weights
  // disagree.
  m.head_scale = take.last_one();
  take.check_all_used();
  m.allocate_working(widest);
  m.counter = 0;
}

}  // namespace

float LstmModel::step(float x) {
  // Each layer reads the hidden state the previous one has just written, so a sample passes
  // through the whole stack in one call.
  const LstmLayer* prev = nullptr;
  for (auto& l : layers) {
    if (!prev) l.xh[0] = x;
    else std::copy_n(prev->xh.data() + prev->in, l.h, l.xh.data());
    std::copy(l.gate_bias.begin(), l.gate_bias.end(), l.gates.begin());
    matvec_add(l.gates.data(), l.gate_matrix, 4 * l.h, l.xh.data(), l.in + l.h);
    const std::size_t h = l.h;
    for (std::size_t k = 0; k < h; ++k) {
      // The gates lie in four blocks of h: input, forget, candidate, output. With h = 16, the
      // forget gate of unit 3 is at index 19.
      const float i = fast_sigmoid(l.gates[k]);
      const float f = fast_sigmoid(l.gates[h + k]);
      // Holds the candidate within the range of a true tanh, whatever the fast version returns at
      // its ends.
      const float g = std::clamp(fast_tanh(l.gates[2 * h + k]), -1.0f, 1.0f);
      const float o = fast_sigmoid(l.gates[3 * h + k]);
      // The cell has to be updated before the next line, which forms the output from the new
      // value. Overwriting the hidden state there is harmless to the gates, as the matrix product
      // for this layer is finished.
      l.c[k] = f * l.c[k] + g * i;
      l.xh[l.in + k] = o * std::clamp(fast_tanh(l.c[k]), -1.0f, 1.0f);
    }
    prev = &l;
  }
  float y = head_bias;
  // Needs at least one layer, which build_lstm ensures by refusing a count of 0.
  const LstmLayer& last = layers.back();
  for (std::size_t k = 0; k < last.h; ++k) y = head_weights[k] * last.xh[last.in + k] + y;
  return y;
}

float LinearModel::step(float x) {
  const std::size_t r = linear_taps.size();
  // Each sample is written twice, r apart, so the newest r samples form one unbroken run from pos,
  // newest first, with no wrap in the loop. With r = 4, pos goes 3, 2, 1, 0, 3, and at 3 the run
  // is 3 to 6.
  if (pos == 0) pos = r;
  --pos;
  history[pos] = x;
  history[pos + r] = x;
  float y = bias;
  const float* h = history.data() + pos;
  for (std::size_t j = 0; j < r; ++j) y = linear_taps[j] * h[j] + y;
  return y;
}

std::uint64_t NamModel::prewarm_steps() const {
  switch (kind) {
    case NamKind::wavenet: return wavenet.receptive_field;
    case NamKind::lstm: return lstm_prewarm_steps(sample_rate);
    // A zeroed history is already what silence leaves behind, so no steps are needed.
    case NamKind::linear: return 0;
  }
  return 0;
}

void NamModel::prewarm() {
  switch (kind) {
    case NamKind::wavenet:
      // State goes back to the start first, so a repeated prewarm does not build on what was
      // played before.
      for (auto& a : wavenet.arrays)
        for (auto& l : a.layers) std::fill(l.history.begin(), l.history.end(), 0.0f);
      wavenet.counter = 0;
      break;
    case NamKind::lstm:
      for (auto& l : lstm.layers) {
        std::fill(l.xh.begin(), l.xh.end(), 0.0f);
        // The LSTM starts from the hidden and cell states given in the file, not from zeros.
        std::copy(l.initial_hidden.begin(), l.initial_hidden.end(), l.xh.begin() + static_cast<std::ptrdiff_t>(l.in));
        l.c = l.initial_cell;
      }
      break;
    case NamKind::linear:
      std::fill(linear.history.begin(), linear.history.end(), 0.0f);
      linear.pos = 0;
      break;
  }
  const std::uint64_t n = prewarm_steps();
  for (std::uint64_t i = 0; i < n; ++i) {
    if (kind == NamKind::wavenet) wavenet.warm_step();
    else (void)step(0.0f);
  }
  // The order of these entries is a contract with reset(): one history per WaveNet layer, two
  // vectors per LSTM layer (xh, then c), one history for Linear.
  warm_.clear();
  switch (kind) {
    case NamKind::wavenet:
      for (auto& a : wavenet.arrays)
        for (auto& l : a.layers) warm_.push_back(l.history);
      warm_counter_ = wavenet.counter;
      break;
    case NamKind::lstm:
      for (auto& l : lstm.layers) {
        warm_.push_back(l.xh);
        warm_.push_back(l.c);
      }
      break;
    case NamKind::linear:
      warm_.push_back(linear.history);
      warm_pos_ = linear.pos;
      break;
  }
}

void NamModel::reset() {
  // Walks the snapshot in the order prewarm() stored it. The copies go into buffers that already
  // have the right size, so nothing is allocated.
  std::size_t i = 0;
  switch (kind) {
    case NamKind::wavenet:
      for (auto& a : wavenet.arrays)
        for (auto& l : a.layers) std::copy(warm_[i].begin(), warm_[i].end(), l.history.begin()), ++i;
      wavenet.counter = warm_counter_;
      break;
    case NamKind::lstm:
      for (auto& l : lstm.layers) {
        std::copy(warm_[i].begin(), warm_[i].end(), l.xh.begin());
        std::copy(warm_[i + 1].begin(), warm_[i + 1].end(), l.c.begin());
        i += 2;
      }
      break;
    case NamKind::linear:
      std::copy(warm_[0].begin(), warm_[0].end(), linear.history.begin());
      linear.pos = warm_pos_;
      break;
  }
}

void NamModel::copy_state_from(const NamModel& o) {
  if (o.kind != kind) return;
  switch (kind) {
    case NamKind::wavenet:
      // Arrays and layers are paired by index, and a pair whose histories differ in size is passed
      // over, which keeps the copy inside this model's buffers.
      for (std::size_t a = 0; a < wavenet.arrays.size() && a < o.wavenet.arrays.size(); ++a) {
        auto& mine = wavenet.arrays[a].layers;
        const auto& theirs = o.wavenet.arrays[a].layers;
        for (std::size_t l = 0; l < mine.size() && l < theirs.size(); ++l)
          if (mine[l].history.size() == theirs[l].history.size())
            std::copy(theirs[l].history.begin(), theirs[l].history.end(), mine[l].history.begin());
      }
      // The rings are copied slot for slot, so the counter that marks the newest slot has to come
      // along.
      wavenet.counter = o.wavenet.counter;
      break;
    case NamKind::lstm:
      for (std::size_t l = 0; l < lstm.layers.size() && l < o.lstm.layers.size(); ++l) {
        auto& mine = lstm.layers[l];
        const auto& theirs = o.lstm.layers[l];
        // Both vectors must match before either is copied, so a layer never mixes its own cell
        // with another's hidden state.
        if (mine.xh.size() != theirs.xh.size() || mine.c.size() != theirs.c.size()) continue;
        std::copy(theirs.xh.begin(), theirs.xh.end(), mine.xh.begin());
        std::copy(theirs.c.begin(), theirs.c.end(), mine.c.begin());
      }
      break;
    case NamKind::linear:
      if (linear.history.size() == o.linear.history.size()) {
        std::copy(o.linear.history.begin(), o.linear.history.end(), linear.history.begin());
        // The start of the run is meaningful only together with the history just copied.
        linear.pos = o.linear.pos;
      }
      break;
  }
}

// Takes non-negative integers only. The signed branch covers a value stored as a signed integer; a
// number written 16.0 is a float to the JSON type and gives nothing.
std::optional<std::uint64_t> layout_size(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::vector<float>> decode_capture_weights(std::string_view text) {
  auto bytes = base64_decode_unpadded(text);
  if (!bytes) return std::nullopt;
  // Whole floats only: 10 bytes give 2 values. The bytes are copied with memcpy because a byte
  // buffer need not be aligned for floats, and they are taken in the machine's own byte order.
  std::vector<float> out(bytes->size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes->data(), out.size() * 4);
  return out;
}

std::variant<NamModel, std::string> build_nam_model(const Capture& cap) {
  const auto weights = decode_capture_weights(cap.weights);
  if (!weights) return std::string("the capture's weights are damaged");
  NamModel m;
  // Set before the builders run, since the LSTM cost and the number of prewarm steps both depend
  // on it.
  m.sample_rate = cap.sample_rate;
  try {
    if (cap.architecture == "WaveNet") {
      m.kind = NamKind::wavenet;
      build_wavenet(cap, *weights, m.wavenet);
    } else if (cap.architecture == "LSTM") {
      m.kind = NamKind::lstm;
      build_lstm(cap, *weights, m.lstm, m.sample_rate);
    } else if (cap.architecture == "Linear") {
      m.kind = NamKind::linear;
      build_linear(cap, *weights, m.linear);
    } else if (cap.architecture == "ConvNet") {
      return std::string(
          "this is a NAM ConvNet capture; Voltarn plays WaveNet, LSTM and Linear captures (nearly every capture is "
          "a WaveNet)");
    } else {
      return "this capture's architecture (" + cap.architecture + ") is not one Voltarn can play yet";
    }
  } catch (const BuildFail& f) {
    return f.message;
  }
  // The last step of every successful build: it creates the snapshot reset() reads and gives the
  // LSTM its cell state.
  m.prewarm();
  return m;
}

}  // namespace hm::voltarn
