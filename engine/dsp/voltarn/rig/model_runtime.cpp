/*
 * Builds what a rig with a neural model needs to play: two chains, each with its own copy of the
 * model and the cabinet, plus a converter pair per channel when the host runs at another rate. A
 * converter side keeps its input in a ring and computes an output as a windowed-sinc sum around a
 * fractional input position. `up_` makes model-rate samples for the chain and `down_` turns the
 * chain's output back, both placing themselves by sample counters alone.
 */
#include "engine/dsp/voltarn/rig/model_runtime.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "engine/dsp/voltarn/cab/cab.h"

namespace hm::voltarn {
namespace {

constexpr std::size_t kPhases = 256;

// Sums the power series of I0, where term j is the previous one times (z / 2j)^2. The terms are
// never negative, so nothing cancels, and z = 0 returns 1 in the first round.
double bessel_i0(double z) {
  double sum = 1.0, term = 1.0;
  for (int j = 1;; ++j) {
    const double f = z / (2.0 * j);
    term *= f * f;
    sum += term;
    if (term <= 1e-12 * sum) return sum;
  }
}

ConverterSide make_side(double step) {
  ConverterSide s;
  s.table = sinc_table(step);
  s.step = step;
  // A power of two lets `mask` wrap an index, and the length beyond the 2H window leaves room for
  // samples waiting to be used. Step 2 has H = 32, so 136 rounds up to 256.
  const std::size_t len = std::bit_ceil(4 * s.table.half + 8);
  s.ring.assign(len, 0.0f);
  s.mask = len - 1;
  return s;
}

}  // namespace

SincTable sinc_table(double r) {
  // Going down in rate (r above 1) stretches the sinc by r, which lowers its cutoff to half the
  // output rate; H grows along with it.
  const double l = std::max(r, 1.0);
  SincTable t;
  t.half = static_cast<std::size_t>(std::ceil(16.0 * l));
  const std::size_t taps = 2 * t.half;
  const double h = static_cast<double>(t.half);
  const double i0_beta = bessel_i0(9.0);
  t.rows.resize((kPhases + 1) * taps);
  std::vector<double> row(taps);
  for (std::size_t p = 0; p <= kPhases; ++p) {
    const double phi = static_cast<double>(p) / kPhases;
    double sum = 0.0;
    for (std::size_t k = 0; k < taps; ++k) {
      const double x = static_cast<double>(k) - h + 1.0 - phi;
      const double u = x / h;
      const double w = std::abs(u) < 1.0 ? bessel_i0(9.0 * std::sqrt(1.0 - u * u)) / i0_beta : 0.0;
      const double a = std::numbers::pi * x / l;
      const double s = std::abs(x / l) < 1e-9 ? 1.0 : std::sin(a) / a;
      row[k] = w * s / l;
      sum += row[k];
    }
    // Without this division a steady input would change in level as the phase moves from row to
    // row.
    for (std::size_t k = 0; k < taps; ++k) t.rows[p * taps + k] = static_cast<float>(row[k] / sum);
  }
  return t;
}

// The last tap reads sample floor(t) + H, so that index must be below `pushed`. Multiplying the
// counter by `step`, not adding up steps, keeps rounding errors from piling up.
bool ConverterSide::ready() const {
  const double t = static_cast<double>(next) * step - offset;
  const double i = std::floor(t);
  return i + static_cast<double>(table.half) < static_cast<double>(pushed);
}

float ConverterSide::take() {
  const double t = static_cast<double>(next) * step - offset;
  const double fi = std::floor(t);
  const double phi = (t - fi) * kPhases;
  const auto p = static_cast<std::size_t>(phi);
  const float f = static_cast<float>(phi - static_cast<double>(p));
  const std::size_t taps = 2 * table.half;
  const float* a = table.rows.data() + p * taps;
  // A fraction of 0.3 gives phi = 76.8, so row 76 is blended 0.8 of the way to row 77. A tiny
  // negative t can round the fraction up to 1, making p 256; the min then stays on the last row.
  const float* b = table.rows.data() + std::min(p + 1, kPhases) * taps;
  const auto i = static_cast<std::int64_t>(fi);
  const std::int64_t first = i - static_cast<std::int64_t>(table.half) + 1;
  float sum = 0.0f;
  // Taps that fall before the first sample are skipped, as if silence came before it.
  for (std::size_t k = first < 0 ? static_cast<std::size_t>(-first) : 0; k < taps; ++k)
    sum += (a[k] + (b[k] - a[k]) * f) * ring[static_cast<std::uint64_t>(first + static_cast<std::int64_t>(k)) & mask];
  ++next;
  return sum;
}

void ConverterSide::clear() {
  std::fill(ring.begin(), ring.end(), 0.0f);
  pushed = 0;
  next = 0;
}

RateConverter::RateConverter(double host, double model) : up_(make_side(host / model)), down_(make_side(model / host)) {
  const double h_up = static_cast<double>(up_.table.half);
  // The added 1 keeps `down_` supplied at every host sample, and its offset takes up the rounding
  // so the delay is a whole number. Host 96000 and model 48000: H is 32 up and 16 down, latency 17
  // * 2 + 32 = 66, down offset (66 - 32) / 2 = 17.
  latency_ = static_cast<unsigned>(std::ceil((static_cast<double>(down_.table.half) + 1.0) * host / model + h_up));
  up_.offset = h_up;
  down_.offset = (static_cast<double>(latency_) - h_up) * model / host;
}

std::unique_ptr<ModelRuntime> build_model_runtime(const Rig& rig, float host_rate) {
  auto rt = std::make_unique<ModelRuntime>();
  rt->chains.reserve(2);
  float model_rate = 48000.0f;
  if (rig.nam) {
    // A stored rate is not checked when read back: out of the import range it would design 0 Hz
    // filters, endless converter steps or billions of cabinet taps.
    const double rate = rig.nam->sample_rate;
    // NaN would pass both range comparisons, hence the separate finite test.
    if (!std::isfinite(rate) || rate < kMinCaptureRate || rate > kMaxCaptureRate) return nullptr;
    auto built = build_nam_model(*rig.nam);
    if (!std::holds_alternative<NamModel>(built)) return nullptr;
    model_rate = static_cast<float>(rate);
    const std::size_t n = cab_ir_len(rig.instrument, model_rate);
    const auto ir = build_cab_ir(rig.cab_db, model_rate, n);
    for (int c = 0; c < 2; ++c) {
      RigChain& chain = rt->chains.emplace_back(model_rate);
      chain.reserve_cabinet(n);
      chain.set_cabinet(ir);
      chain.nam = std::get<NamModel>(built);
    }
  } else if (rig.learned) {
    const auto decoded = decode_learned(*rig.learned);
    if (!decoded) return nullptr;
    // The chain feeds a solo network one value and any other two.
    if (decoded->arch.inputs > (decoded->solo ? 1u : 2u)) return nullptr;
    const std::size_t count = learned_value_count(decoded->arch);
    // The decoded values hold the network first and the cabinet response as the tail.
    const std::span<const float> ir(decoded->weights.data() + count, decoded->cab_taps);
    const LearnedNet net = build_learned_net(*decoded);
    for (int c = 0; c < 2; ++c) {
      RigChain& chain = rt->chains.emplace_back(model_rate);
      chain.reserve_cabinet(ir.size());
      chain.set_cabinet(ir);
      chain.learned = net;
    }
  } else {
    return nullptr;
  }
  const bool convert = std::abs(static_cast<double>(host_rate) - model_rate) > 0.5;
  for (int c = 0; c < 2; ++c) {
    if (convert) rt->converters.emplace_back(std::in_place, host_rate, model_rate);
    else rt->converters.emplace_back();
  }
  return rt;
}

}  // namespace hm::voltarn
