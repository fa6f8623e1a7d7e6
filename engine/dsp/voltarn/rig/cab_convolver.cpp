/*
 * Splits a cabinet response into 64-tap pieces and convolves input with them. step works the first
 * piece directly and adds a tail prepared earlier for the rest; when a block of input is full it
 * calls run_block, which prepares the tail for the next block. set fills the taps and spectra and
 * then clears the histories, so a new response starts from silence. The block position, input
 * window, delay line and tail advance together and have to be cleared or copied together.
 */
#include "engine/dsp/voltarn/rig/cab_convolver.h"

#include <algorithm>

#include "engine/util/lanes.h"
#include "engine/util/vector_clones.h"

namespace hm::voltarn {
namespace {

constexpr std::size_t kB = CabConvolver::kBlock;
constexpr std::size_t kBins = kB + 1;
// The 65 bins rounded up to a multiple of eight, so nine full lanes cover a row; the seven padding
// values stay zero.
constexpr std::size_t kStride = 72;
using V8 = float __attribute__((vector_size(32)));

// One plan, built on the first call and shared by every convolver.
const std::shared_ptr<const RealFftPlan>& forward_plan() {
  static const auto p = RealFftPlan::make(2 * kB, FftDirection::forward);
  return p;
}
const std::shared_ptr<const RealFftPlan>& inverse_plan() {
  static const auto p = RealFftPlan::make(2 * kB, FftDirection::inverse);
  return p;
}

}  // namespace

CabConvolver::CabConvolver()
    : fwd_(forward_plan()), inv_(inverse_plan()), window_(2 * kB), acc_(kBins), time_(2 * kB), tail_(kB) {
  bins_.resize(kBins);
  history_.assign(2 * kB, 0.0f);
  const float one = 1.0f;
  reserve(1);
  set({&one, 1});
}

void CabConvolver::reserve(std::size_t n) {
  // Partitions beyond the first: 64 taps need none, 65 need one, 129 need two. Storage only grows,
  // so a shorter response later keeps the room.
  const std::size_t parts = n > kB ? (n - 1) / kB : 0;
  head_.reserve(kB);
  if (spectra_re_.size() < parts * kStride)
    for (auto* v : {&spectra_re_, &spectra_im_, &fdl_re_, &fdl_im_}) v->resize(parts * kStride);
}

void CabConvolver::set(std::span<const float> ir) {
  n_ = std::max<std::size_t>(1, ir.size());
  parts_ = ir.size() > kB ? (ir.size() - 1) / kB : 0;
  head_.assign(ir.begin(), ir.begin() + static_cast<std::ptrdiff_t>(std::min(ir.size(), kB)));
  // An empty response plays as a single zero tap, which gives silence and agrees with n_ being at
  // least 1.
  if (head_.empty()) head_.push_back(0.0f);
  if (spectra_re_.size() < parts_ * kStride) reserve(ir.size());
  // Partition k's spectrum, with the 1 / 2B of the inverse transform folded in.
  const float scale = 1.0f / static_cast<float>(2 * kB);
  for (std::size_t k = 0; k < parts_; ++k) {
    std::fill(time_.begin(), time_.end(), 0.0f);
    // Row k holds the taps from (k + 1) * 64 on. A last piece shorter than 64 is padded by the
    // zeros filled in above.
    const std::size_t from = (k + 1) * kB;
    const std::size_t len = std::min(kB, ir.size() - from);
    for (std::size_t j = 0; j < len; ++j) time_[j] = ir[from + j] * scale;
    fwd_->forward(time_, bins_);
    for (std::size_t b = 0; b < kBins; ++b) {
      spectra_re_[k * kStride + b] = bins_[b].real();
      spectra_im_[k * kStride + b] = bins_[b].imag();
    }
  }
  clear();
}

void CabConvolver::clear() {
  std::fill(history_.begin(), history_.end(), 0.0f);
  pos_ = 0;
  std::fill(fdl_re_.begin(), fdl_re_.end(), 0.0f);
  std::fill(fdl_im_.begin(), fdl_im_.end(), 0.0f);
  fdl_at_ = 0;
  std::fill(window_.begin(), window_.end(), 0.0f);
  std::fill(tail_.begin(), tail_.end(), 0.0f);
  r_ = 0;
}

void CabConvolver::copy_state_from(const CabConvolver& o) {
  // Equal lengths mean equal partition counts, so the copies below fit; otherwise this convolver
  // keeps its own state.
  if (o.n_ != n_) return;
  std::copy(o.history_.begin(), o.history_.end(), history_.begin());
  pos_ = o.pos_;
  std::copy_n(o.fdl_re_.begin(), parts_ * kStride, fdl_re_.begin());
  std::copy_n(o.fdl_im_.begin(), parts_ * kStride, fdl_im_.begin());
  fdl_at_ = o.fdl_at_;
  std::copy(o.window_.begin(), o.window_.end(), window_.begin());
  std::copy(o.tail_.begin(), o.tail_.end(), tail_.begin());
  r_ = o.r_;
}

// Wider registers where the processor has them; the same sums either way.
HM_VECTOR_CLONES
float CabConvolver::step(float t) {
  // The position walks backwards and each sample is written twice, 64 apart. From pos_ on, h[j] is
  // therefore the input j samples ago, in one unbroken run with no wrap inside the dot product.
  pos_ = (pos_ == 0 ? kB : pos_) - 1;
  history_[pos_] = t;
  history_[pos_ + kB] = t;
  const float* h = history_.data() + pos_;
  // Eight partial sums, so the dot product runs on vector lanes.
  const std::size_t m = head_.size();
  V8 lanes{};
  std::size_t j = 0;
  for (; j + 8 <= m; j += 8) {
    V8 a, b;
    load_lanes(a, h + j);
    load_lanes(b, head_.data() + j);
    lanes += a * b;
  }
  float w = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
  for (; j < m; ++j) w += h[j] * head_[j];
  if (parts_ == 0) return w;
  // Taps from 64 on reach back at least a whole block, so this value was already complete when the
  // previous block ended.
  w += tail_[r_];
  window_[kB + r_] = t;
  // The 64th sample of a block also pays for the transforms; its own output was summed before the
  // tail is replaced.
  if (++r_ == kB) run_block();
  return w;
}

HM_VECTOR_CLONES
void CabConvolver::run_block() {
  r_ = 0;
  // The window [previous block, this block] enters the delay line; the next block's output from
  // partitions 1.. needs only blocks up to this one.
  fdl_at_ = fdl_at_ == 0 ? parts_ - 1 : fdl_at_ - 1;
  fwd_->forward(window_, bins_);
  for (std::size_t b = 0; b < kBins; ++b) {
    fdl_re_[fdl_at_ * kStride + b] = bins_[b].real();
    fdl_im_[fdl_at_ * kStride + b] = bins_[b].imag();
  }
  // The block just played becomes the older half of the next window, and step overwrites the newer
  // half.
  std::copy(window_.begin() + kB, window_.end(), window_.begin());
  constexpr std::size_t kLanes = kStride / 8;
  V8 re[kLanes] = {}, im[kLanes] = {};
  for (std::size_t k = 0; k < parts_; ++k) {
    // Partition k meets the window from k blocks back. With three partitions and fdl_at_ = 2, the
    // rows read are 2, 0 and 1.
    const std::size_t at = ((fdl_at_ + k) % parts_) * kStride;
    const float* xr = fdl_re_.data() + at;
    const float* xi = fdl_im_.data() + at;
    const float* hr = spectra_re_.data() + k * kStride;
    const float* hi = spectra_im_.data() + k * kStride;
    for (std::size_t l = 0; l < kLanes; ++l) {
      V8 a, b, c, d;
      load_lanes(a, xr + 8 * l);
      load_lanes(b, xi + 8 * l);
      load_lanes(c, hr + 8 * l);
      load_lanes(d, hi + 8 * l);
      // Complex products summed over all partitions, so one inverse transform serves the whole
      // tail.
      re[l] += a * c - b * d;
      im[l] += a * d + b * c;
    }
  }
  for (std::size_t b = 0; b < kBins; ++b) acc_[b] = {re[b / 8][b % 8], im[b / 8][b % 8]};
  inv_->inverse(acc_, time_);
  // The first half of the circular result is mixed with wrapped samples; only the second half is
  // the true convolution.
  std::copy(time_.begin() + kB, time_.end(), tail_.begin());
}

}  // namespace hm::voltarn
