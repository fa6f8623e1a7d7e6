/*
 * Reads back the rings that the audio thread fills through TapWriter and sets up the writer's
 * decimation. A writer stores values first and then publishes the count with release order;
 * readers load the count with acquire order and work backwards from it. Positions are running
 * totals that are masked only when the ring is indexed, so old values are overwritten without the
 * count being reset.
 */
#include "engine/dsp/tap/tap.h"

#include <bit>
#include <cmath>
#include <stdexcept>

#include "engine/util/numerics.h"

namespace hm {

Tap::Tap(std::size_t size) {
  // A power-of-two length lets a mask replace the modulo: size 1000 gives 1024 slots and mask
  // 1023.
  std::size_t len = std::bit_ceil(size < 2 ? std::size_t{2} : size);
  buffer_ = std::make_unique<std::atomic<float>[]>(len);
  for (std::size_t i = 0; i < len; ++i) buffer_[i].store(0.0f, std::memory_order_relaxed);
  mask_ = len - 1;
}

// Written out because atomics cannot be moved; a vector of taps needs it.
Tap::Tap(Tap&& other) noexcept
    : buffer_(std::move(other.buffer_)), mask_(other.mask_), count_(other.count_.load()) {}

void Tap::copy_ending_at(std::uint64_t end, std::size_t n, std::vector<float>& out) const {
  out.assign(n, 0.0f);
  // Positions before the first write read the zeros the tap was made with.
  std::size_t avail = n < length() ? n : length();
  for (std::size_t j = 0; j < avail; ++j) {
    std::uint64_t pos = end - avail + j;  // wraps harmlessly before the tap fills
    out[n - avail + j] = buffer_[pos & mask_].load(std::memory_order_relaxed);
  }
}

std::vector<float> Tap::latest(std::size_t n) const {
  std::vector<float> out;
  latest_into(n, out);
  return out;
}

void Tap::latest_into(std::size_t n, std::vector<float>& out) const {
  copy_ending_at(count(), n, out);
}

void Tap::latest_blocks(std::size_t n, std::vector<float>& out) const {
  std::uint64_t c = count();
  // Drops the unfinished block: a count of 100 ends at 96 with rest 4.
  std::uint64_t end = c - c % 32;
  std::size_t want = 32 * n;
  std::size_t rest = static_cast<std::size_t>(c - end);
  out.assign(want, 0.0f);
  // Possible only in rings shorter than 32; it also keeps the subtraction below from wrapping.
  if (rest >= length()) return;
  // The unfinished block has overwritten as many of the oldest slots: with length 1024, rest 4 and
  // 32 blocks wanted, 1020 values are read and 4 zeros lead.
  std::size_t avail = want + rest > length() ? length() - rest : want;
  for (std::size_t j = 0; j < avail; ++j) {
    std::uint64_t pos = end - avail + j;
    out[want - avail + j] = buffer_[pos & mask_].load(std::memory_order_relaxed);
  }
}

std::vector<Tap> ring_buffers(std::span<const std::size_t> sizes) {
  std::vector<Tap> taps;
  taps.reserve(sizes.size());
  for (auto s : sizes) taps.emplace_back(s);
  return taps;
}

TapSet::TapSet(std::vector<Tap> t) : taps(std::move(t)) {
  for (auto& v : values) v.store(0.0f, std::memory_order_relaxed);
}

TapWriter TapSet::make(std::size_t meter_taps, std::size_t scope_taps) {
  // Meter taps come first, so a hold and its tap share one index.
  std::vector<std::size_t> sizes(meter_taps, kMeterTapLength);
  sizes.insert(sizes.end(), scope_taps, kScopeTapLength);
  auto set = std::make_shared<TapSet>(ring_buffers(sizes));
  return TapWriter(std::vector<PeakHold>(meter_taps), std::move(set));
}

std::vector<double> TapSet::read_values(const TapSet* set, bool enabled, std::size_t start,
                                        std::size_t end) {
  // A reversed range gives an empty result before the bounds check, which throws even when the set
  // is null or disabled.
  if (end < start) return {};
  if (end > kTapValues) throw std::out_of_range("tap readout index out of range");
  std::vector<double> out(end - start, 0.0);
  if (set == nullptr || !enabled) return out;
  for (std::size_t i = start; i < end; ++i) out[i - start] = set->value(i);
  return out;
}

void TapWriter::set_hold(std::size_t i, float reset, bool take_max) {
  // This puts decimation back to 400, so prepare has to run afterwards to fit it to the rate.
  holds_.at(i) = PeakHold{400, 0, 0.0f, reset, take_max};
}

void TapWriter::prepare(float rate) {
  // Aims at 120 points a second: 48000 Hz gives a window of 400 samples, 44100 Hz gives 368 and
  // about 119.8 points. The minimum of 1 avoids dividing by zero below.
  float d_f = std::round(rate / 120.0f);
  std::uint32_t d = saturating_cast<std::uint32_t>(d_f);
  if (d < 1) d = 1;
  for (auto& h : holds_) h.decimation = d;
  set_->sample_rate.store(rate, std::memory_order_relaxed);
  set_->points_per_second.store(rate / static_cast<float>(d), std::memory_order_relaxed);
}

}  // namespace hm
