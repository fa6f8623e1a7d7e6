#include "engine/assets/pcm_buffer.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {
namespace {

// A channel that stops short of the first counts as silent past its end.
float sample_or_zero(const std::vector<float>& ch, std::uint64_t i) { return i < ch.size() ? ch[i] : 0.0f; }

bool same_channel(const std::vector<float>& a, const std::vector<float>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!(std::fabs(static_cast<double>(a[i]) - b[i]) <= 1e-7)) return false;  // NaN on either side differs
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
  out.samples_.reserve(out.channels_ * out.frames_);
  out.scales_.reserve(out.channels_ * out.blocks_);
  for (std::uint64_t c = 0; c < out.channels_; ++c) {
    const std::vector<float>& src = channels[c];
    for (std::uint64_t b = 0; b < out.blocks_; ++b) {
      const std::uint64_t begin = b * kBlockFrames, end = std::min(begin + kBlockFrames, out.frames_);
      // An infinite sample would make the block's scale infinite and every value read from it
      // NaN; it is left out of the peak and stored at full scale instead.
      float peak = 0.0f;
      for (std::uint64_t i = begin; i < end; ++i) {
        const float x = std::fabs(sample_or_zero(src, i));
        if (std::isfinite(x)) peak = std::max(peak, x);
      }
      const float scale = peak / kFullScale;
      out.scales_.push_back(scale);
      const float inverse = scale > 0.0f ? 1.0f / scale : 0.0f;
      for (std::uint64_t i = begin; i < end; ++i) {
        const float q = std::round(sample_or_zero(src, i) * inverse);
        out.samples_.push_back(q != q ? std::int16_t{0}
                                      : static_cast<std::int16_t>(std::clamp(q, -kFullScale, kFullScale)));
      }
    }
  }
  return out;
}

float PcmBuffer::stored(std::uint64_t c, std::int64_t frame) const {
  if (frame < 0 || static_cast<std::uint64_t>(frame) >= frames_) return 0.0f;
  const auto i = static_cast<std::uint64_t>(frame);
  return static_cast<float>(samples_[c * frames_ + i]) * scales_[c * blocks_ + i / kBlockFrames];
}

float PcmBuffer::value(std::size_t channel, std::uint64_t frame) const {
  if (channels_ == 0 || frame >= frames_) return 0.0f;
  return stored(std::min<std::uint64_t>(channel, channels_ - 1), static_cast<std::int64_t>(frame));
}

float PcmBuffer::read_cubic_edge(std::uint64_t c, std::int64_t i, float t) const {
  return cubic(stored(c, i - 1), stored(c, i), stored(c, i + 1), stored(c, i + 2), t);
}

}  // namespace hm
