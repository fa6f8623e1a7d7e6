#pragma once
// Meter and scope taps: ring buffers of f32 written by one device on the audio thread and
// read by the editor on its own thread, without locks.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/util/numerics.h"

namespace hm {

class Tap {
 public:
  explicit Tap(std::size_t size);  // length: smallest power of two >= size, at least 2
  Tap(Tap&& other) noexcept;
  Tap& operator=(Tap&&) = delete;

  // [audio-thread, no alloc]
  void write(float v) {
    std::uint64_t c = count_.load(std::memory_order_relaxed);
    buffer_[c & mask_].store(v, std::memory_order_relaxed);
    count_.store(c + 1, std::memory_order_release);
  }
  // [audio-thread, no alloc] n values in order, published together: a reader sees all or none.
  void write_block(const float* v, std::size_t n) {
    const std::uint64_t c = count_.load(std::memory_order_relaxed);
    // In runs up to the end of the ring, so the loop carries no wrap of its own.
    for (std::size_t i = 0; i < n;) {
      const std::size_t at = (c + i) & mask_, run = std::min(n - i, mask_ + 1 - at);
      std::atomic<float>* dst = buffer_.get() + at;
      for (std::size_t k = 0; k < run; ++k) dst[k].store(v[i + k], std::memory_order_relaxed);
      i += run;
    }
    count_.store(c + n, std::memory_order_release);
  }
  std::size_t length() const { return mask_ + 1; }
  std::uint64_t count() const { return count_.load(std::memory_order_acquire); }

  // [gui-thread] newest n values, oldest first, zero-padded in front.
  std::vector<float> latest(std::size_t n) const;
  void latest_into(std::size_t n, std::vector<float>& out) const;
  // [gui-thread] n whole blocks of 32 values ending at the last complete block.
  void latest_blocks(std::size_t n, std::vector<float>& out) const;

 private:
  void copy_ending_at(std::uint64_t end, std::size_t n, std::vector<float>& out) const;
  std::unique_ptr<std::atomic<float>[]> buffer_;
  std::size_t mask_;
  std::atomic<std::uint64_t> count_{0};
};

std::vector<Tap> ring_buffers(std::span<const std::size_t> sizes);

inline constexpr std::size_t kTapValues = 48;
inline constexpr std::size_t kMeterTapLength = 1024;
inline constexpr std::size_t kScopeTapLength = 8192;

class TapWriter;

class TapSet {
 public:
  explicit TapSet(std::vector<Tap> taps);

  // Meter taps of 1024 values, then scope taps of 8192; a writer with one hold per meter tap.
  static TapWriter make(std::size_t meter_taps, std::size_t scope_taps);

  std::vector<Tap> taps;
  std::array<std::atomic<float>, kTapValues> values{};
  std::atomic<float> points_per_second{0.0f};
  std::atomic<float> sample_rate{48000.0f};

  // [audio-thread, no alloc]
  void set_value(std::size_t i, float v) { values.at(i).store(v, std::memory_order_relaxed); }
  float value(std::size_t i) const { return values.at(i).load(std::memory_order_relaxed); }

  // [gui-thread] readouts start..end, zeros when there is no set or it is disabled.
  static std::vector<double> read_values(const TapSet* set, bool enabled, std::size_t start,
                                         std::size_t end);
};

struct PeakHold {
  std::uint32_t decimation = 400;
  std::uint32_t counter = 0;
  float held = 0.0f;
  float reset = 0.0f;  // -inf: no hold, every point is the window's last value
  bool take_max = true;
};

class TapWriter {
 public:
  TapWriter(std::vector<PeakHold> holds, std::shared_ptr<TapSet> set)
      : holds_(std::move(holds)), set_(std::move(set)) {}

  void set_hold(std::size_t i, float reset, bool take_max);
  // [main-thread]
  void prepare(float sample_rate);
  // [audio-thread, no alloc] inline: devices offer every sample to several taps.
  void push(std::size_t i, float v) {
    PeakHold& h = holds_[i];
    const bool no_hold = h.reset == -std::numeric_limits<float>::infinity();
    if (no_hold || (h.take_max && v > h.held) || (!h.take_max && v < h.held)) h.held = v;
    if (++h.counter >= h.decimation) {
      set_->taps[i].write(h.held);
      if (!no_hold) h.held = h.reset;
      h.counter = 0;
    }
  }

  // [audio-thread, no alloc] push for each of n values in turn, one decimation window at a
  // time, so devices that work a block in stages offer a whole stage's values at once.
  void push_block(std::size_t i, const float* v, std::size_t n) {
    PeakHold& h = holds_[i];
    const bool no_hold = h.reset == -std::numeric_limits<float>::infinity();
    for (std::size_t at = 0; at < n;) {
      const std::size_t room = h.counter < h.decimation ? h.decimation - h.counter : 1;
      const std::size_t end = at + (room < n - at ? room : n - at);
      float held = h.held;
      if (no_hold) {
        held = v[end - 1];
      } else {
        held = h.take_max ? nan_max_of(v + at, end - at, held) : nan_min_of(v + at, end - at, held);
      }
      h.held = held;
      h.counter += static_cast<std::uint32_t>(end - at);
      if (h.counter >= h.decimation) {
        set_->taps[i].write(h.held);
        if (!no_hold) h.held = h.reset;
        h.counter = 0;
      }
      at = end;
    }
  }

  TapSet& set() { return *set_; }
  const TapSet& set() const { return *set_; }
  std::shared_ptr<TapSet> shared() const { return set_; }
  std::span<const PeakHold> holds() const { return holds_; }

 private:
  std::vector<PeakHold> holds_;
  std::shared_ptr<TapSet> set_;
};

}  // namespace hm
