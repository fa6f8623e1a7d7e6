#include "engine/assets/pcm_buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/assets/audio_limits.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

// A finite sample beyond +-kLoudestPlayableSample (+12 dBFS) is clipped to it: no recording holds
// louder values, a float file peaking at 1e30 would otherwise play some 200 dB too loud through
// the gains a kit or an instrument adds, and near the float limit the interpolation between two
// samples would overflow.
float held(float x) {
  return std::isfinite(x) ? std::clamp(x, -kLoudestPlayableSample, kLoudestPlayableSample) : x;
}

// Stores `n` held samples scaled to their block's peak; the block's scale. An infinite sample
// would make the scale infinite and every value read from the block NaN; it is left out of the
// peak and stored at full scale instead.
float store_scaled(const float* x, std::size_t n, std::int16_t* out) {
  float peak = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float a = std::fabs(x[i]);
    if (std::isfinite(a)) peak = std::max(peak, a);
  }
  const float scale = peak / PcmBuffer::kFullScale;
  const float inverse = scale > 0.0f ? 1.0f / scale : 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float q = std::round(x[i] * inverse);
    out[i] = q != q ? std::int16_t{0}
                    : static_cast<std::int16_t>(std::clamp(q, -PcmBuffer::kFullScale, PcmBuffer::kFullScale));
  }
  return scale;
}

bool within_twin(float a, float b) { return std::fabs(static_cast<double>(a) - b) <= 1e-7; }  // NaN differs

// Lanes of SSE vectors, for reading a run: each lane does read_cubic's arithmetic on its value.
using Doubles = double __attribute__((vector_size(16)));
using Wide = std::int64_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));
using Floats2 = float __attribute__((vector_size(8)));
using Ints2 = std::int32_t __attribute__((vector_size(8)));
using Lanes = std::int32_t __attribute__((vector_size(16)));

Doubles load2(const double* p) {
  Doubles v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

Floats load4(const float* p) {
  Floats v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

bool same_channel(const std::vector<float>& a, const std::vector<float>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!within_twin(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

PcmBuffer PcmBuffer::from_channels(std::span<const std::vector<float>> channels, float rate) {
  PcmBuffer out;
  out.rate_ = rate;
  if (channels.empty()) return out;
  out.stereo_ = channels.size() >= 2;
  out.channels_ = out.stereo_ && !same_channel(channels[0], channels[1]) ? 2 : 1;
  out.frames_ = channels[0].size();
  out.blocks_ = std::max<std::uint64_t>(1, (out.frames_ + kBlockFrames - 1) / kBlockFrames);
  float block[kBlockFrames];
  for (std::uint64_t c = 0; c < out.channels_; ++c) {
    // A channel that stops short of the first counts as silent past its end.
    const std::vector<float>& src = channels[c];
    out.samples_[c].resize(out.frames_);
    out.scales_[c].resize(out.blocks_);
    for (std::uint64_t b = 0; b < out.blocks_; ++b) {
      const std::uint64_t begin = b * kBlockFrames, end = std::min(begin + kBlockFrames, out.frames_);
      for (std::uint64_t i = begin; i < end; ++i) block[i - begin] = i < src.size() ? held(src[i]) : 0.0f;
      out.scales_[c][b] = store_scaled(block, end - begin, out.samples_[c].data() + begin);
    }
  }
  return out;
}

PcmBufferBuilder::PcmBufferBuilder(std::size_t channels, float rate, std::uint64_t expected_frames)
    : kept_(channels == 0 ? 0 : (channels >= 2 ? 2 : 1)), rate_(rate), stereo_(channels >= 2), copy_(channels >= 2) {
  if (expected_frames > 0) first_page_ = static_cast<std::size_t>(std::min(expected_frames, kLongestPlayableFrames));
  const std::uint64_t blocks = (std::min(expected_frames, kLongestPlayableFrames) + PcmBuffer::kBlockFrames - 1) /
                               PcmBuffer::kBlockFrames;
  for (std::uint64_t c = 0; c < kept_; ++c) scales_[c].reserve(static_cast<std::size_t>(std::max<std::uint64_t>(blocks, 1)));
}

void PcmBufferBuilder::append(const float* const* channels, std::size_t frames) {
  if (kept_ == 0) return;
  std::size_t at = 0;
  while (at < frames) {
    const std::size_t n = std::min(frames - at, PcmBuffer::kBlockFrames - pending_frames_);
    const float* a = channels[0] + at;
    const float* b = stereo_ ? channels[1] + at : a;
    if (copy_ && std::memcmp(a, b, n * sizeof(float)) != 0) store_second();
    if (stereo_ && same_)
      for (std::size_t i = 0; i < n; ++i) same_ = same_ && within_twin(a[i], b[i]);
    for (std::uint64_t c = 0; c < stored_channels(); ++c) {
      const float* from = channels[c] + at;
      float* to = pending_[c] + pending_frames_;
      for (std::size_t i = 0; i < n; ++i) to[i] = held(from[i]);
    }
    pending_frames_ += n;
    frames_ += n;
    at += n;
    if (pending_frames_ == PcmBuffer::kBlockFrames) {
      for (std::uint64_t c = 0; c < stored_channels(); ++c) store_block(c);
      pending_frames_ = 0;
    }
  }
}

void PcmBufferBuilder::store_second() {
  // Bit for bit the same samples so far: the first channel's stored blocks are the second's.
  copy_ = false;
  pages_[1].clear();
  for (const auto& page : pages_[0]) {
    auto& to = pages_[1].emplace_back();
    to.reserve(page.capacity());
    to.insert(to.end(), page.begin(), page.end());
  }
  scales_[1] = scales_[0];
  std::copy_n(pending_[0], pending_frames_, pending_[1]);
}

void PcmBufferBuilder::store_block(std::size_t c) {
  std::int16_t block[PcmBuffer::kBlockFrames];
  scales_[c].push_back(store_scaled(pending_[c], pending_frames_, block));
  // A block may run on from one page into the next.
  std::size_t done = 0;
  while (done < pending_frames_) {
    auto& pages = pages_[c];
    if (pages.empty() || pages.back().size() == pages.back().capacity()) {
      const std::size_t room = pages.empty() ? first_page_ : kPageSamples;
      pages.emplace_back().reserve(room);
    }
    auto& page = pages.back();
    const std::size_t n = std::min(pending_frames_ - done, page.capacity() - page.size());
    page.insert(page.end(), block + done, block + done + n);
    done += n;
  }
}

PcmBuffer PcmBufferBuilder::finish() {
  PcmBuffer out;
  out.rate_ = rate_;
  out.stereo_ = stereo_;
  if (kept_ > 0) {
    if (pending_frames_ > 0 || frames_ == 0)
      for (std::uint64_t c = 0; c < stored_channels(); ++c) store_block(c);
    // Copies that differ after all (a NaN is never equal to itself) are stored twice.
    if (kept_ == 2 && copy_ && !same_) store_second();
    // Two channels that never differed are kept once; the second goes before the first is joined.
    if (kept_ == 2 && same_) {
      pages_[1].clear();
      pages_[1].shrink_to_fit();
      scales_[1] = {};
      kept_ = 1;
    }
    for (std::uint64_t c = 0; c < kept_; ++c) {
      auto& pages = pages_[c];
      std::vector<std::int16_t>& to = out.samples_[c];
      if (pages.size() == 1) {
        to = std::move(pages.front());
        // A header that stated too much leaves room to give back.
        if (to.capacity() - to.size() > to.size() / 8) to.shrink_to_fit();
      } else {
        to.reserve(static_cast<std::size_t>(frames_));
        for (auto& page : pages) {
          to.insert(to.end(), page.begin(), page.end());
          std::vector<std::int16_t>().swap(page);  // each page goes as soon as it is copied
        }
      }
      pages.clear();
      out.scales_[c] = std::move(scales_[c]);
    }
    out.frames_ = frames_;
    out.channels_ = kept_;
    out.blocks_ = std::max<std::uint64_t>(1, (frames_ + PcmBuffer::kBlockFrames - 1) / PcmBuffer::kBlockFrames);
  }
  *this = PcmBufferBuilder(0, rate_);
  return out;
}

float PcmBuffer::stored(std::uint64_t c, std::int64_t frame) const {
  if (frame < 0 || static_cast<std::uint64_t>(frame) >= frames_) return 0.0f;
  const auto i = static_cast<std::uint64_t>(frame);
  return static_cast<float>(samples_[c][i]) * scales_[c][i / kBlockFrames];
}

float PcmBuffer::value(std::size_t channel, std::uint64_t frame) const {
  if (channels_ == 0 || frame >= frames_) return 0.0f;
  return stored(std::min<std::uint64_t>(channel, channels_ - 1), static_cast<std::int64_t>(frame));
}

float PcmBuffer::read_cubic_edge(std::uint64_t c, std::int64_t i, float t) const {
  return cubic(stored(c, i - 1), stored(c, i), stored(c, i + 1), stored(c, i + 2), t);
}

void PcmBuffer::read_cubic_block(std::size_t channel, const double* positions, std::size_t n, float* out) const {
  if (channels_ == 0) {
    std::fill_n(out, n, 0.0f);
    return;
  }
  const std::uint64_t c = std::min<std::uint64_t>(channel, channels_ - 1);
  for (std::size_t at = 0; at < n; at += kRunFrames) {
    const std::size_t m = std::min(kRunFrames, n - at);
    if (read_unit_run(c, c, positions + at, m, out + at, nullptr)) continue;
    if (read_span_run(c, c, positions + at, m, out + at, nullptr)) continue;
    for (std::size_t k = 0; k < m; ++k) out[at + k] = read_cubic(c, positions[at + k]);
  }
}

void PcmBuffer::read_cubic_block_pair(const double* positions, std::size_t n, float* left, float* right) const {
  if (channels_ < 2) {
    read_cubic_block(0, positions, n, left);
    std::copy_n(left, n, right);
    return;
  }
  for (std::size_t at = 0; at < n; at += kRunFrames) {
    const std::size_t m = std::min(kRunFrames, n - at);
    if (read_unit_run(0, 1, positions + at, m, left + at, right + at)) continue;
    if (read_span_run(0, 1, positions + at, m, left + at, right + at)) continue;
    for (std::size_t k = 0; k < m; ++k) read_cubic_pair(positions[at + k], left[at + k], right[at + k]);
  }
}

HM_VECTOR_CLONES bool PcmBuffer::read_unit_run(std::uint64_t c, std::uint64_t c2, const double* p, std::size_t n, float* out,
                              float* out2) const {
  // Beyond 2^52 positions hold no fraction; NaN and infinite positions fail here too.
  if (!(std::fabs(p[0]) < 0x1p52)) return false;
  const double base = std::floor(p[0]);
  const bool forward = n < 2 || p[n - 1] >= p[0];
  const double dir = forward ? 1.0 : -1.0;
  // Sample k lies near frame base + dir k: within a frame of it on either side, its segment is
  // one of three neighbours. Positions kept by adding a step to a running sum stray from that
  // line by far less.
  if (const double d = p[n - 1] - (base + dir * static_cast<double>(n - 1)); !(d >= -1.0 && d < 2.0)) return false;
  Wide stray{};
  Doubles line = base + dir * Doubles{0.0, 1.0};
  const double ahead = 2.0 * dir;
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2, line += ahead) {
    const Doubles d = load2(p + k) - line;
    stray |= (d < -1.0) | (d >= 2.0) | (d != d);
  }
  if (k < n) {
    const double d = p[k] - (base + dir * static_cast<double>(k));
    if (!(d >= -1.0 && d < 2.0)) return false;
  }
  if (stray[0] || stray[1]) return false;
  const auto b = static_cast<std::int64_t>(base);
  const std::int64_t lo = forward ? b - 2 : b - static_cast<std::int64_t>(n) - 1;
  float x[kRunFrames + 5], x2[kRunFrames + 5];
  convert_frames(c, lo, n + 5, x);
  if (out2) convert_frames(c2, lo, n + 5, x2);
  // The segment and fraction as read_cubic takes them, so that each value is the same to the bit.
  k = 0;
  if (forward) {
    // Four samples at once: sample k's segment starts at frame x[k], x[k + 1] or x[k + 2].
    Doubles q0 = base + Doubles{0.0, 1.0};
    for (; k + 4 <= n; k += 4, q0 += 4.0) {
      const Doubles q1 = q0 + 2.0;
      const Doubles p0 = load2(p + k), p1 = load2(p + k + 2);
      const Wide below0 = p0 < q0, below1 = p1 < q1, above0 = p0 >= q0 + 1.0, above1 = p1 >= q1 + 1.0;
      const Doubles s0 = below0 ? q0 - 1.0 : (above0 ? q0 + 1.0 : q0);
      const Doubles s1 = below1 ? q1 - 1.0 : (above1 ? q1 + 1.0 : q1);
      const Floats t = __builtin_shufflevector(__builtin_convertvector(p0 - s0, Floats2),
                                               __builtin_convertvector(p1 - s1, Floats2), 0, 1, 2, 3);
      const Lanes below = __builtin_shufflevector(std::bit_cast<Lanes>(below0),
                                                  std::bit_cast<Lanes>(below1), 0, 2, 4, 6);
      const Lanes above = __builtin_shufflevector(std::bit_cast<Lanes>(above0),
                                                  std::bit_cast<Lanes>(above1), 0, 2, 4, 6);
      const auto read = [&](const float* from, float* to) {
        Floats f[6];
        for (std::size_t j = 0; j < 6; ++j) f[j] = load4(from + k + j);
        const auto pick = [&](std::size_t j) { return below ? f[j] : (above ? f[j + 2] : f[j + 1]); };
        const Floats r = cubic(pick(0), pick(1), pick(2), pick(3), t);
        __builtin_memcpy(to + k, &r, sizeof r);
      };
      read(x, out);
      if (out2) read(x2, out2);
    }
  }
  for (; k < n; ++k) {
    const double q = base + dir * static_cast<double>(k);
    const double seg = p[k] < q ? q - 1.0 : (p[k] >= q + 1.0 ? q + 1.0 : q);
    const auto t = static_cast<float>(p[k] - seg);
    const std::int64_t at = static_cast<std::int64_t>(seg) - 1 - lo;
    out[k] = cubic(x[at], x[at + 1], x[at + 2], x[at + 3], t);
    if (out2) out2[k] = cubic(x2[at], x2[at + 1], x2[at + 2], x2[at + 3], t);
  }
  return true;
}

HM_VECTOR_CLONES bool PcmBuffer::read_span_run(std::uint64_t c, std::uint64_t c2, const double* p, std::size_t n,
                                               float* out, float* out2) const {
  double low = p[0], high = p[0];
  bool nan = false;
  for (std::size_t k = 0; k < n; ++k) {
    low = p[k] < low ? p[k] : low;
    high = p[k] > high ? p[k] : high;
    nan |= p[k] != p[k];
  }
  // Beyond 2^52 positions hold no fraction; a NaN or infinite position reads sample by sample.
  if (nan || !(std::fabs(low) < 0x1p52) || !(std::fabs(high) < 0x1p52)) return false;
  const auto first = static_cast<std::int64_t>(std::floor(low)) - 1;
  const auto last = static_cast<std::int64_t>(std::floor(high)) + 2;
  if (last - first + 1 > static_cast<std::int64_t>(kSpanFrames)) return false;
  const auto count = static_cast<std::size_t>(last - first + 1);
  float x[kSpanFrames], x2[kSpanFrames];
  convert_frames(c, first, count, x);
  if (out2) convert_frames(c2, first, count, x2);
  std::size_t k = 0;
  // Four samples at once while the frames fit 32 bits, each lane's frames gathered.
  if (std::fabs(low) < 0x1p31 && std::fabs(high) < 0x1p31) {
    const auto from = static_cast<std::int32_t>(first + 1);
    for (; k + 4 <= n; k += 4) {
      const auto segment = [](Doubles q, Doubles& fraction) {
        const Ints2 whole = __builtin_convertvector(q, Ints2);  // truncated
        Doubles down = __builtin_convertvector(whole, Doubles);
        const Wide over = down > q;
        down -= over ? Doubles{1.0, 1.0} : Doubles{};
        fraction = q - down;
        return __builtin_convertvector(down, Ints2);
      };
      Doubles f0, f1;
      const Ints2 i0 = segment(load2(p + k), f0), i1 = segment(load2(p + k + 2), f1);
      const Floats t = __builtin_shufflevector(__builtin_convertvector(f0, Floats2), __builtin_convertvector(f1, Floats2),
                                               0, 1, 2, 3);
      const std::int32_t at[4] = {i0[0] - from, i0[1] - from, i1[0] - from, i1[1] - from};
      const auto read = [&](const float* x_, float* to) {
        const auto tap = [&](std::int32_t j) {
          return Floats{x_[at[0] + j], x_[at[1] + j], x_[at[2] + j], x_[at[3] + j]};
        };
        const Floats r = cubic(tap(0), tap(1), tap(2), tap(3), t);
        __builtin_memcpy(to + k, &r, sizeof r);
      };
      read(x, out);
      if (out2) read(x2, out2);
    }
  }
  for (; k < n; ++k) {
    // floor by truncation, one down for a negative fraction: exact within 2^52
    std::int64_t i = static_cast<std::int64_t>(p[k]);
    i -= static_cast<double>(i) > p[k] ? 1 : 0;
    const auto t = static_cast<float>(p[k] - static_cast<double>(i));
    const std::int64_t at = i - 1 - first;
    out[k] = cubic(x[at], x[at + 1], x[at + 2], x[at + 3], t);
    if (out2) out2[k] = cubic(x2[at], x2[at + 1], x2[at + 2], x2[at + 3], t);
  }
  return true;
}

HM_VECTOR_CLONES void PcmBuffer::convert_frames(std::uint64_t c, std::int64_t first, std::size_t count, float* out) const {
  const std::int64_t last = first + static_cast<std::int64_t>(count);  // one past
  std::int64_t f = std::max<std::int64_t>(first, 0);
  const std::int64_t end = std::min<std::int64_t>(last, static_cast<std::int64_t>(frames_));
  // Frames outside the buffer read 0.
  if (end <= f) {
    std::fill_n(out, count, 0.0f);
    return;
  }
  std::fill(out, out + (f - first), 0.0f);
  std::fill(out + (end - first), out + count, 0.0f);
  const std::int16_t* s = samples_[c].data();
  const float* scales = scales_[c].data();
  while (f < end) {
    const auto block = static_cast<std::uint64_t>(f) / kBlockFrames;
    const std::int64_t stop = std::min<std::int64_t>(end, static_cast<std::int64_t>((block + 1) * kBlockFrames));
    const float scale = scales[block];
    float* o = out + (f - first);
    for (std::int64_t i = 0; i < stop - f; ++i) o[i] = static_cast<float>(s[f + i]) * scale;
    f = stop;
  }
}

}  // namespace hm
