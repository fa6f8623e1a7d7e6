/*
 * Multiplies input-major matrices into running sums and replaces spans of values by their
 * activation. matvec_add picks a kernel by the number of outputs and falls back to
 * matvec_add_general for other sizes; whichever runs, an output starts from what y holds and takes
 * its terms in input order. count_matvec sorts the same sizes into cost buckets, so its size table
 * and the switch in matvec_add have to change together. Nothing here keeps state between calls.
 */
#include "engine/dsp/voltarn/neural/neural_math.h"

#include <iterator>

#include "engine/util/lanes.h"
#include "engine/util/vector_clones.h"

namespace hm::voltarn {
namespace {

template <std::size_t R>
void matvec_fixed(float* y, const float* w, const float* x, std::size_t n) {
  // The sums live in a local array of fixed size, so y is read once before the loop and written
  // once after it. Callers put a bias or an earlier sum in y first.
  float acc[R];
  for (std::size_t o = 0; o < R; ++o) acc[o] = y[o];
  for (std::size_t i = 0; i < n; ++i) {
    const float xi = x[i];
    const float* col = w + i * R;
    for (std::size_t o = 0; o < R; ++o) acc[o] = col[o] * xi + acc[o];
  }
  for (std::size_t o = 0; o < R; ++o) y[o] = acc[o];
}

// Four outputs a lane: each output still sums its terms in input order, one multiply then one add,
// so the lanes give the general loop's numbers exactly.
using V4 = float __attribute__((vector_size(16)));

using V8 = float __attribute__((vector_size(32)));

template <std::size_t R, class V>
inline void matvec_lanes(float* y, const float* w, const float* x, std::size_t n) {
  constexpr std::size_t kWidth = sizeof(V) / sizeof(float);
  // A lane covers kWidth outputs, so R has to divide evenly: 24 outputs on V8 make three lanes,
  // while 20 need the five lanes of V4.
  static_assert(R % kWidth == 0);
  constexpr std::size_t kLanes = R / kWidth;
  V acc[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) load_lanes(acc[l], y + kWidth * l);
  for (std::size_t i = 0; i < n; ++i) {
    const V xi = V{} + x[i];
    const float* col = w + i * R;
    for (std::size_t l = 0; l < kLanes; ++l) {
      V w_lane;
      load_lanes(w_lane, col + kWidth * l);
      acc[l] = w_lane * xi + acc[l];
    }
  }
  for (std::size_t l = 0; l < kLanes; ++l) store_lanes(y + kWidth * l, acc[l]);
}

// fast_tanh on four values at once, the same operations in the same order per value.
inline V4 tanh_lanes(V4 x) {
  const V4 lo = {-4.97f, -4.97f, -4.97f, -4.97f}, hi = {4.97f, 4.97f, 4.97f, 4.97f};
  // The comparisons are arranged so that a NaN fails both and passes through, as it does in the
  // scalar clamp.
  V4 c = x < lo ? lo : x;
  c = hi < x ? hi : c;
  const V4 q = c * c;
  const V4 p = (((q + 378.0f) * q + 17325.0f) * q + 135135.0f) * c;
  const V4 r = ((28.0f * q + 3150.0f) * q + 62370.0f) * q + 135135.0f;
  return p / r;
}

}  // namespace

// Wider registers where the processor has them; the same operations per value either way.
HM_VECTOR_CLONES
void apply_activation(NamActivation kind, std::span<float> v) {
  switch (kind) {
    case NamActivation::tanh: {
      std::size_t i = 0;
      // Ten values run as two lanes of four, and the scalar loop below takes the last two.
      for (; i + 4 <= v.size(); i += 4) {
        V4 lane;
        load_lanes(lane, v.data() + i);
        store_lanes(v.data() + i, tanh_lanes(lane));
      }
      for (; i < v.size(); ++i) v[i] = fast_tanh(v[i]);
      return;
    }
    case NamActivation::hardtanh:
      for (float& x : v) x = std::clamp(x, -1.0f, 1.0f);
      return;
    case NamActivation::relu:
      for (float& x : v) x = x > 0.0f ? x : 0.0f;
      return;
    case NamActivation::leaky_relu:
      for (float& x : v) x = x > 0.0f ? x : 0.01f * x;
      return;
    case NamActivation::sigmoid:
      for (float& x : v) x = fast_sigmoid(x);
      return;
    case NamActivation::silu:
      for (float& x : v) x = fast_sigmoid(x) * x;
      return;
    case NamActivation::leaky_hardtanh:
      for (float& x : v) {
        // Beyond the limits the slope drops to 0.01 with no jump at the edge: 3 becomes 1.02 and
        // -3 becomes -1.02.
        if (x > 1.0f) x = (x - 1.0f) * 0.01f + 1.0f;
        else if (x < -1.0f) x = (x + 1.0f) * 0.01f - 1.0f;
      }
      return;
  }
}

void count_matvec(ModelCost& cost, double r, double n, double times) {
  // Sizes from 4 up that have their own case in matvec_add. With r = 16, n = 16 and times = 2, 512
  // multiply-adds go to kernel_macs; r = 10 would count as loop work.
  static constexpr double kKernels[] = {4, 6, 8, 12, 16, 20, 24, 32, 40, 48, 64};
  cost.calls += times;
  const double macs = times * r * n;
  if (r < 4) cost.chained_macs += macs;
  else if (std::find(std::begin(kKernels), std::end(kKernels), r) != std::end(kKernels)) cost.kernel_macs += macs;
  else cost.loop_macs += macs;
}

void matvec_add_general(float* y, std::span<const float> w, std::size_t r, const float* x, std::size_t n) {
  if (r == 0) return;
  // Only whole columns present in w are used: 10 weights with r = 4 give two inputs at most. The
  // zero check above also guards this division.
  n = std::min(n, w.size() / r);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t o = 0; o < r; ++o) y[o] = w[i * r + o] * x[i] + y[o];
}

HM_VECTOR_CLONES
void matvec_add(float* y, std::span<const float> w, std::size_t r, const float* x, std::size_t n) {
  if (r == 0) return;
  // The kernels take a bare pointer and check no bounds, so n has to be cut to the weights before
  // the switch.
  n = std::min(n, w.size() / r);
  const float* p = w.data();
  switch (r) {
    case 1: return matvec_fixed<1>(y, p, x, n);
    case 4: return matvec_lanes<4, V4>(y, p, x, n);
    case 6: return matvec_fixed<6>(y, p, x, n);
    case 8: return matvec_lanes<8, V8>(y, p, x, n);
    case 12: return matvec_lanes<12, V4>(y, p, x, n);
    case 16: return matvec_lanes<16, V8>(y, p, x, n);
    case 20: return matvec_lanes<20, V4>(y, p, x, n);
    case 24: return matvec_lanes<24, V8>(y, p, x, n);
    case 32: return matvec_lanes<32, V8>(y, p, x, n);
    case 40: return matvec_lanes<40, V8>(y, p, x, n);
    case 48: return matvec_lanes<48, V8>(y, p, x, n);
    case 64: return matvec_lanes<64, V8>(y, p, x, n);
    default: return matvec_add_general(y, w, r, x, n);
  }
}

}  // namespace hm::voltarn
