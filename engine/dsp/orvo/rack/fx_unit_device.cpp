/*
 * Runs one rack unit as a device of its own. Parameters are looked up by name into a value array
 * in catalog order, and the unit gets that array with audio cut into pieces of at most 64 samples.
 * Each piece goes onto a scope before and after the unit reworks it in place, and the readouts are
 * published once per block.
 */
#include "engine/dsp/orvo/rack/fx_unit_device.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {
namespace {

constexpr std::size_t kInputScope = 0;
constexpr std::size_t kOutputScope = 1;
constexpr std::size_t kSubBlock = 64;

// [audio-thread, no alloc] (l + r) / 2 of a sub-block onto a scope.
void write_scope(Tap& tap, std::span<const float> left, std::span<const float> right) {
  // Left uninitialised and sized for one sub-block, so the spans passed in may hold no more than
  // 64 samples, with right at least as long as left.
  std::array<float, kSubBlock> mid;
  for (std::size_t j = 0; j < left.size(); ++j) mid[j] = (left[j] + right[j]) * 0.5f;
  tap.write_block(mid.data(), left.size());
}

}  // namespace

FxUnitDevice::FxUnitDevice(const DeviceInfo& info, std::unique_ptr<FxUnit> unit)
    : unit_(std::move(unit)), specs_(info.params), taps_(TapSet::make(0, 2)) {
  values_.reserve(specs_.size());
  for (const ParamSpec& s : specs_) values_.push_back(static_cast<float>(s.default_value));
}

void FxUnitDevice::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  unit_->prepare(sample_rate);
  unit_->reset();
  taps_.set().sample_rate.store(sample_rate, std::memory_order_relaxed);
}

void FxUnitDevice::apply_params(const ParamMap& params) {
  // Every row is worked out afresh from the map or the default; nothing carries over from the
  // previous values_.
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    const ParamSpec& s = specs_[i];
    assert(s.min <= s.max && "a catalog row with its range upside down");
    values_[i] = static_cast<float>(clamp_to(param_or(params, s.name, s.default_value), s.min, s.max));
  }
  unit_->set_params(values_);
}

void FxUnitDevice::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  TapSet& set = taps_.set();
  const std::size_t n = std::min(left.size(), right.size());
  // A block of 150 samples is worked as 64, 64 and 22.
  for (std::size_t at = 0; at < n; at += kSubBlock) {
    const std::size_t len = std::min(kSubBlock, n - at);
    const std::span<float> l = left.subspan(at, len), r = right.subspan(at, len);
    // A key shorter than the block is the caller's fault; the unit then sees what there is.
    ProcessContext sub = chunk_context(ctx, at, len);
    // chunk_context copies the event list whole instead of cutting it to the piece, so it is
    // emptied here.
    sub.events = {};
    write_scope(set.taps[kInputScope], l, r);
    unit_->process(values_, l, r, FxUnitContext{sub, sample_rate_, kNoteHz});
    write_scope(set.taps[kOutputScope], l, r);
  }
  std::array<float, 8> readouts{};
  unit_->meters(readouts);
  // All eight slots are written, so those the unit leaves alone read 0.
  for (std::size_t i = 0; i < readouts.size(); ++i) set.set_value(i, readouts[i]);
  set.sample_rate.store(sample_rate_, std::memory_order_relaxed);
  set.points_per_second.store(0.0f, std::memory_order_relaxed);
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
}

}  // namespace hm
