#pragma once
// Decoded sample audio as the sample-playing devices keep it: 16-bit block floating point
// (one scale per 256 frames per channel, each block scaled to its own peak), at most two
// planar channels. Half the memory of float samples, full resolution in quiet passages.
// Built once, then shared read-only between loaders, snapshots and the audio thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  // [audio-thread, no alloc]
  float read_cubic(std::size_t channel, double position) const;

  // The stored value of one frame (0 outside the buffer), the channel chosen as `read_cubic` does.
  // [any-thread]
  float value(std::size_t channel, std::uint64_t frame) const;

  std::uint64_t frames() const { return frames_; }
  std::uint64_t channels() const { return channels_; }
  std::uint64_t blocks() const { return blocks_; }
  float rate() const { return rate_; }
  bool stereo() const { return stereo_; }
  std::span<const std::int16_t> samples() const { return samples_; }
  std::span<const float> scales() const { return scales_; }
  // Memory the buffer accounts for: 2 bytes per stored sample and 4 per scale.
  std::uint64_t bytes() const { return 2 * samples_.size() + 4 * scales_.size(); }

 private:
  float stored(std::uint64_t c, std::int64_t frame) const;

  std::vector<std::int16_t> samples_;  // channel c at [c * frames, (c + 1) * frames)
  std::vector<float> scales_;          // block b of channel c at [c * blocks + b]
  std::uint64_t frames_ = 0;
  std::uint64_t channels_ = 0;
  std::uint64_t blocks_ = 1;
  float rate_ = 0.0f;
  bool stereo_ = false;
};

}  // namespace hm
