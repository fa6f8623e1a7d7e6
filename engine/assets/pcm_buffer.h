#pragma once
// Decoded sample audio as the sample-playing devices keep it: 16-bit block floating point
// (one scale per 256 frames per channel, each block scaled to its own peak), at most two
// planar channels. Half the memory of float samples, full resolution in quiet passages.
// Built once, then shared read-only between loaders, snapshots and the audio thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/util/numerics.h"

namespace hm {

class PcmBuffer {
 public:
  static constexpr std::uint64_t kBlockFrames = 256;
  static constexpr float kFullScale = 32767.0f;

  PcmBuffer() = default;

  // The first channel's length sets `frames`; a mono source stored twice (two channels that
  // never differ by more than 1e-7) is kept once and still reports `stereo`. Channels after
  // the second are dropped.
  // [any-thread] never the audio thread
  static PcmBuffer from_channels(std::span<const std::vector<float>> channels, float rate);

  // The value at a fractional frame position by 4-point Catmull-Rom interpolation; frames
  // outside the buffer read as 0, a channel past the last reads the last.
  // [audio-thread, no alloc] inline: voices read every sample through it.
  float read_cubic(std::size_t channel, double position) const {
    // Positions that reach no frame read silence; this also keeps i - 1 and i + 2 in range, and a
    // NaN position (no place in the buffer) gives 0 rather than NaN.
    if (channels_ == 0 || !(position > -3.0) || !(position < static_cast<double>(frames_) + 1.0)) return 0.0f;
    const std::int64_t i = floor_to<std::int64_t>(position);
    const auto t = static_cast<float>(position - static_cast<double>(i));
    const std::uint64_t c = std::min<std::uint64_t>(channel, channels_ - 1);
    const auto first = static_cast<std::uint64_t>(i - 1);
    // All four frames inside the buffer and one block: one scale, no bound per frame.
    if (i >= 1 && first + 3 < frames_ && first / kBlockFrames == (first + 3) / kBlockFrames) {
      const std::int16_t* s = samples_[c].data() + first;
      const float scale = scales_[c][first / kBlockFrames];
      return cubic(static_cast<float>(s[0]) * scale, static_cast<float>(s[1]) * scale,
                   static_cast<float>(s[2]) * scale, static_cast<float>(s[3]) * scale, t);
    }
    return read_cubic_edge(c, i, t);
  }

  // [audio-thread, no alloc] both channels at one position, as two read_cubic calls give them.
  void read_cubic_pair(double position, float& left, float& right) const {
    if (channels_ < 2 || !(position > -3.0) || !(position < static_cast<double>(frames_) + 1.0)) {
      left = right = read_cubic(0, position);
      return;
    }
    const std::int64_t i = floor_to<std::int64_t>(position);
    const auto t = static_cast<float>(position - static_cast<double>(i));
    const auto first = static_cast<std::uint64_t>(i - 1);
    if (i >= 1 && first + 3 < frames_ && first / kBlockFrames == (first + 3) / kBlockFrames) {
      const std::int16_t* a = samples_[0].data() + first;
      const std::int16_t* b = samples_[1].data() + first;
      const float sa = scales_[0][first / kBlockFrames], sb = scales_[1][first / kBlockFrames];
      left = cubic(static_cast<float>(a[0]) * sa, static_cast<float>(a[1]) * sa, static_cast<float>(a[2]) * sa,
                   static_cast<float>(a[3]) * sa, t);
      right = cubic(static_cast<float>(b[0]) * sb, static_cast<float>(b[1]) * sb, static_cast<float>(b[2]) * sb,
                    static_cast<float>(b[3]) * sb, t);
      return;
    }
    left = read_cubic_edge(0, i, t);
    right = read_cubic_edge(1, i, t);
  }

  // read_cubic(channel, positions[k]) for each k < n, into out, the same to the bit. The frames a
  // run of positions reaches are converted once and read from there, four samples side by side
  // where the positions step about one frame a sample (forwards or backwards, as a voice playing
  // at its recording's rate reads); runs that reach too far apart read sample by sample.
  // [audio-thread, no alloc]
  void read_cubic_block(std::size_t channel, const double* positions, std::size_t n, float* out) const;
  // [audio-thread, no alloc] both channels at once, as two read_cubic_block calls give them.
  void read_cubic_block_pair(const double* positions, std::size_t n, float* left, float* right) const;

  // The stored value of one frame (0 outside the buffer), the channel chosen as `read_cubic` does.
  // [any-thread]
  float value(std::size_t channel, std::uint64_t frame) const;

  std::uint64_t frames() const { return frames_; }
  std::uint64_t channels() const { return channels_; }
  std::uint64_t blocks() const { return blocks_; }
  float rate() const { return rate_; }
  bool stereo() const { return stereo_; }
  // The stored values and the block scales of one stored channel (empty past the last).
  std::span<const std::int16_t> samples(std::size_t channel) const {
    return channel < 2 ? std::span<const std::int16_t>(samples_[channel]) : std::span<const std::int16_t>();
  }
  std::span<const float> scales(std::size_t channel) const {
    return channel < 2 ? std::span<const float>(scales_[channel]) : std::span<const float>();
  }
  // Memory the buffer accounts for: 2 bytes per stored sample and 4 per scale.
  std::uint64_t bytes() const { return stored_bytes(frames_, channels_); }
  // The same figure for a buffer of `frames` frames and `channels` stored channels.
  static constexpr std::uint64_t stored_bytes(std::uint64_t frames, std::uint64_t channels) {
    return channels * (2 * frames + 4 * std::max<std::uint64_t>(1, (frames + kBlockFrames - 1) / kBlockFrames));
  }

 private:
  float stored(std::uint64_t c, std::int64_t frame) const;
  float read_cubic_edge(std::uint64_t c, std::int64_t i, float t) const;
  // Channel c into out and, when out2 is given, channel c2 into out2; false (nothing read) when
  // the positions do not step about a frame a sample.
  // [audio-thread, no alloc]
  bool read_unit_run(std::uint64_t c, std::uint64_t c2, const double* positions, std::size_t n, float* out,
                     float* out2) const;
  // The same for positions at any steps that span at most kSpanFrames frames.
  // [audio-thread, no alloc]
  bool read_span_run(std::uint64_t c, std::uint64_t c2, const double* positions, std::size_t n, float* out,
                     float* out2) const;
  // The stored values of frames [first, first + count) of channel c, 0 outside the buffer.
  // [audio-thread, no alloc]
  void convert_frames(std::uint64_t c, std::int64_t first, std::size_t count, float* out) const;
  // 4-point Catmull-Rom between x0 and x1; also lane by lane on vectors of floats.
  template <class F>
  static F cubic(F xm1, F x0, F x1, F x2, F t) {
    const F c1 = 0.5f * (x1 - xm1);
    const F c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const F c3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
    return ((c3 * t + c2) * t + c1) * t + x0;
  }

  static constexpr std::size_t kRunFrames = 256;  // samples read at once
  static constexpr std::size_t kSpanFrames = 2 * kRunFrames + 8;  // frames a run at other steps may span

  friend class PcmBufferBuilder;

  // One vector a channel, so that a second channel found equal to the first is dropped alone.
  std::vector<std::int16_t> samples_[2];  // frame i of channel c at samples_[c][i]
  std::vector<float> scales_[2];          // block b of channel c at scales_[c][b]
  std::uint64_t frames_ = 0;
  std::uint64_t channels_ = 0;
  std::uint64_t blocks_ = 1;
  float rate_ = 0.0f;
  bool stereo_ = false;
};

// A PcmBuffer built a run of frames at a time, as a decoder hands them over, equal to the bit to
// `from_channels` of all the runs joined: no float copy of the whole sample need exist. The stored
// values are kept in pages until the end, so the builder never holds more than the stored form
// and one page, whatever length the file turns out to have; a second channel that copies the
// first is not stored until it differs, and one found equal to the first all through is dropped
// at the end, without a third channel's worth on the way.
// [any-thread] never the audio thread
class PcmBufferBuilder {
 public:
  // `channels`: those of the source (two or more count as stereo); `expected_frames`: the length
  // the source states (0: unknown), the first page's size.
  PcmBufferBuilder(std::size_t channels, float rate, std::uint64_t expected_frames = 0);

  // The next `frames` frames, one pointer a source channel (the first two are read).
  void append(const float* const* channels, std::size_t frames);

  std::uint64_t frames() const { return frames_; }
  // What the buffer made now would account for (PcmBuffer::bytes), as if both channels of a
  // stereo source were kept: only the end tells.
  std::uint64_t stored_bytes() const { return PcmBuffer::stored_bytes(frames_, kept_); }

  // The buffer of everything appended; the builder is left empty.
  PcmBuffer finish();

 private:
  static constexpr std::size_t kPageSamples = std::size_t{1} << 20;

  void store_block(std::size_t c);
  // The second channel from now on, its part so far a copy of the first's.
  void store_second();
  std::uint64_t stored_channels() const { return copy_ ? 1 : kept_; }

  std::vector<std::vector<std::int16_t>> pages_[2];
  std::vector<float> scales_[2];
  float pending_[2][PcmBuffer::kBlockFrames] = {};
  std::size_t pending_frames_ = 0;
  std::size_t first_page_ = kPageSamples;
  std::uint64_t frames_ = 0;
  std::uint64_t kept_ = 0;  // channels being built: 0, 1 or 2
  float rate_ = 0.0f;
  bool stereo_ = false;
  bool same_ = true;  // every pair of the two channels so far within 1e-7
  // The second channel so far a bit-for-bit copy of the first, and not stored: a mono recording
  // stored as two channels costs one while it is built.
  bool copy_ = false;
};

}  // namespace hm
